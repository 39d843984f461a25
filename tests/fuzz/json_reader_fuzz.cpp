// The bounded JSON reader that every file of the game goes through: any text is a document or a
// `JsonFileError`, never a crash, a deep recursion or another exception, and what it reads is
// what the text says (dumped and read again, a document is itself).

#include "engine/core/json_file.h"
#include "fuzz/fuzz_target.h"

ROPEBOWL_FUZZ_TARGET(json_reader) {
  const engine::JsonLimits limits{"fuzzed file", 64 * engine::kKiB, 16};
  const std::string_view text = fuzz::Text(data, size);
  nlohmann::json doc;
  try {
    doc = engine::ParseJsonText(text, "fuzzed.json", limits);
  } catch (const engine::JsonFileError& e) {
    FUZZ_EXPECT(std::string_view(e.what()).size() < 400, "an error message quotes at most a short excerpt");
    return;
  }
  FUZZ_EXPECT(text.find('\0') == std::string_view::npos, "a text with a NUL byte was accepted");
  FUZZ_EXPECT(engine::JsonExcerpt(doc).size() <= 43, "an excerpt is short");
  const std::string dumped = doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
  nlohmann::json again;
  try {
    again = engine::ParseJsonText(dumped, "dumped.json", {"fuzzed file", 4 * limits.maxBytes, 16});
  } catch (const engine::JsonFileError& e) {
    fuzz::Broken(std::string("a document dumped does not read back: ") + e.what());
  }
  FUZZ_EXPECT(again == doc || dumped.find("NaN") != std::string::npos, "a document dumped reads back as itself");
}
