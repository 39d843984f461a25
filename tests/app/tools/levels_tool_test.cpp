/*
 * Runs the levels command inside the test process and checks what it gives back: an exit code, its
 * output and its error text. The shipped levels have to be won by their solutions, lost by their
 * `not-` scripts and laid out differently from each other. Two fixtures copy the content folder to
 * a temporary place and change level 4 or 5 there, so that failures can be provoked without
 * touching the real files. The remaining tests cover the rules for scripted fingers, bad options,
 * and the clearing of scratch folders, which depends on process ids and on TMPDIR.
 */
#include "app/tools/levels_tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <cstdlib>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "app/runner/options.h"
#include "engine/core/paths.h"
#include "game/flow/level_controller.h"
#include "engine/store/store_test_support.h"
#include "game/flow/level_manager.h"

namespace app {
namespace {

struct Result {
  int code;
  std::string out, err;
};

// Collects both streams as strings. The command runs in this process, so the scratch folder it
// makes carries the test's own process id; the last test relies on that.
Result RunTool(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = RunLevelsTool(args, out, err);
  return {code, out.str(), err.str()};
}

TEST(LevelsTool, EveryShippedLevelIsWonByItsSolutionAndLostByItsNotScripts) {
  const Result r = RunTool({"--json"});
  // Code 0 needs every level won and none too easy, since either failure gives 1. The streams are
  // printed because the row checks below are not reached when this stops the test.
  ASSERT_EQ(r.code, 0) << r.err << r.out;
  const auto rows = nlohmann::json::parse(r.out);
  ASSERT_GE(rows.size(), 24u);
  int itemLevels = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    SCOPED_TRACE(row["name"].get<std::string>());
    // Rows come in level order, counted from 0.
    EXPECT_EQ(row["index"], static_cast<int>(i));
    EXPECT_TRUE(row["won"].get<bool>()) << row.dump();
    EXPECT_GT(row["seconds"].get<double>(), 1.25);  // no win before the fill ends
    EXPECT_LT(row["maxStretch"].get<double>(), 1.0) << row.dump();  // no rope came to tearing
    EXPECT_GT(row["liquid"].get<double>(), 0.1) << row.dump();
    EXPECT_GT(row["frameMs"].get<double>(), 0.0);
    EXPECT_GE(row["grabs"].get<int>(), 1);
    EXPECT_FALSE(row["too_easy"].get<bool>()) << row.dump();
    // A set, so the size check below counts different names and a repeated one does not help.
    std::set<std::string> names;
    for (const auto& n : row["not_scripts"]) {
      EXPECT_EQ(n["result"], "lost") << n.dump();
      names.insert(n["name"].get<std::string>());
    }
    // From the third level on: the two scripts that never look at the level, and one of its own.
    if (i >= 2) {
      EXPECT_TRUE(names.count("not-straight-to-finish") && names.count("not-carry-rig")) << row.dump();
      EXPECT_GE(names.size(), 3u) << row.dump();
    }
    const std::string items = row["items"];
    // A level with several of these items still counts once.
    if (items.find("cannon") != std::string::npos || items.find("crashable") != std::string::npos ||
        items.find("trap door") != std::string::npos) {
      ++itemLevels;
    }
  }
  EXPECT_GE(itemLevels, 14);
}

// Where each level starts the glass and puts the finish zone: no two levels share both, and the
// zones spread over the screen (both sides, low and high).
TEST(LevelsTool, EveryShippedLevelHasALayoutOfItsOwn) {
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("ropebowl-levels-layout-" + std::to_string(::getpid()));
  // The play has to exist before the manager is looked up, and it stays in scope while the level
  // controllers are read.
  LevelPlay probe(0, data);
  const game::LevelManager* manager = game::LevelManager::Instance;
  ASSERT_NE(manager, nullptr);
  // Positions are compared as exact floats, so only identical ones collide. `insert` gives false
  // in `second` when the same pair of start and finish is already there.
  std::set<std::pair<std::pair<float, float>, std::pair<float, float>>> layouts;
  std::set<std::pair<float, float>> finishes;
  // All four start at 0, so they show how far the zones reach to each side of the origin, which is
  // enough for limits that lie on both sides of it.
  float left = 0, right = 0, low = 0, high = 0;
  for (const game::LevelController* level : manager->levelControllers) {
    const engine::Vec3 f = level->finishHolderPos, g = level->charPosition;
    EXPECT_TRUE(layouts.insert({{g.x, g.y}, {f.x, f.y}}).second) << level->GetNode().Name();
    finishes.insert({f.x, f.y});
    left = std::min(left, f.x);
    right = std::max(right, f.x);
    low = std::min(low, f.y);
    high = std::max(high, f.y);
  }
  // Levels may share a finish zone as long as their glass starts elsewhere, so this asks for 20
  // different ones and not one for each level.
  EXPECT_GE(finishes.size(), 20u);
  EXPECT_LT(left, -2.5f);
  EXPECT_GT(right, 2.5f);
  // The lowest ring stays whole above the hint banner, which covers the screen below y = -4.9: a
  // ring (of radius 1.05) centred lower than about -3.85 runs under it.
  EXPECT_LT(low, -3.5f);
  EXPECT_GT(high, 4.0f);
}

// A copy of the shipped content in which one level's solution no longer wins.
struct BrokenContent {
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("ropebowl-levels-tool-" + std::to_string(::getpid()));
  // The folder is removed first because copying onto existing files is an error with these
  // options, and a run that was killed may have left one under the same process id.
  BrokenContent() {
    std::filesystem::remove_all(root);
    std::filesystem::copy(engine::Paths::ContentDir(), root, std::filesystem::copy_options::recursive);
    // With no events nobody touches the level, so it runs into its time limit. The temporary
    // stream closes at the end of the statement, so the file is complete before the command reads
    // it.
    std::ofstream(root / "solutions" / "level-04.json") << R"({"events": []})";
    // A key press can be parsed but is not something a finger does, so this level fails on the
    // rules and not on time.
    std::ofstream(root / "solutions" / "level-05.json") << R"({"events": [{"at": 2, "key": "Z"}]})";
  }
  // Runs also when an ASSERT leaves the test early, so the copy does not stay behind.
  ~BrokenContent() { std::filesystem::remove_all(root); }
};

TEST(LevelsTool, ALevelItsSolutionNoLongerWinsIsMarkedAndTheCommandFails) {
  BrokenContent content;
  const Result json = RunTool({"--content", content.root.string(), "--level", "4", "--json"});
  EXPECT_EQ(json.code, 1);
  const auto rows = nlohmann::json::parse(json.out);
  // `--level` limits the output to one row, and that row keeps the level's own index, 4, not its
  // place in the output.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["index"], 4);
  EXPECT_FALSE(rows[0]["won"].get<bool>());
  EXPECT_EQ(rows[0]["reason"], "not won within 60 s");
  EXPECT_NE(json.err.find("level 4"), std::string::npos) << json.err;

  // A solution that does not play as a player does is that level's loss, with the reason.
  const Result bad = RunTool({"--content", content.root.string(), "--level", "5", "--json"});
  EXPECT_EQ(bad.code, 1);
  const auto badRows = nlohmann::json::parse(bad.out);
  ASSERT_EQ(badRows.size(), 1u);
  EXPECT_FALSE(badRows[0]["won"].get<bool>());
  EXPECT_NE(badRows[0]["reason"].get<std::string>().find("pointer downs, moves and ups only"), std::string::npos)
      << badRows[0].dump();

  // The same failure without `--json`: the readable table has to carry the mark and the reason as
  // well.
  const Result table = RunTool({"--content", content.root.string(), "--level", "4"});
  EXPECT_EQ(table.code, 1);
  EXPECT_NE(table.out.find("LOST"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("not won within 60 s"), std::string::npos) << table.out;
}

// The shipped content with two more `not-` scripts for level 4: its own solution under another
// name, which wins, and a script that does nothing.
struct ContentWithNotScripts {
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("ropebowl-levels-not-" + std::to_string(::getpid()));
  ContentWithNotScripts() {
    std::filesystem::remove_all(root);
    std::filesystem::copy(engine::Paths::ContentDir(), root, std::filesystem::copy_options::recursive);
    // The part between the level's name and `.json` becomes the script's name in the output, here
    // `not-zz-copy`.
    std::filesystem::copy_file(root / "solutions" / "level-04.json", root / "solutions" / "level-04.not-zz-copy.json");
    std::ofstream(root / "solutions" / "level-04.not-zz-idle.json") << R"({"events": []})";
  }
  ~ContentWithNotScripts() { std::filesystem::remove_all(root); }
};

TEST(LevelsTool, ANotScriptThatWinsMarksTheLevelTooEasyWithItsName) {
  ContentWithNotScripts content;
  const Result json = RunTool({"--content", content.root.string(), "--level", "4", "--json"});
  EXPECT_EQ(json.code, 1);
  const auto rows = nlohmann::json::parse(json.out);
  ASSERT_EQ(rows.size(), 1u);
  const auto& row = rows[0];
  // The solution still wins. The exit code is 1 only because a script that should lose wins too.
  EXPECT_TRUE(row["won"].get<bool>()) << row.dump();
  EXPECT_TRUE(row["too_easy"].get<bool>());
  // Keyed by name because the level's own `not-` scripts are in the list too, and their order
  // should not matter.
  std::map<std::string, nlohmann::json> nots;
  for (const auto& n : row["not_scripts"]) nots[n["name"].get<std::string>()] = n;
  ASSERT_TRUE(nots.count("not-zz-copy") && nots.count("not-zz-idle")) << row.dump();
  EXPECT_EQ(nots["not-zz-copy"]["result"], "won");
  EXPECT_EQ(nots["not-zz-idle"]["result"], "lost");
  // A `not-` script is cut off earlier than a solution: 6.0 s here, against the 60 s in the test
  // above.
  EXPECT_EQ(nots["not-zz-idle"]["reason"], "not won within 6.0 s");
  EXPECT_NE(json.err.find("TOO EASY: not-zz-copy"), std::string::npos) << json.err;

  // The grabs are the solution's pointer downs.
  int downs = 0;
  std::ifstream in(content.root / "solutions" / "level-04.json");
  const nlohmann::json solution = nlohmann::json::parse(in);
  // The default "" lets events without a `pointer` field count as 0.
  for (const auto& e : solution["events"]) downs += e.value("pointer", "") == "down" ? 1 : 0;
  EXPECT_EQ(row["grabs"], downs);

  const Result table = RunTool({"--content", content.root.string(), "--level", "4", "--jobs", "1"});
  EXPECT_EQ(table.code, 1);
  EXPECT_NE(table.out.find("TOO EASY"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("not-zz-copy wins"), std::string::npos) << table.out;
}

TEST(LevelsTool, ScriptsAgainstTheFingerRulesAreRefusedNamingTheEvent) {
  struct Case {
    const char* events;
    const char* says;  // nullptr: keeps the rules
  };
  // The first script moves 1 unit in 0.1 s, lifts, and comes down again about 3.6 units away,
  // which is allowed because no finger was on the glass in between. The others each break one
  // rule. In the one where the finger goes up at the same moment it came down but 0.1 units away,
  // 10 pixels are covered in no time, and that counts as too fast.
  const Case cases[] = {
      {R"([{"at": 1, "pointer": "down", "world": [0, 0]}, {"at": 1.1, "pointer": "move", "world": [1, 0]},
           {"at": 1.2, "pointer": "up"}, {"at": 1.3, "pointer": "down", "world": [3, 3]}, {"at": 1.4, "pointer": "up"}])",
       nullptr},
      {R"([{"at": 1, "key": "Z"}])", "pointer downs, moves and ups only"},
      {R"([{"frame": 60, "pointer": "down", "world": [0, 0]}])", "\"at\""},
      {R"([{"at": 1, "pointer": "down", "world": [0, 0]}, {"at": 1.1, "pointer": "down", "world": [0, 0]}])",
       "second finger"},
      {R"([{"at": 1, "pointer": "move", "world": [0, 0]}])", "no finger is down"},
      {R"([{"at": 1, "pointer": "down", "world": [0, 0]}, {"at": 1.01, "pointer": "move", "world": [1, 0]}])",
       "faster than a finger"},
      {R"([{"at": 1, "pointer": "down", "world": [0, 0]}, {"at": 1, "pointer": "up", "world": [0.1, 0]}])",
       "faster than a finger"},
      {R"([{"at": 2, "pointer": "down", "world": [0, 0]}, {"at": 1, "pointer": "up"}])", "before"},
  };
  // 100 pixels a world unit: a unit in 0.1 s is 1,000 px/s, in 0.01 s 10,000 px/s.
  auto toScreen = [](engine::Vec3 p) { return engine::Vec2{p.x * 100, p.y * 100}; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.events);
    // Parsing stands outside the `try`, so each script has to parse, even those with a key or a
    // frame number; the refusal must come from the rule check. The name given here has to turn up
    // in the error.
    const InputScript script = ParseInputScript(nlohmann::json::parse(std::string(R"({"events": )") + c.events + "}"), "t.json");
    if (!c.says) {
      EXPECT_NO_THROW(CheckFingerRules(script, toScreen));
      continue;
    }
    try {
      CheckFingerRules(script, toScreen);
      // Reached only when nothing was thrown. An exception of another type is not caught here and
      // fails the test.
      ADD_FAILURE() << "accepted";
    } catch (const UsageError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("t.json"), std::string::npos) << e.what();
    }
  }
}

