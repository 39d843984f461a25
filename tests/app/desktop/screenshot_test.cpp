/*
 * Runs the desktop commands inside the test process and judges them by what they leave behind: the
 * exit code, the error text, the JSON summary on standard output and the PNG read back from disk.
 * The fixture registers the commands and gives the test an empty folder of its own before the body
 * runs, and removes the folder afterwards. Its Run helper adds a data folder and a fixed clock, so
 * that results do not hang on the user's saves or the time of day. Tests that need the summary
 * call RunCommand themselves, since Run drops standard output.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/desktop/desktop_commands.h"
#include "app/desktop/frame_capture.h"
#include "app/runner/command.h"
#include "support/tmpfs_mount.h"

namespace desktop {
namespace {

namespace fs = std::filesystem;

struct Rgb {
  int r, g, b;
};

// Pixels lie row by row, four bytes each, and alpha is left out of the result. In an image 360
// wide, pixel (5, 5) starts at byte (5 * 360 + 5) * 4 = 7220. Nothing checks the range, so callers
// assert the image's size first or keep inside the size they asked for.
Rgb PixelAt(const Image& image, int x, int y) {
  const size_t i = (static_cast<size_t>(y) * image.width + x) * 4;
  return {image.rgba[i], image.rgba[i + 1], image.rgba[i + 2]};
}

// The match is a plain function pointer, so a lambda passed here cannot capture anything.
int CountPixels(const Image& image, bool (*match)(Rgb)) {
  int n = 0;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) n += match(PixelAt(image, x, y)) ? 1 : 0;
  return n;
}

struct ScreenshotTest : ::testing::Test {
  // The process id and the test's name keep tests that run side by side out of each other's
  // folders.
  fs::path root = fs::temp_directory_path() /
                  ("ropebowl-shot-" + std::to_string(::getpid()) + "-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  fs::path content = fs::path(ROPEBOWL_SOURCE_DIR) / "tests/app/desktop/fixtures/content";

  ScreenshotTest() {
    RegisterDesktopCommands();
    fs::remove_all(root);
    fs::create_directories(root);
  }
  ~ScreenshotTest() override { fs::remove_all(root); }

  int Run(std::vector<std::string> args, std::string* err = nullptr) {
    // Every Run of one test shares this data folder, so a second run starts from whatever the
    // first one saved there.
    args.insert(args.end(), {"--data-dir", (root / "data").string(), "--clock", "2026-03-01T12:00:00"});
    std::ostringstream out, errors;
    const int code = app::RunCommand(args, out, errors);
    if (err) *err = errors.str();
    return code;
  }
};

TEST_F(ScreenshotTest, DrawsTheSceneOffscreenIntoAnOpaquePngOfTheAskedSize) {
  const fs::path png = root / "shot.png";
  std::string err;
  ASSERT_EQ(Run({"screenshot", "--out", png.string(), "--content", content.string(), "--seconds", "0.5", "--width",
                 "360", "--height", "640"},
                &err),
            0)
      << err;
  const Image image = ReadPng(png);
  ASSERT_EQ(image.width, 360);
  ASSERT_EQ(image.height, 640);
  // Alpha is the last of each pixel's four bytes, hence the start at 3. The assert stops at the
  // first bad pixel; an expectation could print 230,400 failures for one image.
  for (size_t i = 3; i < image.rgba.size(); i += 4) ASSERT_EQ(image.rgba[i], 255) << "pixel " << i / 4;
  // The fixture's rope is red; the backdrop is a pale blue; the floor a lit box.
  const int red = CountPixels(image, [](Rgb p) { return p.r > 200 && p.g < 60 && p.b < 60; });
  EXPECT_GT(red, 150) << "the rope is drawn as a strip of its colour";
  const Rgb sky = PixelAt(image, 5, 5);
  EXPECT_GT(sky.b, sky.r);
  EXPECT_GT(sky.b, 200);
}

TEST_F(ScreenshotTest, AWideImageLetterboxesThePortraitScreenAndIsTheSameFrameEveryRun) {
  const fs::path a = root / "a.png", b = root / "b.png";
  for (const fs::path& png : {a, b}) {
    std::string err;
    ASSERT_EQ(Run({"screenshot", "--out", png.string(), "--content", content.string(), "--frames", "30", "--width",
                   "640", "--height", "360"},
                  &err),
              0)
        << err;
  }
  const Image first = ReadPng(a), second = ReadPng(b);
  EXPECT_EQ(first.rgba, second.rgba) << "a fixed frame time draws the same frame";
  // 360 high is 202.5 wide in portrait: bars from x 0 to 218 and from 421 on.
  const Rgb bar = PixelAt(first, 100, 180), inside = PixelAt(first, 320, 5);
  // Column 100 falls in the left bar, which must be nearly black; column 320 is the middle of the
  // picture, where the backdrop shows near the edge.
  EXPECT_LT(bar.r + bar.g + bar.b, 60);
  EXPECT_GT(inside.b, 180);
}

TEST_F(ScreenshotTest, AdsNobodyWatchesCloseAsTheProfileSaysUnlessTheScriptActsOnThem) {
  // The shipped game: the first level's solution, then the multiply button asks for a rewarded ad.
  std::ifstream in(fs::path(ROPEBOWL_SOURCE_DIR) / "content/solutions/level-00.json");
  nlohmann::json events = nlohmann::json::parse(in)["events"];
  // Pressed at 9.6 s in a run of 13 s, the button leaves 3.4 s for the ad to open, count down and
  // close. A longer countdown would need a longer run.
  events.push_back({{"at", 9.6}, {"press", "Button_OnSuccessMultiply"}});
  const fs::path script = root / "multiply.json";
  std::ofstream(script) << nlohmann::json{{"events", events}}.dump();
  // The data folder is named after the script (multiply, acting), so each run starts with a fresh
  // save. With a shared folder the second run would begin with the level and coins the first one
  // won.
  auto summaryOf = [&](const fs::path& file) {
    std::ostringstream out, err;
    const int code = app::RunCommand({"screenshot", "--out", (root / "ad.png").string(), "--script", file.string(),
                                      "--seconds", "13", "--data-dir", (root / file.stem()).string(), "--clock",
                                      "2026-03-01T12:00:00"},
                                     out, err);
    EXPECT_EQ(code, 0) << err.str();
    return nlohmann::json::parse(out.str());
  };
  // The ad closes with its reward after its countdown: the next level, the multiplied coins.
  const nlohmann::json watched = summaryOf(script);
  EXPECT_EQ(watched["current_level"], 1) << watched.dump();
  const int gold = watched["gold"];
  EXPECT_TRUE(gold == 100 || gold == 150 || gold == 250) << gold;
  // A script that acts on ads keeps the ad open until it says so.
  events.push_back({{"at", 12.9}, {"ad", "click"}});
  const fs::path acting = root / "acting.json";
  std::ofstream(acting) << nlohmann::json{{"events", events}}.dump();
  const nlohmann::json waiting = summaryOf(acting);
  // The click comes at 12.9 s, just before the end, yet its mere presence in the script changes
  // the whole run: the ad that closed by itself in the first run is still open, so no reward is
  // paid and the level stays at 0.
  EXPECT_EQ(waiting["current_level"], 0) << waiting.dump();
  EXPECT_EQ(waiting["panel"], "success");
}

TEST_F(ScreenshotTest, BadOptionsExitWithCodeTwoAndSayWhat) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"screenshot"}, "--out needs a file"},
      {{"screenshot", "--out", "/no/such/folder/x.png"}, "the folder /no/such/folder does not exist"},
      {{"screenshot", "--out", "x.png", "--width", "8"}, "--width: expected a whole number of pixels from 16"},
      {{"screenshot", "--out", "x.png", "--height", "tall"}, "--height: expected"},
      {{"screenshot", "--out", "x.png", "--fast"}, "unknown option \"--fast\""},
      {{"play", "--record", "/no/such/folder/s.json"}, "--record: the folder /no/such/folder does not exist"},
      // A device or a named pipe is refused before the run: the write would fail, or block for ever.
      {{"screenshot", "--out", "/dev/full"}, "--out: /dev/full is a device"},
      {{"screenshot", "--out", (root / "pipe.png").string()}, "pipe.png is a named pipe"},
  };
  // The pipe has to exist before the loop, because the last case is refused for the kind of file
  // found at that path; with nothing there it would pass as the name of a new image.
  ASSERT_EQ(mkfifo((root / "pipe.png").c_str(), 0600), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    std::string err;
    // Code 2 stands for options refused up front; a run that starts and then fails gives 1, as the
    // full disk test expects.
    EXPECT_EQ(Run(c.args, &err), 2);
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
  }
  // The name is relative, so a command that drew in spite of its bad option would leave the image
  // in the working directory, outside the fixture's folder.
  EXPECT_FALSE(fs::exists("x.png"));
}

TEST_F(ScreenshotTest, AFailedWriteIsAnErrorNamingTheFileAndLeavesTheOldImageWhole) {
  test_support::TmpfsMount disk(root / "disk", size_t{256} * 1024);
  // This check must stay ahead of the filler loop: without the 256 KiB mount the loop would fill
  // the disk that holds the temporary folder.
  ROPEBOWL_REQUIRE_MOUNT(disk);
  const fs::path png = disk.Path() / "shot.png";
  std::string err;
  const std::vector<std::string> args = {"screenshot", "--out", png.string(), "--content", content.string(),
                                         "--seconds", "0.1", "--width", "360", "--height", "640"};
  ASSERT_EQ(Run(args, &err), 0) << err;
  const Image old = ReadPng(png);
  // Fill the disk to its last byte.
  {
    std::ofstream filler(disk.Path() / "filler", std::ios::binary);
    const std::string block(4096, 'f');
    // The loop ends when a write fails for lack of space. Leaving the scope closes the file but
    // keeps it, so the disk is still full for the second run.
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) {
    }
  }
  // The same arguments again, so the target is the image already there and the write has something
  // to lose.
  EXPECT_EQ(Run(args, &err), 1);
  EXPECT_NE(err.find("PNG cannot write " + png.string() + ": No space left on device"), std::string::npos) << err;
  const Image kept = ReadPng(png);
  EXPECT_EQ(kept.rgba, old.rgba);
  // Any third name would be a temporary file that the failed write did not clean up.
  for (const auto& e : fs::directory_iterator(disk.Path())) {
    const std::string name = e.path().filename().string();
    EXPECT_TRUE(name == "shot.png" || name == "filler") << "left behind: " << name;
  }
}

TEST_F(ScreenshotTest, PlayWithoutADisplaySaysSoAndRunsHeadless) {
  const char* display = std::getenv("DISPLAY");
  // Copied before unsetenv, which may invalidate the pointer getenv returned.
  const std::string saved = display ? display : "";
  unsetenv("DISPLAY");
  std::string err;
  // With a script the script plays (without one the shipped solutions would).
  std::ofstream(root / "script.json") << R"({"events": [{"frame": 3, "quit": true}]})";
  std::ostringstream out, errors;
  const int code = app::RunCommand({"play", "--content", content.string(), "--data-dir", (root / "data").string(),
                                    "--script", (root / "script.json").string(), "--record", (root / "r.json").string()},
                                   out, errors);
  err = errors.str();
  // Put back at once, since the environment belongs to the whole process and later tests may need
  // the display.
  if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
  EXPECT_EQ(code, 0) << err;
  EXPECT_NE(err.find("no display"), std::string::npos) << err;
  EXPECT_NE(err.find("--record needs the window; nothing is recorded"), std::string::npos) << err;
  // A quit in frame 3 gives a count of exactly 3, which shows that the script was played although
  // no window opened.
  EXPECT_EQ(nlohmann::json::parse(out.str())["frames"], 3);
  EXPECT_FALSE(fs::exists(root / "r.json"));
}

}  // namespace
}  // namespace desktop
