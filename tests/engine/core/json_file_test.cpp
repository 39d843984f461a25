/*
 * Checks the limits and error reports of the JSON reader, first on text in memory and then on
 * files. Bad input must end in a JsonFileError that names the file, the JSON pointer or the line
 * and column, and what was expected. Messages and excerpts must stay short however large or deep
 * the input is. Most text cases go through ParseError, which turns the thrown error into a value
 * to inspect.
 */
#include "engine/core/json_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <string>

#include "engine/store/store_test_support.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// The name appears in error messages; the numbers allow 1024 bytes and 8 levels of nesting.
const JsonLimits kSmall{"test file", 1024, 8};

// Returns the error that parsing `text` must raise. If parsing succeeds, it records a failure and
// returns a blank error, so the caller's checks still run. The text is cut to 80 characters
// because some inputs are 100,000 long.
JsonFileError ParseError(const std::string& text, const JsonLimits& limits = kSmall) {
  try {
    ParseJsonText(text, "in.json", limits);
  } catch (const JsonFileError& e) {
    return e;
  }
  ADD_FAILURE() << "parsed without an error: " << text.substr(0, 80);
  return JsonFileError("", "", "");
}

TEST(JsonFile, ParsesWhatFitsTheLimitsAsTheParserWould) {
  // The sample nests seven levels, one below the limit, and ends with 2^64 - 1, the largest
  // unsigned 64-bit integer.
  const std::string text =
      R"({"a": [1, -2, 3.5, "x", true, null, {"b": {"c": [[[]]]}}], "a~/b": 18446744073709551615})";
  EXPECT_EQ(ParseJsonText(text, "in.json", kSmall), nlohmann::json::parse(text));
  // Exactly the deepest nesting allowed.
  EXPECT_NO_THROW(ParseJsonText(std::string(8, '[') + std::string(8, ']'), "in.json", kSmall));
}

TEST(JsonFile, RefusesNestingPastTheLimitAtThePointerOfTheDeepValue) {
  // 50,000 levels: deep enough to exhaust the stack of anything that recursed through it.
  const JsonLimits roomy{"test file", size_t{1024} * 1024, 8};
  const JsonFileError deep = ParseError(std::string(50000, '[') + std::string(50000, ']'), roomy);
  EXPECT_EQ(deep.File(), "in.json");
  // The root array has the empty pointer and each level adds one "/0", so eight of them name the
  // ninth array, the first past the limit.
  EXPECT_EQ(deep.Pointer(), "/0/0/0/0/0/0/0/0");
  EXPECT_NE(deep.Expected().find("at most 8 levels"), std::string::npos) << deep.what();
  EXPECT_NE(deep.Expected().find("test file"), std::string::npos) << deep.what();

  // Objects and arrays count alike: the array at "d" is level 5, so four more steps reach level 9.
  // The slash in the key "b/c" is written "~1" in a pointer.
  const JsonFileError objects = ParseError(R"({"a": [1, {"b/c": {"d": [[[[[[0]]]]]]}}]})");
  EXPECT_EQ(objects.Pointer(), "/a/1/b~1c/d/0/0/0/0");
}

TEST(JsonFile, RefusesANumberBeyondADoubleAtItsPointer) {
  // The largest double is about 1.798e308, so 1e309 has no finite value.
  const JsonFileError e = ParseError(R"({"events": [{"at": 1e309}]})");
  EXPECT_EQ(e.Pointer(), "/events/0/at");
  EXPECT_NE(e.Expected().find("range of a double"), std::string::npos) << e.what();
  EXPECT_NE(e.Expected().find("1e309"), std::string::npos) << e.what();
  EXPECT_EQ(ParseError("[-1e400]").Pointer(), "/0");
  // Long digit strings are read as doubles, not refused, while they fit one.
  EXPECT_EQ(ParseJsonText("[123456789012345678901234567890]", "in.json", kSmall)[0].get<double>(),
            1.2345678901234568e29);
}

TEST(JsonFile, SyntaxErrorsGiveLineAndColumnButNotTheTextReadThere) {
  // Column 15 of the second line is the closing brace, the character at which "tru" stops being a
  // possible "true".
  const JsonFileError e = ParseError("{\"key\": 1,\n \"secret\": tru}");
  EXPECT_EQ(e.Pointer(), "");
  EXPECT_NE(e.Expected().find("valid JSON (at line 2, column 15: invalid literal)"), std::string::npos) << e.what();
  EXPECT_EQ(std::string(e.what()).find("tru"), std::string::npos) << e.what();
  // An unterminated string runs to the end of the text, so a message quoting what was read would
  // hold all 900 characters.
  const JsonFileError unterminated = ParseError("[\"" + std::string(900, 'k'));
  EXPECT_LT(std::string(unterminated.what()).size(), 200u) << unterminated.what();
  EXPECT_NE(ParseError("").Expected().find("valid JSON"), std::string::npos);
}

