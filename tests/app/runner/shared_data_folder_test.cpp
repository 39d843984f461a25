// Several runs of the real command started at once on one new data folder: each waits its turn
// for the store's lock and ends normally, and the folder holds one good store afterwards.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/store/store_test_support.h"

namespace app {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(SharedDataFolder, EightRunsStartedAtOnceAllEndNormallyAndLeaveOneGoodStore) {
  constexpr int kRuns = 8;
  for (int round = 0; round < 3; ++round) {
    store_test::TempDir dir;
    const fs::path data = dir / "data";
    std::vector<pid_t> children;
    for (int i = 0; i < kRuns; ++i) {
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
    for (int i = 0; i < kRuns; ++i) {
      int status = 0;
      waitpid(children[static_cast<size_t>(i)], &status, 0);
      const std::string err = ReadAll(dir / ("err" + std::to_string(i)));
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
          << "round " << round << ", run " << i << " ended with status " << status << ":\n" << err;
      EXPECT_EQ(err.find("[error]"), std::string::npos) << "round " << round << ", run " << i << ":\n" << err;
    }
    for (const auto& entry : fs::directory_iterator(data)) {
      EXPECT_EQ(entry.path().filename().string().find("unreadable"), std::string::npos)
          << "a store was taken for broken and moved aside: " << entry.path();
    }
    store_test::RawDb raw(data / "prefs.sqlite3");
    EXPECT_EQ(raw.Row("CurrentLevel"), "int|integer|0");
    EXPECT_EQ(raw.Text("PRAGMA quick_check"), "ok");
  }
}

}  // namespace
}  // namespace app