TEST(LevelsTool, BadOptionsAreRefusedWithTheirName) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  // Covers a value that is no number, a missing value, values out of range, a folder that does not
  // exist and an unknown option.
  const Case cases[] = {
      {{"--level", "x"}, "--level"},
      {{"--level"}, "--level"},
      {{"--level", "-1"}, "--level"},
      {{"--content"}, "--content"},
      {{"--content", "/no/such/folder"}, "no folder"},
      {{"--fast"}, "--fast"},
      {{"--jobs", "0"}, "--jobs"},
  };
  for (const Case& c : cases) {
    const Result r = RunTool(c.args);
    EXPECT_EQ(r.code, 2) << c.args[0];
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // 999 is a well-formed number, so the options are accepted and the run itself fails: code 1, not
  // the 2 of a bad option.
  const Result beyond = RunTool({"--level", "999"});
  EXPECT_EQ(beyond.code, 1);
  EXPECT_NE(beyond.err.find("999"), std::string::npos) << beyond.err;
}

// A process id that no process has now: a child's, once it has ended.
pid_t DeadPid() {
  const pid_t pid = fork();
  // `_exit` ends the child at once, without running the other tests or flushing output buffers
  // copied from the parent.
  if (pid == 0) _exit(0);
  // Until it is waited for, an ended child still holds its process id and would look alive.
  waitpid(pid, nullptr, 0);
  return pid;
}

