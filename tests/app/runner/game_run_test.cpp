// Headless runs of the game scene: what a first run sends and shows, the development keys in the
// summary, the screen option, and the autoplay over a small content folder whose levels are won
// or lost by where the first touch lands.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/runner/command.h"
#include "app/runner/game_run.h"
#include "app/runner/options.h"
#include "engine/core/input.h"
#include "engine/core/runtime.h"
#include "engine/scene_data/registry.h"
#include "engine/store/pref_store.h"
#include "game/flow/game_manager.h"
#include "platform/analytics/analytics_outbox.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// A level's outcome: the first touch after a load wins in the left half of the screen and loses
// in the right half.
struct TouchOutcome : engine::Component {
  // Set by the first touch, so that later touches in the same load report nothing. OnEnable clears
  // it, so a level that is enabled again can be decided again.
  bool done = false;
  void OnEnable() override { done = false; }
  void OnFrame() override {
    if (done || !GetInput().PointerDown()) return;
    done = true;
    // On the default screen, 1080 wide, the border is 540: kWin's x of 100 succeeds and kLose's
    // 1000 fails. An x exactly on the border fails.
    const bool left = GetInput().PointerPosition().x < GetRuntime().ScreenSize().x / 2;
    if (left) {
      game::GameManager::Instance->OnLevelSuccess();
    } else {
      game::GameManager::Instance->OnLevelFailed();
    }
  }
};

struct Result {
  int code;
  std::string out, err;
  // Throws when `out` is not JSON. A refused or failed run prints nothing there, so tests assert
  // the exit code before they call this.
  nlohmann::json Summary() const { return nlohmann::json::parse(out); }
};

// Each test gets a folder named after the process and the test, so parallel test processes do not
// meet. The constructor clears leftovers and registers TouchOutcome under the name the generated
// scenes use, which has to happen before such a scene is loaded. Runs within one test share
// root/data: a second Run goes on from the stored counter and coins unless the test deletes that
// folder.
struct GameRunTest : ::testing::Test {
  fs::path root = fs::temp_directory_path() /
                  ("ropebowl-game-run-" + std::to_string(::getpid()) + "-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  GameRunTest() {
    engine::ComponentRegistry::Global().Register<TouchOutcome>("TouchOutcome");
    fs::remove_all(root);
  }
  ~GameRunTest() override { fs::remove_all(root); }
  // Makes missing parent folders, replaces a file that is already there, and returns the full
  // path, ready to be passed as an option.
  fs::path Write(const std::string& rel, const std::string& text) {
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel, std::ios::binary) << text;
    return root / rel;
  }
  // Puts the command, headless mode and the test's data folder in front, so a test names only the
  // options it is about.
  Result Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"run", "--headless", "--data-dir", (root / "data").string()});
    std::ostringstream out, err;
    const int code = RunCommand(args, out, err);
    return {code, out.str(), err.str()};
  }
  std::vector<platform::DeliveredEvent> Events() {
    return platform::ReadDeliveredEvents(root / "data" / platform::AnalyticsOutbox::kEventsFileName);
  }
  /// A content folder with the shipped resources and a scene of `levels` touch levels.
  std::string SmallContent(int levels) {
    // The copy does not overwrite: a second call in one test throws on the existing files unless
    // the root was removed in between.
    fs::create_directories(root / "content");
    fs::copy(fs::path(ROPEBOWL_SOURCE_DIR) / "content" / "resources", root / "content" / "resources",
             fs::copy_options::recursive);
    nlohmann::json levelNodes = nlohmann::json::array();
    for (int i = 0; i < levels; ++i) {
      levelNodes.push_back({{"name", "Level " + std::to_string(i)},
                            {"components", {{{"type", "LevelController"}}, {{"type", "TouchOutcome"}}}}});
    }
    // In these initializer lists, a list whose items are all pairs starting with a string becomes
    // a JSON object and other lists become arrays, so one brace level more or less changes the
    // scene's shape.
    const nlohmann::json claim = {{"name", "Claim"},
                                  {"components",
                                   {{{"type", "UiRect"}, {"fields", {{"size", {400, 200}}}}},
                                    {{"type", "Button"},
                                     {"fields", {{"onClick", {{{"target", "#ui"}, {"operation", "Button_OnSuccessClaim"}}}}}}}}}};
    // Strings that start with # refer to nodes by `id`, so the ids here have to match the
    // managers' fields and the claim button's target. Both panels start inactive, and the claim
    // button hangs under the success panel, so it is inactive with it.
    const nlohmann::json scene = {
        {"nodes",
         {{{"name", "Main Camera"}, {"tag", "MainCamera"}, {"position", {0, 0, -10}},
           {"components", {{{"type", "Camera"}, {"fields", {{"projection", "Orthographic"}}}}}}},
          {{"name", "Managers"}, {"id", "ui"},
           {"components",
            {{{"type", "GameManager"}, {"fields", {{"levelManager", "#levels"}}}},
             {{"type", "UIManager"}, {"fields", {{"successPanel", "#success"}, {"failPanel", "#fail"}}}}}}},
          {{"name", "Levels"}, {"id", "levels"}, {"components", {{{"type", "LevelManager"}}}}, {"children", levelNodes}},
          {{"name", "Success"}, {"id", "success"}, {"active", false}, {"children", {claim}}},
          {{"name", "Fail"}, {"id", "fail"}, {"active", false}},
          {{"name", "BrixSDK"}, {"keepOnSceneChange", true},
           {"components", {{{"type", "BrixSDKManager"}, {"fields", {{"amplitude_DEVID", "dev"}, {"isDevelopmentAmplitude", true}}}}}}}}}};
    Write("content/scenes/game.json", scene.dump(2));
    return (root / "content").string();
  }
  // The name has one fixed zero before the index, so indices 0 to 9 fit the two-digit form.
  // `events` is a JSON array as text and is pasted in unchecked, which lets tests hand over
  // solutions that must be refused.
  void Solution(int index, const std::string& events) {
    Write("content/solutions/level-0" + std::to_string(index) + ".json", R"({"events": )" + events + "}");
  }
  static constexpr const char* kWin = R"([{"at": 0.5, "pointer": "down", "screen": [100, 900]}, {"at": 0.6, "pointer": "up"}])";
  static constexpr const char* kLose = R"([{"at": 0.5, "pointer": "down", "screen": [1000, 900]}, {"at": 0.6, "pointer": "up"}])";
};

