#include "app/tools/levels_tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "engine/core/paths.h"
#include "engine/store/store_test_support.h"

namespace app {
namespace {

struct Result {
  int code;
  std::string out, err;
};

Result RunTool(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = RunLevelsTool(args, out, err);
  return {code, out.str(), err.str()};
}

TEST(LevelsTool, EveryShippedLevelIsWonByItsSolution) {
  const Result r = RunTool({"--json"});
  ASSERT_EQ(r.code, 0) << r.err << r.out;
  const auto rows = nlohmann::json::parse(r.out);
  ASSERT_GE(rows.size(), 12u);
  int itemLevels = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[i];
    EXPECT_EQ(row["index"], static_cast<int>(i));
    EXPECT_TRUE(row["won"].get<bool>()) << row.dump();
    EXPECT_GT(row["seconds"].get<double>(), 1.25);  // no win before the fill ends
    EXPECT_LT(row["maxStretch"].get<double>(), 1.0) << row.dump();  // no rope came to tearing
    EXPECT_GT(row["liquid"].get<double>(), 0.1) << row.dump();
    EXPECT_GT(row["frameMs"].get<double>(), 0.0);
    const std::string items = row["items"];
    if (items.find("cannon") != std::string::npos || items.find("crashable") != std::string::npos ||
        items.find("trap door") != std::string::npos) {
      ++itemLevels;
    }
  }
  EXPECT_GE(itemLevels, 7);
}

// A copy of the shipped content in which one level's solution no longer wins.
struct BrokenContent {
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("ropebowl-levels-tool-" + std::to_string(::getpid()));
  BrokenContent() {
    std::filesystem::remove_all(root);
    std::filesystem::copy(engine::Paths::ContentDir(), root, std::filesystem::copy_options::recursive);
    std::ofstream(root / "solutions" / "level-04.json") << R"({"events": []})";
    std::ofstream(root / "solutions" / "level-05.json") << R"({"events": [{"at": 2, "key": "Z"}]})";
  }
  ~BrokenContent() { std::filesystem::remove_all(root); }
};

TEST(LevelsTool, ALevelItsSolutionNoLongerWinsIsMarkedAndTheCommandFails) {
  BrokenContent content;
  const Result json = RunTool({"--content", content.root.string(), "--level", "4", "--json"});
  EXPECT_EQ(json.code, 1);
  const auto rows = nlohmann::json::parse(json.out);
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

  const Result table = RunTool({"--content", content.root.string(), "--level", "4"});
  EXPECT_EQ(table.code, 1);
  EXPECT_NE(table.out.find("LOST"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("not won within 60 s"), std::string::npos) << table.out;
}

TEST(LevelsTool, BadOptionsAreRefusedWithTheirName) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--level", "x"}, "--level"},
      {{"--level"}, "--level"},
      {{"--level", "-1"}, "--level"},
      {{"--content"}, "--content"},
      {{"--content", "/no/such/folder"}, "no folder"},
      {{"--fast"}, "--fast"},
  };
  for (const Case& c : cases) {
    const Result r = RunTool(c.args);
    EXPECT_EQ(r.code, 2) << c.args[0];
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  const Result beyond = RunTool({"--level", "999"});
  EXPECT_EQ(beyond.code, 1);
  EXPECT_NE(beyond.err.find("999"), std::string::npos) << beyond.err;
}

// A process id that no process has now: a child's, once it has ended.
pid_t DeadPid() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

TEST(LevelsTool, ARunClearsTheScratchFoldersOfKilledRunsAndNothingElse) {
  store_test::TempDir temp;
  namespace fs = std::filesystem;
  const std::string prefix = "ropebowl-levels-";
  const fs::path stale = temp / (prefix + std::to_string(DeadPid()));
  const fs::path live = temp / (prefix + "1");  // the init process is always there
  const fs::path link = temp / (prefix + std::to_string(DeadPid()));
  const fs::path other = temp / (prefix + std::to_string(DeadPid()) + "-mine");
  for (const fs::path& dir : {stale, live, other, temp / "precious"}) {
    fs::create_directories(dir / "data");
    std::ofstream(dir / "data" / "prefs.sqlite3") << "x";
  }
  fs::create_directory_symlink(temp / "precious", link);

  const char* saved = std::getenv("TMPDIR");
  const std::string savedValue = saved ? saved : "";
  setenv("TMPDIR", temp.path().c_str(), 1);
  const Result r = RunTool({"--level", "999"});
  if (saved) {
    setenv("TMPDIR", savedValue.c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
  EXPECT_EQ(r.code, 1) << r.err;
  EXPECT_FALSE(fs::exists(stale));
  EXPECT_TRUE(fs::exists(live / "data" / "prefs.sqlite3"));
  EXPECT_TRUE(fs::exists(other / "data" / "prefs.sqlite3"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(fs::exists(temp / "precious" / "data" / "prefs.sqlite3"));
  // The run's own folder is gone too.
  EXPECT_FALSE(fs::exists(temp / (prefix + std::to_string(::getpid()))));
}

}  // namespace
}  // namespace app
