#pragma once
// Reading JSON files within limits: how large a file of its kind may be and how deep its arrays and
// objects may nest. Every reader of the game's files (scenes, templates, settings, input scripts,
// service profiles) reads through here, so that no file, however large, deep or odd, can exhaust the
// stack or the memory, and every error names the file and the place and quotes at most a short
// piece of the value at fault.
//
//   const engine::JsonLimits kLimits{"ad network profile", 64 * engine::kKiB, 32};
//   const nlohmann::json doc = engine::ReadJsonFile(path, kLimits);  // throws JsonFileError

#include <cstddef>
#include <filesystem>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

inline constexpr size_t kKiB = 1024;
inline constexpr size_t kMiB = 1024 * kKiB;

/// The limits of one kind of file.
struct JsonLimits {
  /// What the file is, for messages: "scene file", "input script".
  std::string_view kind = "JSON file";
  /// Bytes the file may have.
  size_t maxBytes = kMiB;
  /// Arrays and objects inside one another; a top-level object is level 1.
  size_t maxDepth = 32;
};

/// A file that cannot be read as JSON: the file, the JSON pointer of the value at fault (empty when
/// the fault is the file itself or its syntax) and what was expected.
/// `what()`: "FILE: POINTER: expected EXPECTED", or "FILE: expected EXPECTED" without a pointer.
class JsonFileError : public std::runtime_error {
 public:
  /// What is wrong: the file itself (missing, not a file, too large), its syntax (with the line and
  /// column), nesting too deep or a number beyond a double (both with the pointer).
  enum class Fault { File, Syntax, Depth, Number };

  JsonFileError(std::string file, std::string pointer, std::string expected, Fault fault = Fault::File, size_t line = 0,
                size_t column = 0);
  const std::string& File() const { return file_; }
  const std::string& Pointer() const { return pointer_; }
  const std::string& Expected() const { return expected_; }
  Fault Kind() const { return fault_; }
  /// Where a syntax error was found, from 1; 0 for other faults.
  size_t Line() const { return line_; }
  size_t Column() const { return column_; }

 private:
  std::string file_, pointer_, expected_;
  Fault fault_;
  size_t line_, column_;
};

/// The text of `file`, which must be a regular file (or a link to one) of at most `limits.maxBytes`.
/// A directory, device, FIFO or socket is named as such; nothing is read from it.
std::string ReadTextFile(const std::filesystem::path& file, const JsonLimits& limits);

/// Parses `text`, named `source` in errors. Refuses bad syntax (with the line and column, never the
/// text read there), nesting past `limits.maxDepth` and numbers beyond the range of a double (both
/// with the JSON pointer of the value).
nlohmann::json ParseJsonText(std::string_view text, const std::string& source, const JsonLimits& limits);

/// `ReadTextFile`, then `ParseJsonText`.
nlohmann::json ReadJsonFile(const std::filesystem::path& file, const JsonLimits& limits);

/// `text` in double quotes, cut to about `maxChars` characters (at a whole UTF-8 character) with
/// "..." and its length in bytes when longer: "\"abcdef...\" (10485760 bytes)".
std::string QuoteExcerpt(std::string_view text, size_t maxChars = 40);

/// A JSON value as its JSON text, cut to about `maxChars` characters: a large or deep value is
/// never written out whole (nor recursed into further than the excerpt reaches).
std::string JsonExcerpt(const nlohmann::json& value, size_t maxChars = 40);

/// `pointer` for a message: a key longer than 64 bytes in it is cut, with "...".
std::string JsonPointerExcerpt(std::string_view pointer);

/// Member names for a message: "target, operation or args".
template <class Names>
std::string JsonMemberList(const Names& names) {
  std::string list;
  size_t i = 0;
  for (std::string_view n : names) {
    list += (i == 0 ? "" : i + 1 == std::size(names) ? " or " : ", ") + std::string(n);
    ++i;
  }
  return list;
}

/// `pointer` + "/" + `key`, with "~" written "~0" and "/" written "~1".
std::string JsonPointerMember(const std::string& pointer, std::string_view key);

}  // namespace engine