TEST_F(GameRunTest, AFirstRunStartsTheServicesAndShowsTheFirstLevel) {
  const Result r = Run({"--seconds", "5"});
  ASSERT_EQ(r.code, 0) << r.err;
  const nlohmann::json s = r.Summary();
  EXPECT_EQ(s["level_index"], 0);
  EXPECT_EQ(s["panel"], "none");
  EXPECT_EQ(s["level_text"], "LEVEL 1");
  EXPECT_EQ(s["coin_text"], "0");
  std::vector<int> steps;
  int sessionStarts = 0;
  for (const auto& e : Events()) {
    // Deliveries to other services are skipped, so the steps and session starts are counted for
    // one service.
    if (e.service != "event-analytics") continue;
    if (e.name == "Bootstrap") steps.push_back(std::stoi(e.params.Find("bootstrap_step_nb")->ToText()));
    if (e.name == "SessionStart") ++sessionStarts;
  }
  // Comparing the whole vector checks the order too, and catches a repeated or missing step.
  EXPECT_EQ(steps, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(sessionStarts, 1);
}

TEST_F(GameRunTest, TheRemoteAdsTimeReachesTheStoreThroughTheStartUp) {
  struct Case {
    const char* server;
    float stored;
  };
  // Both servers offer 90 after 0.3 s, well inside the 2 s run. Only the successful fetch may
  // store it; after the failed one the store must hold the 60 of a first run.
  const Case cases[] = {
      {R"({"dependencies": "available", "fetch": "success", "latency_seconds": 0.3, "values": {"new_ads_time": "90"}})", 90},
      {R"({"dependencies": "available", "fetch": "error", "latency_seconds": 0.3, "values": {"new_ads_time": "90"}})", 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    // Without this the second case would start with the 90 stored by the first. It has to come
    // before Write, which puts the server file under the same root.
    fs::remove_all(root);
    const Result r = Run({"--seconds", "2", "--remote", Write("server.json", c.server).string()});
    ASSERT_EQ(r.code, 0) << r.err;
    engine::PrefStore store(root / "data" / engine::PrefStore::kFileName);
    EXPECT_EQ(*store.Find("AdsTime"), engine::PrefValue(c.stored));
  }
}

TEST_F(GameRunTest, ZAndRShowInTheSummary) {
  // Z twice takes the counter from 0 to 2, shown as LEVEL 3 because the text is one more than the
  // index; R must leave both as they are. The quit event ends the run, so no --seconds is given.
  const fs::path script = Write("keys.json", R"({"events": [{"at": 1, "key": "Z"}, {"at": 2, "key": "Z"},
                                                            {"at": 3, "key": "R"}, {"at": 4, "quit": true}]})");
  const Result r = Run({"--script", script.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  const nlohmann::json s = r.Summary();
  EXPECT_EQ(s["current_level"], 2);
  EXPECT_EQ(s["level_text"], "LEVEL 3");
  EXPECT_EQ(s["panel"], "none");
  // The session end carries the state of the level that was loaded at quit.
  bool inLevel = false;
  // The last SessionEnd decides, and a run without one leaves the flag false.
  for (const auto& e : Events()) {
    if (e.name == "SessionEnd") inLevel = e.params.Find("game_context")->ToText() == "in_level";
  }
  EXPECT_TRUE(inLevel);
}

TEST_F(GameRunTest, LevelStartsAtThatChildAndTheGameGoesOnFromThere) {
  const std::string content = SmallContent(3);
  // One Z from child 1 must give 2 for both the index and the counter. Had --level moved only the
  // index, the counter would go from 0 to 1.
  const fs::path script = Write("next.json", R"({"events": [{"at": 1, "key": "Z"}, {"at": 2, "quit": true}]})");
  const Result r = Run({"--content", content, "--level", "1", "--script", script.string()});
  ASSERT_EQ(r.code, 0) << r.err;
  const nlohmann::json s = r.Summary();
  EXPECT_EQ(s["level_index"], 2);
  EXPECT_EQ(s["current_level"], 2);

  // Beyond the last level, or not a level index at all: refused, naming the option and the count.
  for (const char* bad : {"3", "-1", "x"}) {
    fs::remove_all(root / "data");
    const Result refused = Run({"--content", content, "--level", bad, "--seconds", "1"});
    EXPECT_EQ(refused.code, 2) << bad;
    EXPECT_EQ(refused.out, "");
    EXPECT_NE(refused.err.find("--level"), std::string::npos) << refused.err;
  }
  const Result beyond = Run({"--content", content, "--level", "3", "--seconds", "1"});
  EXPECT_NE(beyond.err.find("3 level(s)"), std::string::npos) << beyond.err;
}

TEST_F(GameRunTest, TheSummarysHandlesAreScreenPointsThatAPointerDragsAndFrameCostIsMeasured) {
  // The level has filled by 4 s; handles react from then on.
  const Result still = Run({"--seconds", "4"});
  ASSERT_EQ(still.code, 0) << still.err;
  const nlohmann::json s = still.Summary();
  EXPECT_EQ(s["screen"], nlohmann::json::array({1080, 1920}));
  EXPECT_GT(s["frameMs"].get<double>(), 0);
  const nlohmann::json& handles = s["handles"];
  ASSERT_EQ(handles.size(), 3u) << s.dump();
  size_t top = 0;
  for (size_t i = 0; i < handles.size(); ++i) {
    EXPECT_GT(handles[i][0].get<double>(), 0) << s.dump();
    EXPECT_LT(handles[i][0].get<double>(), 1080) << s.dump();
    // The largest y is the top handle: screen y grows upwards here, which is also why the drag
    // subtracts 300 to go down.
    if (handles[i][1] > handles[top][1]) top = i;
  }
  // Pressed where the summary says and dragged, the top handle follows; the rest stay.
  const double x = handles[top][0], y = handles[top][1];
  const double toX = x - 200, toY = y - 300;
  std::string events = R"([{"at": 4.0, "pointer": "down", "screen": [)" + std::to_string(x) + "," + std::to_string(y) + "]}";
  // Ten moves, 0.05 s apart, end at 4.5 s; the fifth, at 4.25 s, is halfway, 100 left and 150
  // down. No release follows, so the handle is still held when the run ends at 5 s and has half a
  // second to catch up.
  for (int i = 1; i <= 10; ++i) {
    events += R"(, {"at": )" + std::to_string(4.0 + i * 0.05) + R"(, "pointer": "move", "screen": [)" +
              std::to_string(x + (toX - x) * i / 10) + "," + std::to_string(y + (toY - y) * i / 10) + "]}";
  }
  const fs::path script = Write("drag.json", R"({"events": )" + events + "]}");
  const Result dragged = Run({"--seconds", "5", "--script", script.string()});
  ASSERT_EQ(dragged.code, 0) << dragged.err;
  // A copy and not a reference into the result, because Summary() returns a temporary.
  const nlohmann::json after = dragged.Summary()["handles"];
  ASSERT_EQ(after.size(), handles.size());
  // The drag is about 361 pixels long (200 across, 300 down), so a handle that stayed put would be
  // far outside the 60 allowed.
  EXPECT_LT(std::hypot(after[top][0].get<double>() - toX, after[top][1].get<double>() - toY), 60) << after.dump();
  for (size_t i = 0; i < handles.size(); ++i) {
    if (i == top) continue;
    EXPECT_LT(std::hypot(after[i][0].get<double>() - handles[i][0].get<double>(),
                         after[i][1].get<double>() - handles[i][1].get<double>()), 5) << after.dump();
  }
}

TEST_F(GameRunTest, BadScreenAndAutoplayOptionsAreRefusedNamingTheOption) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // `says` is the option the message must name, which need not be the one given: --levels alone is
  // refused for want of --autoplay. Every case needs at least two arguments, since the trace below
  // reads args[1].
  const Case cases[] = {
      {{"--screen", "1080"}, "--screen"},       {{"--screen", "0x1920"}, "--screen"},
      {{"--screen", "1080x-5"}, "--screen"},    {{"--screen", "axb"}, "--screen"},
      {{"--levels", "2"}, "--autoplay"},        {{"--autoplay", "--levels", "0"}, "--levels"},
      {{"--autoplay", "--script", "x.json"}, "--script"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    const Result r = Run(c.args);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

TEST_F(GameRunTest, PacedRunWaitsOutEachFrameAndRunsTheSameFrames) {
  const std::string content = SmallContent(1);
  const Result unpaced = Run({"--content", content, "--frames", "30"});
  ASSERT_EQ(unpaced.code, 0) << unpaced.err;
  // The measured time includes the start-up, so the test can only check a lower bound: 29 waits of
  // 1/60 s, about 0.48 s.
  const auto start = std::chrono::steady_clock::now();
  const Result paced = Run({"--content", content, "--frames", "30", "--paced"});
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(paced.code, 0) << paced.err;
  nlohmann::json a = unpaced.Summary(), b = paced.Summary();
  // frameMs is measured time and differs from run to run. All the rest must match, even though the
  // paced run starts on the data folder the first one left.
  a.erase("frameMs"), b.erase("frameMs");
  EXPECT_EQ(a, b);
  EXPECT_EQ(b["frames"], 30);
  // Each of the 29 frames after the first waited for its 1/60 s (a sleep never ends early).
  EXPECT_GE(wall, 29.0 / 60.0);

  const Result bad = Run({"--content", content, "--paced=yes"});
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.err.find("--paced takes no value"), std::string::npos) << bad.err;
}

TEST_F(GameRunTest, AutoplayOfTheShippedGameWinsTheFirstFourLevelsOnAFreshDataFolder) {
  const Result r = Run({"--autoplay", "--levels", "4"});
  ASSERT_EQ(r.code, 0) << r.err;
  const nlohmann::json s = r.Summary();
  EXPECT_EQ(s["ended"], "autoplay");
  for (int i = 0; i < 4; ++i) {
    const std::string line = "level " + std::to_string(i + 1) + " (child " + std::to_string(i) + ", level-0" +
                             std::to_string(i) + ".json): won in ";
    EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
  }
  // Reading the store after the run shows that the progress was saved and not just reported. Four
  // wins at 50 coins each make 200, and a counter of 4 shows as LEVEL 5.
  engine::PrefStore store(root / "data" / engine::PrefStore::kFileName);
  EXPECT_EQ(*store.Find("CurrentLevel"), engine::PrefValue(int32_t{4}));
  EXPECT_EQ(*store.Find("GoldCount"), engine::PrefValue(int32_t{200}));
  EXPECT_EQ(s["coin_text"], "200");
  EXPECT_EQ(s["level_text"], "LEVEL 5");
}

TEST_F(GameRunTest, OnAWiderOrSmallerScreenTheLevelsAreFramedAndStillWon) {
  // The first size is wider in shape than the default (3:4 against 9:16); the second keeps the
  // default shape at half the size.
  for (const char* screen : {"1440x1920", "540x960"}) {
    SCOPED_TRACE(screen);
    // Otherwise the second size would go on from a counter of 2 and 100 coins, and the totals
    // below would not hold.
    fs::remove_all(root);
    const Result r = Run({"--autoplay", "--levels", "2", "--screen", screen});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.Summary()["current_level"], 2);
    EXPECT_EQ(r.Summary()["gold"], 100);
  }
}

TEST_F(GameRunTest, AutoplayWinsEachLevelClaimsItAndReportsOneLinePerLevel) {
  const std::string content = SmallContent(3);
  for (int i = 0; i < 3; ++i) Solution(i, kWin);
  // Four wins over three levels force a wrap: the fourth plays child 0 again, with the same
  // solution file, while the level number in its line keeps rising.
  const Result r = Run({"--content", content, "--autoplay", "--levels", "4"});
  ASSERT_EQ(r.code, 0) << r.err;
  const nlohmann::json s = r.Summary();
  EXPECT_EQ(s["ended"], "autoplay");
  EXPECT_EQ(s["current_level"], 4);
  EXPECT_EQ(s["gold"], 200);
  EXPECT_EQ(s["level_index"], 1);  // the fifth load, after four wins of three levels
  // Each string is searched for on its own, so a coins entry is not tied to a particular line; 150
  // is the total after the third win.
  for (const char* line : {"level 1 (child 0, level-00.json): won in 2.03 s of game time, coins 50",
                           "level 2 (child 1, level-01.json): won in", "coins 150",
                           "level 4 (child 0, level-00.json): won in", "coins 200"}) {
    EXPECT_NE(r.err.find(line), std::string::npos) << line << "\n" << r.err;
  }
  engine::PrefStore store(root / "data" / engine::PrefStore::kFileName);
  EXPECT_EQ(*store.Find("CurrentLevel"), engine::PrefValue(int32_t{4}));
  EXPECT_EQ(*store.Find("GoldCount"), engine::PrefValue(int32_t{200}));
}

TEST_F(GameRunTest, AutoplayEndsWithExitOneNamingTheLevelItCouldNotWin) {
  struct Case {
    const char* name;
    const char* level1;  // the solution of the second level; absent: none
    const char* says;
  };
  // Each case wins the first level and stops at the second in its own way: a losing touch, no
  // touch within 60 s, no solution file, and two kinds of event that a solution may not contain.
  const Case cases[] = {
      {"lost", kLose, "level 2 (child 1, level-01.json): lost after 0.5"},
      {"never wins", "[]", "level 2 (child 1, level-01.json): its solution did not win within 60.00 s"},
      {"no solution", nullptr, "level 2 (child 1, level-01.json): no solution at"},
      {"a key", R"([{"at": 0.5, "key": "Z"}])", "level-01.json: /events/0"},
      {"a button", R"([{"at": 0.5, "press": "Button_OnSuccessClaim"}])", "pointer downs, moves and ups only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Needed twice over: the data folder holds the previous case's progress, and SmallContent
    // cannot copy onto resources that already exist.
    fs::remove_all(root);
    const std::string content = SmallContent(2);
    Solution(0, kWin);
    // Null means that no file is written. It must not reach Solution, whose std::string parameter
    // cannot be built from a null pointer.
    if (c.level1) Solution(1, c.level1);
    const Result r = Run({"--content", content, "--autoplay"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("level 1 (child 0, level-00.json): won"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

// A front-end whose frames come from outside (the page) takes the run a frame at a time: it ends
// where the loop ends, with the same summary, and shows how it stands in between.
TEST_F(GameRunTest, ARunTakenAFrameAtATimeEndsAsTheLoopDoesAndShowsItselfRunningInBetween) {
  const std::string content = SmallContent(2);
  for (int i = 0; i < 2; ++i) Solution(i, kWin);
  const std::vector<std::string> args = {"--content", content, "--autoplay", "--levels", "3"};
  const Result looped = Run(args);
  ASSERT_EQ(looped.code, 0) << looped.err;

  // The looped run left its progress in the store, and the stepped run has to start equally fresh
  // for the summaries to match. The content folder stays.
  fs::remove_all(root / "data");
  std::vector<std::string> runArgs = args;
  // ParseRunOptions gets the options alone, so the `run` and --headless that Run puts in front are
  // left out here.
  runArgs.insert(runArgs.begin(), {"--data-dir", (root / "data").string()});
  std::ostringstream out, err;
  GameRun run(ParseRunOptions(runArgs), out, err);
  EXPECT_EQ(run.Summary(), nlohmann::json::object());  // nothing runs yet
  ASSERT_TRUE(run.Start()) << err.str();
  int64_t frames = 0;
  // The call that plays the last frame returns false, so `frames` does not count it. At 1/60 s a
  // frame, frame 100 falls about 1.67 s in, long before three levels are won.
  while (run.Frame()) {
    ++frames;
    if (frames == 100) {
      const nlohmann::json now = run.Summary();
      EXPECT_EQ(now["ended"], "running");
      EXPECT_EQ(now["frames"], 100);
      EXPECT_EQ(out.str(), "");  // the summary line is End's
    }
  }
  EXPECT_FALSE(run.Frame());  // ended stays ended
  EXPECT_EQ(run.Summary()["ended"], "autoplay");
  EXPECT_EQ(run.End(), 0);
  nlohmann::json stepped = nlohmann::json::parse(out.str());
  nlohmann::json expected = looped.Summary();
  EXPECT_EQ(stepped["frames"], frames + 1);  // the last frame ends the run
  for (nlohmann::json* s : {&stepped, &expected}) s->erase("frameMs");  // wall time differs
  EXPECT_EQ(stepped, expected);
  EXPECT_EQ(run.End(), 0);  // a second End does nothing more
  const std::string printed = out.str();
  // One line break in all: the first End printed the summary line and the second added nothing.
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
}

// Taken a frame at a time (the page), a run that fails says so in its summary, with the reason.
TEST_F(GameRunTest, ARunThatFailsShowsHowItEndedInItsSummary) {
  const std::string content = SmallContent(2);
  Solution(0, kWin);
  Solution(1, kLose);
  std::ostringstream out, err;
  GameRun run(ParseRunOptions({"--data-dir", (root / "data").string(), "--content", content, "--autoplay"}), out, err);
  ASSERT_TRUE(run.Start()) << err.str();
  // The body is empty because the condition does the work: each call plays a frame, until the lost
  // second level makes it return false.
  while (run.Frame()) {
  }
  // Taken before End. A failed run prints no summary on `out`, so a caller that steps the run
  // finds the reason here.
  const nlohmann::json s = run.Summary();
  EXPECT_EQ(s["ended"], "failed");
  EXPECT_NE(s.value("failure", "").find("level 2 (child 1, level-01.json): lost after"), std::string::npos) << s.dump();
  EXPECT_EQ(run.End(), 1);
}

TEST_F(GameRunTest, ARunThatCannotStartSaysWhyAndEndsWithItsCode) {
  std::ostringstream out, err;
  RunOptions options = ParseRunOptions({"--data-dir", (root / "data").string()});
  // Set after parsing, so that it is Start that meets the missing folder.
  options.contentDir = root / "no-such-folder";
  GameRun run(options, out, err);
  // Frame and End can still be called after a failed Start: Frame returns false at once, and End
  // hands back the exit code, 2 as for a refused option.
  EXPECT_FALSE(run.Start());
  EXPECT_FALSE(run.Frame());
  EXPECT_EQ(run.End(), 2);
  EXPECT_NE(err.str().find("--content: no folder at"), std::string::npos) << err.str();
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace app
