/*
 * Covers the text and the recording side of the desktop program. The font tests measure and lay
 * out strings from the default font and look into the atlas's pixels. The recorder tests feed
 * events by frame number, save them, and load the file with the runner's own script reader, so the
 * writer and the reader cannot drift apart unnoticed. Both parts also check that a failure throws
 * an error naming the file.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/desktop/font_atlas.h"
#include "app/desktop/gl_window.h"
#include "app/desktop/session_recorder.h"
#include "app/runner/input_script.h"
#include "app/runner/options.h"

namespace desktop {
namespace {

namespace fs = std::filesystem;

TEST(FontAtlas, LaysOutPrintableGlyphsOnTheBaselineAndScalesWithHeight) {
  const FontAtlas font(DefaultFontFile());
  const float w48 = font.Measure("LEVEL 12", 48);
  EXPECT_GT(w48, 100);
  EXPECT_NEAR(font.Measure("LEVEL 12", 96), 2 * w48, 0.01);
  EXPECT_NEAR(font.Measure("", 48), 0, 0);

  const auto quads = font.Layout("LEVEL 12", {10, 100}, 48);
  EXPECT_EQ(quads.size(), 7u);  // the space has no quad
  for (const GlyphQuad& q : quads) {
    EXPECT_GT(q.max.x, q.min.x);
    EXPECT_GT(q.max.y, q.min.y);
    // The smaller y is the glyph's bottom edge here, so y grows upwards from the baseline at 100.
    EXPECT_NEAR(q.min.y, 100, 1.5) << "capitals and digits stand on the baseline";
    EXPECT_GT(q.uvMax.x, q.uvMin.x);
  }
  EXPECT_GE(quads.front().min.x, 10);
  EXPECT_LE(quads.back().max.x, 10 + w48 + 1);
  // Bytes outside printable ASCII draw as a question mark rather than nothing.
  EXPECT_EQ(font.Layout("\xC3\x97", {0, 0}, 48).size(), 2u);
  // The two bytes laid out above are a single character in UTF-8 but give two quads, as text is
  // taken byte by byte. A control character is likewise as wide as the question mark that replaces
  // it.
  EXPECT_NEAR(font.Measure("\x01", 48), font.Measure("?", 48), 1e-4);
  // The solid texel that flat shapes sample is fully covered.
  const engine::Vec2 uv = font.SolidUv();
  // Texture coordinates run from 0 to 1, so scaling by the atlas's side gives the texel; the
  // pixels are one byte each, row after row.
  const auto x = static_cast<size_t>(uv.x * FontAtlas::kSize), y = static_cast<size_t>(uv.y * FontAtlas::kSize);
  EXPECT_EQ(font.Pixels()[y * FontAtlas::kSize + x], 255);
}

TEST(FontAtlas, AMissingOrBrokenFontNamesTheFile) {
  const fs::path dir = fs::temp_directory_path() / ("ropebowl-font-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The unnamed stream is destroyed at the end of the statement, so the text is on disk before the
  // font is opened.
  std::ofstream(dir / "broken.ttf") << "not a font";
  for (const fs::path& file : {dir / "missing.ttf", dir / "broken.ttf"}) {
    try {
      FontAtlas font(file);
      ADD_FAILURE() << "no error for " << file;
    } catch (const DesktopError& e) {
      EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
  }
  fs::remove_all(dir);
}

TEST(SessionRecorder, WritesAnInputScriptTheRunnerReadsBackEventForEvent) {
  const fs::path file = fs::temp_directory_path() / ("ropebowl-recorder-test-" + std::to_string(::getpid()) + ".json");
  SessionRecorder rec(file);
  rec.PointerDown(3, {100.25f, 200.5f});
  rec.PointerMove(3, {110, 210});
  rec.PointerMove(4, {120, 220});
  // Replaces the move to (120, 220) from the same frame, so nine calls leave eight events. The
  // press and the move of frame 3 are both kept, as only moves merge with each other.
  rec.PointerMove(4, {130.125f, 230});  // the game sees only the last move of a frame
  rec.PointerUp(5, {130.125f, 230});
  rec.Key(6, engine::Key::Z);
  rec.Focus(7, false);
  rec.Ad(8, "close");
  rec.Quit(9);
  rec.Save();
  const app::InputScript script = app::LoadInputScript(file);
  fs::remove(file);
  using Kind = app::ScriptEvent::Kind;
  struct Expected {
    int64_t frame;
    Kind kind;
  } expected[] = {{3, Kind::PointerDown}, {3, Kind::PointerMove}, {4, Kind::PointerMove}, {5, Kind::PointerUp},
                  {6, Kind::Key},         {7, Kind::Focus},       {8, Kind::Ad},          {9, Kind::Quit}};
  // Must stop the test on a mismatch, because the loop indexes the expected table by the script's
  // own length.
  ASSERT_EQ(script.events.size(), std::size(expected));
  for (size_t i = 0; i < script.events.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(*script.events[i].frame, expected[i].frame);
    EXPECT_EQ(script.events[i].kind, expected[i].kind);
  }
  // Positions come back exactly, so a replay presses the same pixels.
  EXPECT_EQ(script.events[0].position->XY(), (engine::Vec2{100.25f, 200.5f}));
  // Event 2 is the merged move of frame 4 and carries the later position. The fractions .25 and
  // .125 are exact in binary, so plain equality holds if the file keeps all their digits.
  EXPECT_EQ(script.events[2].position->XY(), (engine::Vec2{130.125f, 230}));
  EXPECT_EQ(script.events[4].key, engine::Key::Z);
  EXPECT_FALSE(script.events[5].focus);
  EXPECT_EQ(script.events[6].ad, "close");
  EXPECT_TRUE(script.HasAdEvents());
}

TEST(SessionRecorder, EveryKeyNameIsOneTheScriptReaderKnows) {
  // Walks the enumerators by value from 0 up to F4; a key added after F4 escapes this test until
  // the bound is moved.
  for (int k = 0; k <= static_cast<int>(engine::Key::F4); ++k) {
    const auto key = static_cast<engine::Key>(k);
    const auto back = engine::KeyFromName(KeyName(key));
    ASSERT_TRUE(back) << KeyName(key);
    EXPECT_EQ(*back, key) << KeyName(key);
  }
}

TEST(SessionRecorder, AFailedSaveNamesTheFileAndKeepsTheEarlierRecording) {
  const fs::path dir = fs::temp_directory_path() / ("ropebowl-recorder-save-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  EXPECT_THROW(SessionRecorder(dir / "no-folder" / "s.json").Save(), DesktopError);
  // A folder in the temporary's place stops the write even for root, whom file permissions would
  // not hold back.
  fs::create_directories(dir / "s.json.partial");  // the temporary cannot be written
  std::ofstream(dir / "s.json") << "earlier";
  try {
    SessionRecorder(dir / "s.json").Save();
    ADD_FAILURE() << "no error";
  } catch (const DesktopError& e) {
    EXPECT_NE(std::string(e.what()).find("s.json"), std::string::npos) << e.what();
  }
  std::ifstream in(dir / "s.json");
  std::string text;
  std::getline(in, text);
  // The old text survives because new content goes to the temporary first, and that step already
  // failed.
  EXPECT_EQ(text, "earlier");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace desktop
