/*
 * Gives fuzz targets a scratch folder for inputs that must be read from a file, and reports broken
 * promises in the libFuzzer build. `WriteInput` asks `ScratchDir` for the folder, which creates it
 * on first use, and rewrites the named file there.
 */
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "fuzz/fuzz_target.h"

namespace fuzz {
namespace {

namespace fs = std::filesystem;

struct Scratch {
  // In memory where the system has a memory folder: the readers under test take files, and a
  // fuzzer writes one per input.
  Scratch() : dir(Base() / ("ropebowl-fuzz-" + std::to_string(::getpid()))) { fs::create_directories(dir); }
  static fs::path Base() {
    std::error_code ec;
    // Falls back to the system's temporary folder when the memory folder is missing or not
    // writable.
    return fs::is_directory("/dev/shm", ec) && ::access("/dev/shm", W_OK) == 0 ? fs::path("/dev/shm")
                                                                                : fs::temp_directory_path();
  }
  ~Scratch() {
    // With an error code `remove_all` reports failure without throwing, which matters inside a
    // destructor.
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  fs::path dir;
};

}  // namespace

const fs::path& ScratchDir() {
  // Built on the first call and destroyed at normal exit, which removes the folder.
  static const Scratch scratch;
  return scratch.dir;
}

fs::path WriteInput(const uint8_t* data, size_t size, std::string_view name) {
  fs::path file = ScratchDir() / name;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  // Flushing exposes a failed write, such as a full disk, before a reader opens the file.
  if (!out.flush()) throw std::runtime_error("fuzz: cannot write " + file.string());
  return file;
}

#ifdef ROPEBOWL_FUZZ_MAIN
void Broken(const std::string& what) {
  std::fprintf(stderr, "fuzz: a promise is broken: %s\n", what.c_str());
  std::abort();
}
#endif

}  // namespace fuzz
