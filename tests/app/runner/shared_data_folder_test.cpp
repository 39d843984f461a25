// Several runs of the real command started at once on one new data folder: each waits its turn
// for the store's lock and ends normally, the folder holds one good store afterwards, and the
// analytics of every run arrive once each: one "SessionStart" and one "SessionEnd" per session id.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "engine/store/store_test_support.h"
#include "platform/analytics/analytics_outbox.h"

namespace app {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Starts `runs` runs of one second at once on `data` and checks that each ends normally without an
// error. `dir` takes their error output.
void RunAtOnce(int runs, const store_test::TempDir& dir, const fs::path& data) {
  std::vector<pid_t> children;
  for (int i = 0; i < runs; ++i) {
    const std::string err = (dir / ("err" + std::to_string(i))).string();
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<std::string> args = {ROPEBOWL_BINARY, "run", "--headless", "--seconds", "1", "--data-dir", data.string()};
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, ROPEBOWL_BINARY, &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    ASSERT_EQ(rc, 0) << "cannot start " << ROPEBOWL_BINARY;
    children.push_back(pid);
  }
  for (int i = 0; i < runs; ++i) {
    int status = 0;
    waitpid(children[static_cast<size_t>(i)], &status, 0);
    const std::string err = ReadAll(dir / ("err" + std::to_string(i)));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << i << " ended with status " << status << ":\n"
                                                                << err;
    EXPECT_EQ(err.find("[error]"), std::string::npos) << "run " << i << ":\n" << err;
  }
}

TEST(SharedDataFolder, RunsStartedAtOnceAllEndNormallyLeaveOneGoodStoreAndEveryEventOnce) {
  struct Case {
    int runs;
    int rounds;
  };
  for (const Case c : {Case{8, 3}, Case{2, 8}}) {
    for (int round = 0; round < c.rounds; ++round) {
      SCOPED_TRACE(std::to_string(c.runs) + " runs at once, round " + std::to_string(round));
      store_test::TempDir dir;
      const fs::path data = dir / "data";
      RunAtOnce(c.runs, dir, data);

      for (const auto& entry : fs::directory_iterator(data)) {
        EXPECT_EQ(entry.path().filename().string().find("unreadable"), std::string::npos)
            << "a store was taken for broken and moved aside: " << entry.path();
      }
      store_test::RawDb raw(data / "prefs.sqlite3");
      EXPECT_EQ(raw.Row("CurrentLevel"), "int|integer|0");
      EXPECT_EQ(raw.Text("PRAGMA quick_check"), "ok");

      // Judged by session id: each run draws its own.
      std::map<std::string, std::map<std::string, int>> sessions;  // event name -> session id -> count
      for (const auto& e : platform::ReadDeliveredEvents(data / platform::AnalyticsOutbox::kEventsFileName)) {
        if (e.name != "SessionStart" && e.name != "SessionEnd") continue;
        const platform::EventValue* id = e.params.Find("session_id");
        ASSERT_NE(id, nullptr) << e.name << " without a session id";
        ++sessions[e.name][id->AsText()];
      }
      for (const char* name : {"SessionStart", "SessionEnd"}) {
        int doubled = 0;
        for (const auto& [id, count] : sessions[name]) doubled += count > 1 ? 1 : 0;
        EXPECT_EQ(doubled, 0) << "sessions whose " << name << " arrived more than once";
        EXPECT_EQ(static_cast<int>(sessions[name].size()), c.runs) << "sessions whose " << name << " never arrived";
      }
    }
  }
}

}  // namespace
}  // namespace app