TEST(JsonFile, OnlyWhitespaceMayFollowTheValue) {
  using namespace std::string_literals;
  EXPECT_EQ(ParseJsonText("{\"a\": 1} \n\t\r\n"s, "in.json", kSmall)["a"], 1);
  struct Case {
    // A std::string built with the `s` suffix keeps embedded NULs; a plain C string would end at
    // the first one and lose the garbage after it.
    std::string text;
    size_t line, column;
  } cases[] = {
      {"{\"events\": []}\0garbage"s, 1, 15},  // the lexer took the NUL for the end of the text
      {"{\"a\": 1}\n\0"s, 2, 1},
      {"[1,\0 2]"s, 1, 4},
      {"\0"s, 1, 1},
      {"{\"a\": 1} x"s, 1, 10},
      {"{\"a\": 1}{}"s, 1, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(nlohmann::json(c.text).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace));
    const JsonFileError e = ParseError(c.text);
    EXPECT_EQ(e.Kind(), JsonFileError::Fault::Syntax) << e.what();
    EXPECT_EQ(e.Line(), c.line) << e.what();
    EXPECT_EQ(e.Column(), c.column) << e.what();
  }
  EXPECT_NE(ParseError("[]\0"s).Expected().find("a NUL byte"), std::string::npos);
}

TEST(JsonFile, ExcerptsAreShortWhateverTheValue) {
  const std::string huge(size_t{10} * 1024 * 1024, 'x');
  const std::string quoted = QuoteExcerpt(huge);
  EXPECT_LT(quoted.size(), 80u);
  EXPECT_NE(quoted.find("(10485760 bytes)"), std::string::npos) << quoted;
  EXPECT_EQ(QuoteExcerpt("short"), "\"short\"");
  // Never cut inside a character: "é" is two bytes.
  EXPECT_EQ(QuoteExcerpt("aéé", 2), "\"a...\" (5 bytes)");

  EXPECT_EQ(JsonExcerpt(nlohmann::json::parse(R"({"a":[1,"b"]})")), R"({"a":[1,"b"]})");
  EXPECT_LT(JsonExcerpt(nlohmann::json(huge)).size(), 50u);
  // A value nested 50,000 deep (built by hand: no parser would take it) is excerpted, not recursed into.
  nlohmann::json deep = nlohmann::json::array();
  // Each round moves the value so far into a new one-element array, adding one level without
  // copying the levels below.
  for (int i = 0; i < 50000; ++i) deep = nlohmann::json::array({std::move(deep)});
  const std::string excerpt = JsonExcerpt(deep, 10);
  EXPECT_EQ(excerpt, "[[[[[[[[[[...");
}

TEST(JsonFile, FilesThatAreNotRegularFilesAreNamedAsSuch) {
  store_test::TempDir dir;
  store_test::WriteFile(dir / "ok.json", R"({"a": 1})");
  // 2000 spaces and two brackets make 2002 bytes: valid JSON, refused for its size alone.
  store_test::WriteFile(dir / "big.json", "[" + std::string(2000, ' ') + "]");
  fs::create_directory(dir / "folder.json");
  ASSERT_EQ(mkfifo((dir / "pipe.json").c_str(), 0600), 0);
  // The link exists but its target does not, which must be told apart from a name that is missing
  // altogether.
  fs::create_symlink(dir / "gone.json", dir / "dangling.json");
  fs::create_symlink(dir / "ok.json", dir / "link.json");

  EXPECT_EQ(ReadJsonFile(dir / "ok.json", kSmall)["a"], 1);
  EXPECT_EQ(ReadJsonFile(dir / "link.json", kSmall)["a"], 1);
  struct Case {
    fs::path file;
    const char* says;
  } cases[] = {
      {dir / "folder.json", "a test file, not a directory"},
      {dir / "pipe.json", "a test file, not a FIFO"},
      {"/dev/zero", "a test file, not a device"},
      {dir / "dangling.json", "cannot open it: a link to a missing file"},
      {dir / "none.json", "cannot open it: there is no such file"},
      {dir / "big.json", "a test file of at most 1 KiB (this one has 2002 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    try {
      ReadJsonFile(c.file, kSmall);
      ADD_FAILURE() << "read without an error";
    } catch (const JsonFileError& e) {
      EXPECT_EQ(e.File(), c.file.string());
      EXPECT_NE(e.Expected().find(c.says), std::string::npos) << e.what();
      // rfind with position 0 can match only at the start, so the message must begin with the
      // file's path.
      EXPECT_EQ(std::string(e.what()).rfind(c.file.string() + ": expected ", 0), 0u) << e.what();
    }
  }
}

}  // namespace
}  // namespace engine
