#pragma once
// One fuzz target: a function that takes any bytes and must neither crash nor break a promise of
// the code it drives. Built two ways from the same source:
//   - with clang's libFuzzer (build-fuzz/, scripts/fuzz.sh): `LLVMFuzzerTestOneInput`, one program
//     per target, where a broken promise aborts and libFuzzer keeps the input;
//   - in the GoogleTest replay (`fuzz_replay_tests`, both ctest builds): every target registers
//     itself by name, and the replay feeds it each file of tests/fuzz/seeds/<name>/ and
//     tests/fuzz/regressions/<name>/, where a broken promise is a failure naming the file.
//
//   ROPEBOWL_FUZZ_TARGET(json_reader) {
//     ...                                   // `data`, `size`: the input
//     FUZZ_EXPECT(doc == again, "a value dumped reads back as itself");
//   }

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzz {

using TargetFn = void (*)(const uint8_t* data, size_t size);

/// A promise that an input broke: the replay reports it (with the target and the file), libFuzzer
/// aborts on it (and keeps the input).
[[noreturn]] void Broken(const std::string& what);

/// The input as text.
inline std::string_view Text(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

/// Writes the input to `name` in a folder of this process's own (made at first use, removed at
/// exit), for readers that take a file. Returns the file.
std::filesystem::path WriteInput(const uint8_t* data, size_t size, std::string_view name);
/// The folder of `WriteInput`.
const std::filesystem::path& ScratchDir();

#ifndef ROPEBOWL_FUZZ_MAIN
/// Registers a target of the replay under `name`; true.
bool Register(const char* name, TargetFn fn);
#endif

}  // namespace fuzz

#define FUZZ_EXPECT(condition, what)                                    \
  do {                                                                  \
    if (!(condition)) ::fuzz::Broken(std::string(what));                  \
  } while (false)

// File-scope `static` names: each target is its own translation unit.
#ifdef ROPEBOWL_FUZZ_MAIN
#define ROPEBOWL_FUZZ_TARGET(name)                                           \
  static void FuzzOne(const uint8_t* data, size_t size);                     \
  extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) { \
    FuzzOne(data, size);                                                     \
    return 0;                                                                \
  }                                                                          \
  static void FuzzOne(const uint8_t* data, size_t size)
#else
#define ROPEBOWL_FUZZ_TARGET(name)                                                 \
  static void FuzzOne(const uint8_t* data, size_t size);                           \
  [[maybe_unused]] static const bool kFuzzRegistered = ::fuzz::Register(#name, FuzzOne); \
  static void FuzzOne(const uint8_t* data, size_t size)
#endif
