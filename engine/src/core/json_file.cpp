#include "engine/core/json_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>
#include <utility>
#include <vector>

namespace engine {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// Keys of a pointer in a message are cut like values: a pointer through a 10 MB key stays short.
constexpr size_t kPointerKeyChars = 64;

std::string Bytes(size_t n) {
  if (n >= kMiB && n % kMiB == 0) return std::to_string(n / kMiB) + " MiB";
  if (n >= kKiB && n % kKiB == 0) return std::to_string(n / kKiB) + " KiB";
  return std::to_string(n) + " bytes";
}

// The length of the longest prefix of `text` of at most `max` bytes that ends at a whole UTF-8 character.
size_t CharBoundary(std::string_view text, size_t max) {
  if (max >= text.size()) return text.size();
  size_t at = max;
  while (at > 0 && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}

// "a scene file", "an input script".
std::string A(std::string_view kind) {
  const bool vowel = !kind.empty() && std::string_view("aeiou").find(kind[0]) != std::string_view::npos;
  return (vowel ? "an " : "a ") + std::string(kind);
}

std::string Escaped(std::string_view key) {
  std::string out;
  for (char c : key) {
    if (c == '~') {
      out += "~0";
    } else if (c == '/') {
      out += "~1";
    } else {
      out += c;
    }
  }
  return out;
}

// The line and column, from 1, of the byte at offset `at` of `text`.
std::pair<size_t, size_t> LineAndColumn(std::string_view text, size_t at) {
  const std::string_view before = text.substr(0, at);
  const size_t line = 1 + static_cast<size_t>(std::count(before.begin(), before.end(), '\n'));
  const size_t lineStart = before.rfind('\n');
  return {line, lineStart == std::string_view::npos ? at + 1 : at - lineStart};
}

/// Builds the document as the parser reads it, refusing nesting past the limit; knows the JSON
/// pointer of the value being read for messages.
class BoundedBuilder {
 public:
  BoundedBuilder(std::string_view text, const std::string& source, const JsonLimits& limits)
      : text_(text), source_(source), limits_(limits) {}

  json& Result() { return root_; }

  bool null() { return Add(nullptr); }
  bool boolean(bool v) { return Add(v); }
  bool number_integer(json::number_integer_t v) { return Add(v); }
  bool number_unsigned(json::number_unsigned_t v) { return Add(v); }
  bool number_float(json::number_float_t v, const std::string&) { return Add(v); }
  bool string(std::string& v) { return Add(std::move(v)); }
  bool binary(json::binary_t& v) { return Add(json::binary(std::move(v))); }
  bool start_object(size_t) { return Open(json::object()); }
  bool start_array(size_t) { return Open(json::array()); }
  bool end_object() { return Close(); }
  bool end_array() { return Close(); }
  bool key(std::string& k) {
    stack_.back().key = std::move(k);
    return true;
  }

  bool parse_error(size_t position, const std::string& lastToken, const nlohmann::detail::exception& ex) {
    if (ex.id == 406) {
      // A number beyond the range of a double (1e309): the lexer has read it whole.
      throw JsonFileError(source_, PointerHere(),
                          "a number within the range of a double, about ±1.8e308 (not " + QuoteExcerpt(lastToken) + ")",
                          JsonFileError::Fault::Number);
    }
    // "at line 3, column 7: invalid literal", without the text read there: that may be long, or a key.
    const auto [line, column] = LineAndColumn(text_, std::min(position > 0 ? position - 1 : 0, text_.size()));
    throw JsonFileError(source_, "", "valid JSON (" + SyntaxMessage(line, column, ex.what()) + ")",
                        JsonFileError::Fault::Syntax, line, column);
  }

 private:
  struct Frame {
    json* value;
    std::string key;
  };

  json* Place(json&& v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    Frame& f = stack_.back();
    if (f.value->is_array()) {
      f.value->push_back(std::move(v));
      return &f.value->back();
    }
    json& slot = (*f.value)[f.key];
    slot = std::move(v);
    return &slot;
  }
  bool Add(json&& v) {
    Place(std::move(v));
    return true;
  }
  bool Open(json&& container) {
    if (stack_.size() >= limits_.maxDepth) {
      throw JsonFileError(
          source_, PointerHere(),
          "at most " + std::to_string(limits_.maxDepth) + " levels of nested arrays and objects in " + A(limits_.kind),
          JsonFileError::Fault::Depth);
    }
    json* placed = Place(std::move(container));
    stack_.push_back({placed, {}});
    return true;
  }
  bool Close() {
    stack_.pop_back();
    return true;
  }

  // The pointer of the value about to be read.
  std::string PointerHere() const {
    std::string out;
    for (size_t i = 0; i < stack_.size(); ++i) {
      const Frame& f = stack_[i];
      if (f.value->is_array()) {
        // Outer arrays hold the open value as their last element; the innermost has not got it yet.
        const size_t index = f.value->size() - (i + 1 < stack_.size() ? 1 : 0);
        out += "/" + std::to_string(index);
      } else {
        const size_t cut = CharBoundary(f.key, kPointerKeyChars);
        out += "/" + Escaped(std::string_view(f.key).substr(0, cut)) + (cut < f.key.size() ? "..." : "");
      }
    }
    return out;
  }

  static std::string SyntaxMessage(size_t line, size_t column, std::string_view what) {
    std::string_view detail = what;
    if (const size_t dash = detail.find(" - "); dash != std::string_view::npos) detail = detail.substr(dash + 3);
    if (const size_t quoted = detail.find("; last read: "); quoted != std::string_view::npos) {
      detail = detail.substr(0, quoted);
    }
    return "at line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + std::string(detail);
  }

  std::string_view text_;
  const std::string& source_;
  const JsonLimits& limits_;
  json root_;
  std::vector<Frame> stack_;
};

void WriteExcerpt(const json& v, std::string& out, size_t budget) {
  if (out.size() > budget) return;
  if (v.is_object() || v.is_array()) {
    const bool object = v.is_object();
    out += object ? '{' : '[';
    bool first = true;
    for (auto it = v.begin(); it != v.end(); ++it) {
      if (out.size() > budget) return;
      if (!first) out += ',';
      first = false;
      if (object) {
        WriteExcerpt(json(it.key()), out, budget);
        out += ':';
      }
      WriteExcerpt(*it, out, budget);
    }
    out += object ? '}' : ']';
    return;
  }
  if (v.is_string()) {
    const auto& s = v.get_ref<const std::string&>();
    const size_t room = budget - out.size() + 1;
    out += json(s.substr(0, CharBoundary(s, room))).dump(-1, ' ', false, json::error_handler_t::replace);
    return;
  }
  out += v.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace

JsonFileError::JsonFileError(std::string file, std::string pointer, std::string expected, Fault fault, size_t line,
                             size_t column)
    : std::runtime_error(file + ": " + (pointer.empty() ? std::string() : JsonPointerExcerpt(pointer) + ": ") +
                         "expected " + expected),
      file_(std::move(file)),
      pointer_(std::move(pointer)),
      expected_(std::move(expected)),
      fault_(fault),
      line_(line),
      column_(column) {}

std::string QuoteExcerpt(std::string_view text, size_t maxChars) {
  if (text.size() <= maxChars) return "\"" + std::string(text) + "\"";
  return "\"" + std::string(text.substr(0, CharBoundary(text, maxChars))) + "...\" (" + std::to_string(text.size()) +
         " bytes)";
}

std::string JsonExcerpt(const json& value, size_t maxChars) {
  std::string out;
  WriteExcerpt(value, out, maxChars);
  if (out.size() <= maxChars) return out;
  out.resize(CharBoundary(out, maxChars));
  return out + "...";
}

std::string JsonPointerExcerpt(std::string_view pointer) {
  std::string out;
  size_t at = 0;
  while (at < pointer.size()) {
    size_t next = pointer.find('/', at + 1);
    if (next == std::string_view::npos) next = pointer.size();
    const std::string_view part = pointer.substr(at, next - at);  // "/key"
    const size_t cut = CharBoundary(part, kPointerKeyChars + 1);
    out += part.substr(0, cut);
    if (cut < part.size()) out += "...";
    at = next;
  }
  return out;
}

std::string JsonPointerMember(const std::string& pointer, std::string_view key) { return pointer + "/" + Escaped(key); }

std::string ReadTextFile(const fs::path& file, const JsonLimits& limits) {
  const std::string name = file.string();
  const std::string a = A(limits.kind);
  std::error_code ec;
  const fs::file_status status = fs::status(file, ec);
  if (!fs::exists(status)) {
    std::error_code linkEc;
    const bool dangling = fs::is_symlink(fs::symlink_status(file, linkEc));
    const bool missing = !ec || ec == std::errc::no_such_file_or_directory;
    const std::string why = dangling ? "a link to a missing file" : missing ? "there is no such file" : ec.message();
    throw JsonFileError(name, "", "a readable " + std::string(limits.kind) + " (cannot open it: " + why + ")");
  }
  switch (status.type()) {
    case fs::file_type::regular:
      break;
    case fs::file_type::directory:
      throw JsonFileError(name, "", a + ", not a directory");
    case fs::file_type::block:
    case fs::file_type::character:
      throw JsonFileError(name, "", a + ", not a device");
    case fs::file_type::fifo:
      throw JsonFileError(name, "", a + ", not a FIFO (named pipe)");
    case fs::file_type::socket:
      throw JsonFileError(name, "", a + ", not a socket");
    default:
      throw JsonFileError(name, "", a + " (this is not a regular file)");
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw JsonFileError(name, "",
                        "a readable " + std::string(limits.kind) + " (cannot open it: " + std::strerror(errno) + ")");
  }
  // Read in pieces up to one byte past the limit: a file that grows while it is read (or says it
  // has no size, as some system files do) is bounded all the same.
  std::string text;
  char chunk[64 * 1024];
  while (in && text.size() <= limits.maxBytes) {
    in.read(chunk, sizeof chunk);
    text.append(chunk, static_cast<size_t>(in.gcount()));
  }
  if (text.size() > limits.maxBytes) {
    std::error_code sizeEc;
    const auto size = fs::file_size(file, sizeEc);
    throw JsonFileError(name, "",
                        a + " of at most " + Bytes(limits.maxBytes) + " (this one has " +
                            (sizeEc || size <= limits.maxBytes ? "more" : std::to_string(size) + " bytes") + ")");
  }
  if (in.bad()) throw JsonFileError(name, "", "a readable " + std::string(limits.kind) + " (reading it failed)");
  return text;
}

json ParseJsonText(std::string_view text, const std::string& source, const JsonLimits& limits) {
  if (text.size() > limits.maxBytes) {
    throw JsonFileError(source, "",
                        A(limits.kind) + " of at most " + Bytes(limits.maxBytes) + " (this one has " +
                            std::to_string(text.size()) + " bytes)");
  }
  // The parser's lexer takes a NUL byte for the end of the input, so a value followed by a NUL and
  // anything at all would pass. No JSON text holds a raw NUL (strings escape it), so one anywhere is
  // a syntax error at its place.
  if (const size_t nul = text.find('\0'); nul != std::string_view::npos) {
    const auto [line, column] = LineAndColumn(text, nul);
    throw JsonFileError(source, "",
                        "valid JSON (at line " + std::to_string(line) + ", column " + std::to_string(column) +
                            ": a NUL byte, which JSON text never holds)",
                        JsonFileError::Fault::Syntax, line, column);
  }
  BoundedBuilder builder(text, source, limits);
  json::sax_parse(text, &builder);
  return std::move(builder.Result());
}

json ReadJsonFile(const fs::path& file, const JsonLimits& limits) {
  return ParseJsonText(ReadTextFile(file, limits), file.string(), limits);
}

}  // namespace engine
