/*
 * Checks the run command from its arguments to its exit code, its one-line JSON summary and its
 * effect on the game. All but the last test call RunCommand in the test process, on a small scene
 * written to a temporary folder, whose Recorder component notes input, focus, button and quit
 * calls. Those notes go to one static list that outlives the scene, so a test reads it after the
 * run and must clear it before a second run it wants to judge alone. The last test starts the real
 * binary through the shell and checks what its data folder keeps from one run to the next.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/runner/command.h"
#include "app/runner/summary.h"
#include "engine/core/clock.h"
#include "engine/core/component.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/scene_data/registry.h"
#include "engine/store/pref_store.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// Pads for the HH:MM:SS form, so 5 becomes "05" and 12 stays "12".
std::string TwoDigits(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// Writes what it sees, with the frame number (the first frame is 1), into one shared list.
struct Recorder : engine::Component {
  // The list is static because the run creates the Recorder from scene data and the test never
  // holds the instance. It keeps its lines from one test to the next until someone clears it.
  static std::vector<std::string>& Lines() {
    static std::vector<std::string> lines;
    return lines;
  }
  // Calls that arrive between frames carry the number of the frame that has just finished, not of
  // the one about to start.
  void Note(const std::string& s) { Lines().push_back(std::to_string(GetTime().FrameCount()) + " " + s); }
  void OnFrame() override {
    engine::Input& in = GetInput();
    if (in.KeyDown(engine::Key::Z)) Note("key Z");
    if (in.PointerDown()) Note("down " + Pos());
    if (in.PointerUp()) Note("up " + Pos());
    // A held pointer is noted only when it has moved since the frame before, and not in the frame
    // it went down, which has its own line. Down in frame 6 and moved in frame 8 therefore gives
    // one "held" line, with nothing for frames 7 and 9.
    if (in.PointerHeld() && !in.PointerDown() && in.PointerPosition() != last_) Note("held " + Pos());
    // Stored on each frame, pressed or not, so the comparison above is with the previous frame and
    // not with the last noted position.
    last_ = in.PointerPosition();
  }
  void OnFocusChanged(bool focused) override { Note(focused ? "focus true" : "focus false"); }
  // Reads the engine's clock while the run is still going, which lets a test see how far a clock
  // set with --clock has advanced.
  void OnQuit() override {
    const engine::DateTime t = engine::Clock::Now();
    Note("quit " + TwoDigits(t.Hour()) + ":" + TwoDigits(t.Minute()) + ":" + TwoDigits(t.Second()));
  }
  void Pressed(const std::string& what) { Note("pressed " + what); }
  void Skipped() { Note("skipped"); }
  // Rounds to whole pixels, so a position computed from a world point compares as exact text
  // despite small float errors.
  std::string Pos() const {
    const engine::Vec2 p = GetInput().PointerPosition();
    return std::to_string(static_cast<int>(std::lround(p.x))) + "," +
           std::to_string(static_cast<int>(std::lround(p.y)));
  }
  engine::Vec2 last_;
};

// Both buttons call the Recorder through its id, "#rec". Claim stands under an active parent and
// can be pressed; Skip stands under the inactive Panel, so its operation is bound in the scene but
// its button is hidden. The camera's values fix the world-to-pixel scale that the pointer test
// relies on.
constexpr const char* kScene = R"({"nodes": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -10],
   "components": [{"type": "Camera", "fields": {"projection": "Orthographic", "orthographicSize": 5}}]},
  {"name": "Recorder", "id": "rec", "components": [{"type": "Recorder"}]},
  {"name": "Hud", "children": [
    {"name": "Claim", "components": [{"type": "Button", "fields": {"onClick": [{"target": "#rec", "operation": "Pressed", "args": ["claim"]}]}}]}]},
  {"name": "Panel", "active": false, "children": [
    {"name": "Skip", "components": [{"type": "Button", "fields": {"onClick": [{"target": "#rec", "operation": "Skipped"}]}}]}]}
]})";

struct Result {
  int code;
  std::string out, err;
  // Counts line ends before parsing, so extra output on stdout fails the check even where the JSON
  // parser would accept it as white space. Text that is not JSON makes the parse throw, which
  // fails the test.
  nlohmann::json Summary() const {
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    return nlohmann::json::parse(out);
  }
};

struct RunnerTest : ::testing::Test {
  // Process id and test name together give each test its own folder, also when several test
  // processes run at once.
  fs::path root = fs::temp_directory_path() /
                  ("ropebowl-runner-" + std::to_string(::getpid()) + "-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  RunnerTest() {
    // The scene names the type "Recorder" and the operations "Pressed" and "Skipped" as text, so
    // they must be registered under these exact names before a run loads it.
    engine::ComponentRegistry::Global()
        .Register<Recorder>("Recorder")
        .Operation("Pressed", &Recorder::Pressed)
        .Operation("Skipped", &Recorder::Skipped);
    Recorder::Lines().clear();
    fs::remove_all(root);
    Write("content/scenes/game.json", kScene);
  }
  ~RunnerTest() override { fs::remove_all(root); }
  // Creates the parent folders and replaces an existing file, which is how a test swaps in another
  // game.json. The temporary stream closes at the end of its statement, so the text is on disk
  // before a run reads it. The returned path can go straight into the arguments.
  fs::path Write(const std::string& rel, const std::string& text) {
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel, std::ios::binary) << text;
    return root / rel;
  }
  Result Run(std::vector<std::string> args) {
    // The folders go in right after "run", ahead of the test's own options. An empty list or
    // another command stays as it is, so the usage and unknown-command cases see exactly what the
    // test passed.
    if (!args.empty() && args[0] == "run") {
      args.insert(args.begin() + 1, {"--data-dir", (root / "data").string(), "--content", (root / "content").string()});
    }
    std::ostringstream out, err;
    const int code = RunCommand(args, out, err);
    return {code, out.str(), err.str()};
  }
  // The extra options follow the script's path, so a test adds only what differs, such as {"--dt",
  // "0.1"}.
  Result RunScript(const std::string& script, std::vector<std::string> extra = {}) {
    std::vector<std::string> args{"run", "--headless", "--script", Write("script.json", script).string()};
    args.insert(args.end(), extra.begin(), extra.end());
    return Run(args);
  }
};

// Script frames count from 0 and the Recorder's from 1, so "frame": 2 is noted as 3. With --dt
// 0.1, a time of 0.5 falls on script frame 5, noted as 6. The press at 1.0 is due in script frame
// 10 but comes before that frame starts, so it carries the number 10. The height of 10 units spans
// 1920 pixels, 192 per unit: x = 540 + 2.5 * 192 = 1020.
TEST_F(RunnerTest, ScriptEventsReachTheGameOnTheirFramesAndQuitEndsTheRun) {
  // 1080 x 1920 screen, orthographic half height 5: the world point (2.5, 0) is pixel (1020, 960).
  const Result r = RunScript(R"({"events": [
      {"frame": 2, "key": "Z"},
      {"at": 0.5, "pointer": "down", "screen": [100, 200]},
      {"at": 0.7, "pointer": "move", "world": [2.5, 0]},
      {"at": 0.9, "pointer": "up"},
      {"at": 1.0, "press": "Pressed"},
      {"at": 1.2, "focus": false},
      {"at": 2.0, "quit": true},
      {"at": 3.0, "key": "Z"}
    ]})",
                             {"--dt", "0.1"});
  ASSERT_EQ(r.code, 0) << r.err;
  const nlohmann::json s = r.Summary();
  // Quit at 2.0 seconds with steps of 0.1 ends the run after 20 frames, so the key event at 3.0 is
  // never reached and leaves no line.
  EXPECT_EQ(s["frames"], 20);
  EXPECT_EQ(s["seconds"], 2.0);
  EXPECT_EQ(s["ended"], "quit");
  // The press and the focus change come between frames, before the frame they are due in.
  std::vector<std::string> expected{"3 key Z",       "6 down 100,200",   "8 held 1020,960",
                                    "10 up 1020,960", "10 pressed claim", "12 focus false"};
  // The extra line is the quit call. The run has no --clock, so its time of day is not known here
  // and only the start of the line is compared.
  ASSERT_EQ(Recorder::Lines().size(), expected.size() + 1);
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Recorder::Lines()[i], expected[i]);
  EXPECT_EQ(Recorder::Lines().back().rfind("20 quit ", 0), 0u) << Recorder::Lines().back();
}

TEST_F(RunnerTest, ClockStartsAtTheGivenTimeAndAdvancesWithFrameTime) {
  // Twelve frames of 0.25 seconds make 3 seconds, which takes the clock from 03:04:05 to 03:04:08.
  // A step of 0.25 is exact in binary, so the sum can be compared with 3.0 directly.
  const Result r = Run({"run", "--headless", "--clock", "2026-01-02T03:04:05", "--dt", "0.25", "--frames", "12"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.Summary()["seconds"], 3.0);
  EXPECT_EQ(r.Summary()["ended"], "frames");
  ASSERT_FALSE(Recorder::Lines().empty());
  EXPECT_EQ(Recorder::Lines().back(), "12 quit 03:04:08");
  EXPECT_FALSE(engine::Clock::IsFixed());  // the run leaves the process clock as it found it

  std::ifstream log(root / "data" / "log.txt");
  std::stringstream text;
  text << log.rdbuf();
  EXPECT_NE(text.str().find("clock from 2026-01-02T03:04:05"), std::string::npos) << text.str();
}

TEST_F(RunnerTest, SecondsRunWholeFramesAndAHiddenButtonPressDoesNothing) {
  const Result r = RunScript(R"({"events": [{"frame": 1, "press": "Pressed"}]})", {"--seconds", "0.5", "--dt", "0.2"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.Summary()["frames"], 3);  // ceil(0.5 / 0.2)
  EXPECT_EQ(r.Summary()["ended"], "seconds");
  EXPECT_EQ(Recorder::Lines().front(), "1 pressed claim");

  // Both runs of this test write to the same list; without this the count of one line below would
  // include the first run's lines.
  Recorder::Lines().clear();
  // "Skipped" is bound only on the panel, which is off: a warning, no click, no error.
  engine::LogCapture log;
  const Result hidden = RunScript(R"({"events": [{"frame": 1, "press": "Skipped"}]})", {"--frames", "2"});
  ASSERT_EQ(hidden.code, 0) << hidden.err;
  EXPECT_TRUE(log.Contains("no button bound to \"Skipped\" is visible now", engine::LogLevel::Warning));
  ASSERT_EQ(Recorder::Lines().size(), 1u);  // only the quit call
  EXPECT_EQ(Recorder::Lines().back().rfind("2 quit", 0), 0u);
}

// A contributor is registered for the whole process, not for one run, and stays until it is
// removed by its id.
TEST_F(RunnerTest, SummaryContributorsAddTheirMembers) {
  const int id = AddSummaryContributor([](nlohmann::json& s, const RunReport& report) {
    s["level"] = 3;
    s["framesSeen"] = report.frames;
  });
  const Result r = Run({"run", "--headless", "--frames", "4"});
  // Removed before the first ASSERT, which would return from the test on failure and leave the
  // contributor to change the summaries of later tests.
  RemoveSummaryContributor(id);
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.Summary()["level"], 3);
  EXPECT_EQ(r.Summary()["framesSeen"], 4);
  EXPECT_FALSE(Run({"run", "--headless", "--frames", "1"}).Summary().contains("level"));
}

// Each case must end with code 2, an empty stdout and an error holding the given fragment. Script
// errors name the place as a JSON path: "/events/0/key" is the key of the first event. The frame
// limit applies to the product of options too: 86400 seconds at 0.001 would be 86.4 million
// frames, and 2.5 seconds at 1e-9 would be 2.5 billion, both above 5184000.
TEST_F(RunnerTest, BadOptionsAndScriptsExitWithCodeTwoAndSayWhat) {
  struct Case {
    std::vector<std::string> args;
    const char* script;  // nullptr: no script
    // Only a part of the error text, so the wording around it may change without breaking the
    // case.
    const char* message;
  } cases[] = {
      {{"run", "--headless", "--fast"}, nullptr, "unknown option \"--fast\""},
      {{"run", "--headless", "--frames", "-1"}, nullptr, "--frames expects a whole number"},
      {{"run", "--headless", "--frames", "ten"}, nullptr, "--frames expects"},
      {{"run", "--headless", "--frames", "2", "--seconds", "1"}, nullptr, "not both"},
      {{"run", "--headless", "--dt", "0"}, nullptr, "--dt expects"},
      {{"run", "--headless", "--dt", "0.5"}, nullptr, "at most 1/3"},
      {{"run", "--headless", "--clock", "2026-13-01T00:00:00"}, nullptr, "YYYY-MM-DDTHH:MM:SS"},
      {{"run", "--headless", "--clock", "2026-01-01 00:00:00"}, nullptr, "YYYY-MM-DDTHH:MM:SS"},
      {{"run", "--headless", "--seconds"}, nullptr, "--seconds needs a value"},
      // Runs have an end: a day of game time, or 5184000 frames.
      {{"run", "--headless", "--seconds", "1e300"}, nullptr, "--seconds expects 0 or more, at most 86400 (a day)"},
      {{"run", "--headless", "--frames", "9223372036854775807"}, nullptr, "at most 5184000"},
      {{"run", "--headless", "--frames", "5184001"}, nullptr, "at most 5184000"},
      {{"run", "--headless", "--seconds", "86400", "--dt", "0.001"}, nullptr, "would take more than 5184000 frames"},
      {{"run", "--headless", "--dt", "1e-300"}, nullptr, "the default run of 10 seconds at --dt 1e-300 would"},
      {{"run", "--headless", "--seconds", "2.5", "--dt", "1e-9"}, nullptr, "--seconds 2.5 at --dt 1e-09 would"},
      {{"run", "--headless", "--dt", "0.35"}, nullptr, "at most 1/3 (the longest frame), not 0.35"},
      {{"run"}, nullptr, "only --headless"},
      {{"fly"}, nullptr, "unknown command \"fly\""},
      {{}, nullptr, "usage: ropebowl"},
      {{"run", "--headless"}, R"({"events": [{"at": 1, "key": "Blorp"}]})", "/events/0/key: expected a key name"},
      {{"run", "--headless"},
       R"({"events": [{"at": 1, "frame": 2, "key": "Z"}]})",
       "/events/0: expected exactly one of \"at\""},
      {{"run", "--headless"}, R"({"events": [{"at": -1, "key": "Z"}]})", "/events/0/at"},
      {{"run", "--headless"}, R"({"events": [{"at": 1, "pointer": "down"}]})", "a \"screen\" or \"world\" position"},
      {{"run", "--headless"}, R"({"events": [{"at": 1, "pointer": "drag", "screen": [1, 2]}]})", "/events/0/pointer"},
      {{"run", "--headless"},
       R"({"events": [{"at": 1, "pointer": "down", "screen": [1, "y"]}]})",
       "/events/0/screen/1"},
      {{"run", "--headless"}, R"({"events": [{"at": 1, "key": "Z", "quit": true}]})", "exactly one of \"key\""},
      {{"run", "--headless"}, R"({"events": [{"at": 1, "jump": true}]})", "/events/0/jump"},
      {{"run", "--headless"}, R"({"events": [{"at": 1, "quit": false}]})", "/events/0/quit: expected true"},
      {{"run", "--headless"}, R"({"evnts": []})", "/evnts"},
      {{"run", "--headless"}, R"({"events": [{"at": 1, "ad": "skip"}]})", "/events/0/ad: expected one of \"close\""},
      {{"run", "--headless"}, R"({"events": [)", "expected valid JSON (at line 1, column 13"},
      {{"run", "--headless"}, R"({"events": [{"at": 1e309, "key": "Z"}]})", "/events/0/at: expected a number within"},
      {{"run", "--headless"}, R"({"events": [{"at": 1e300, "key": "Z"}]})", "/events/0/at: expected seconds of 0 or more, at most 86400"},
      {{"run", "--headless"}, R"({"events": [{"frame": 18446744073709551615, "key": "Z"}]})", "/events/0/frame"},
      {{"run", "--headless"}, R"({"events": [{"at": 1, "pointer": "down", "screen": [1e39, 0]}]})", "/events/0/screen/0"},
      {{"run", "--headless", "--frames", "10"},
       R"({"events": [{"frame": 3, "press": "Fly"}]})",
       "/events/0 {\"frame\":3,\"press\":\"Fly\"}: no button in the scene is bound to the operation \"Fly\""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = c.args;
    // Every case with a script reuses one file name, each write replacing the last. That works
    // because a run has ended before the next case starts.
    if (c.script) args.insert(args.end(), {"--script", Write("bad.json", c.script).string()});
    SCOPED_TRACE(::testing::PrintToString(args));
    const Result r = Run(args);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  Result missing = Run({"run", "--headless", "--script", (root / "none.json").string()});
  EXPECT_EQ(missing.code, 2);
  EXPECT_NE(missing.err.find("cannot open"), std::string::npos) << missing.err;

  // Deep, huge or odd input: a clear refusal, short, naming the file.
  const std::string huge(size_t{10} * 1024 * 1024, '9');
  // Brackets nested 50000 deep are valid JSON but go far past the limit of 32 levels that the
  // message names.
  const fs::path deep = Write("deep.json", R"({"events": [)" + std::string(50000, '[') + std::string(50000, ']') + "]}");
  fs::create_directories(root / "folder.json");
  struct Odd {
    std::vector<std::string> args;
    // A std::string here, since the first message contains a path known only when the test runs.
    std::string message;
  } odd[] = {
      {{"run", "--headless", "--script", deep.string()}, deep.string() + ": /events/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0: expected at most 32 levels"},
      {{"run", "--headless", "--script", (root / "folder.json").string()}, "expected an input script, not a directory"},
      {{"run", "--headless", "--frames", huge}, "(10485760 bytes)"},
      {{"run", "--headless", "--script", Write("long.json", R"({"events": [{"frame": 3, "press": ")" + std::string(1 << 20, 'p') + R"("}]})").string(), "--frames", "5"}, "is bound to the operation"},
  };
  for (const Odd& c : odd) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.code, 2);
    // Prints at most 500 characters on failure, so an error that did repeat the huge input would
    // not flood the test output.
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err.substr(0, 500);
    // The bound holds for the argument of 10 MiB and the operation name of 1 MiB alike, so neither
    // can be echoed whole.
    EXPECT_LT(r.err.size(), 1000u);
  }
}

TEST_F(RunnerTest, BadServiceFilesExitWithCodeTwoNamingFileAndKey) {
  const fs::path bad = Write("bad-service.json", R"({"no_such_key": 1})");
  // The three options get the same file with an unknown key. The error must carry both the path
  // and the key, since a user may pass several such files at once.
  for (const char* option : {"--config", "--ads", "--remote"}) {
    SCOPED_TRACE(option);
    const Result r = Run({"run", "--headless", "--frames", "1", option, bad.string()});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(bad.string()), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("no_such_key"), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  const Result missing = Run({"run", "--headless", "--frames", "1", "--ads", (root / "absent.json").string()});
  EXPECT_EQ(missing.code, 2);
}

TEST_F(RunnerTest, BadSceneDataExitsWithCodeOneNamingTheFile) {
  // Replaces the scene that the fixture wrote. Broken scene content ends with code 1, which sets
  // it apart from the code 2 for bad options, scripts and service files.
  Write("content/scenes/game.json",
        R"({"nodes": [{"name": "A", "components": [{"type": "Camera", "fields": {"fieldOfView": "wide"}}]}]})");
  const Result r = Run({"run", "--headless", "--frames", "1"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("game.json: /nodes/0/components/0/fields/fieldOfView: expected a number"), std::string::npos)
      << r.err;
  EXPECT_EQ(r.out, "");
}

// The real command, on the shipped content.
Result RunBinary(const std::string& args, const fs::path& dir) {
  // The folder must exist first, because the shell opens the files for stdout and stderr in it
  // before it starts the binary. The arguments go in unquoted, so the shell splits them at spaces;
  // only the paths are quoted.
  fs::create_directories(dir);
  const std::string cmd = std::string("'") + ROPEBOWL_BINARY + "' " + args + " --data-dir '" + (dir / "data").string() +
                          "' >'" + (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
  const int status = std::system(cmd.c_str());
  auto read = [](const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  // Any status that is not a normal exit becomes -1, which equals none of the codes the tests
  // expect.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(dir / "out"), read(dir / "err")};
}

TEST_F(RunnerTest, TheCommandRunsTheShippedSceneAndPrintsOneSummaryLine) {
  const Result frames = RunBinary("run --headless --frames 3", root / "a");
  ASSERT_EQ(frames.code, 0) << frames.err;
  EXPECT_EQ(frames.Summary()["frames"], 3);
  const Result byDefault = RunBinary("run --headless --dt 0.1", root / "b");  // neither frames nor seconds: 10 s
  ASSERT_EQ(byDefault.code, 0) << byDefault.err;
  // The default of 10 seconds in steps of 0.1 makes 100 frames.
  EXPECT_EQ(byDefault.Summary()["frames"], 100);
  EXPECT_TRUE(fs::exists(root / "b" / "data" / "log.txt"));
  // A first run leaves every single value of the catalogue with its default and kind, no array.
  {
    // Opens the store that the first binary run left in folder "a". The block ends the store's
    // life before the next run opens the same file.
    engine::PrefStore store(root / "a" / "data" / engine::PrefStore::kFileName);
    struct Case {
      const char* key;
      // The kind counts as well as the value: XP is the text "0", while GoldCount is the integer
      // 0.
      engine::PrefValue value;
    } cases[] = {{"CurrentLevel", int32_t{0}}, {"AdsTime", 60.0f},          {"IsAdActive", int32_t{1}},
                 {"Nickname", std::string("YOU")}, {"XP", std::string("0")}, {"GoldCount", int32_t{0}}};
    for (const Case& c : cases) {
      const engine::PrefValue* v = store.Find(c.key);
      ASSERT_NE(v, nullptr) << c.key;
      EXPECT_EQ(*v, c.value) << c.key;
    }
    EXPECT_FALSE(store.Has("FrameCosts"));
    store.Set("CurrentLevel", int32_t{7});
    store.Set("GoldCount", int32_t{120});
    // Saved while the store is still open, so the next run finds the changed level and gold on
    // disk.
    store.Save();
  }
  // Runs on folder "a" again; 7 and 120 in the summary show that the binary loads stored values
  // and does not reset them to their defaults.
  const Result again = RunBinary("run --headless --frames 1", root / "a");
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_EQ(again.Summary()["current_level"], 7);
  EXPECT_EQ(again.Summary()["gold"], 120);
  // Repeats one bad option on the real process, to show that the code and message of RunCommand
  // also reach the shell.
  const Result bad = RunBinary("run --headless --frames x", root / "c");
  EXPECT_EQ(bad.code, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_NE(bad.err.find("--frames"), std::string::npos) << bad.err;
}

}  // namespace
}  // namespace app