TEST(LevelsTool, ARunClearsTheScratchFoldersOfKilledRunsAndNothingElse) {
  store_test::TempDir temp;
  namespace fs = std::filesystem;
  const std::string prefix = "ropebowl-levels-";
  const fs::path stale = temp / (prefix + std::to_string(DeadPid()));
  const fs::path live = temp / (prefix + "1");  // the init process is always there
  // Named like a leftover folder but really a link to `precious`. Neither the link nor what it
  // points to may be removed.
  const fs::path link = temp / (prefix + std::to_string(DeadPid()));
  // The text after the prefix is not purely a number, so this is not a scratch folder of the
  // command.
  const fs::path other = temp / (prefix + std::to_string(DeadPid()) + "-mine");
  for (const fs::path& dir : {stale, live, other, temp / "precious"}) {
    fs::create_directories(dir / "data");
    std::ofstream(dir / "data" / "prefs.sqlite3") << "x";
  }
  fs::create_directory_symlink(temp / "precious", link);

  // The value is copied to a string because `setenv` may invalidate the pointer that `getenv`
  // returned.
  const char* saved = std::getenv("TMPDIR");
  const std::string savedValue = saved ? saved : "";
  // `temp_directory_path` follows TMPDIR, so the command looks for leftovers in the test's folder
  // and not in the real one.
  setenv("TMPDIR", temp.path().c_str(), 1);
  // A level that does not exist keeps the run short; the clearing has to happen all the same.
  const Result r = RunTool({"--level", "999"});
  // The environment belongs to the whole process, so later tests need it back, and a variable that
  // was not set must be unset again, not left empty.
  if (saved) {
    setenv("TMPDIR", savedValue.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(live / "data" / "prefs.sqlite3"));
  EXPECT_TRUE(fs::exists(other / "data" / "prefs.sqlite3"));
  // `exists` would follow the link, so this asks about the link itself.
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::exists(temp / "precious" / "data" / "prefs.sqlite3"));
  // The run's own folder is gone too.
  EXPECT_FALSE(fs::exists(temp / (prefix + std::to_string(::getpid()))));
}

}  // namespace
}  // namespace app
