// Runs at once on one data folder post to one schedule, as the apps of a phone post to its one
// scheduler: several copies of this test program, each a run that starts (reading the schedule)
// and posts its reminders, round after round. No run reads a torn file, no rewrite fails, and no
// run's reminders are lost to another's rewrite.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/store/store_test_support.h"
#include "platform/notifications/local_notifications.h"
#include "platform/stand_ins_test_support.h"
#include "support/child_process.h"

namespace platform {
namespace {

constexpr const char* kDirVar = "ROPEBOWL_NOTI_SHARED_DIR";
constexpr const char* kRunVar = "ROPEBOWL_NOTI_SHARED_RUN";
constexpr const char* kFdVar = "ROPEBOWL_NOTI_SHARED_FD";
constexpr int kRuns = 6;
constexpr int kRounds = 10;
constexpr int kPosts = 8;

std::string Title(int run, int round, int post) {
  return "run " + std::to_string(run) + " round " + std::to_string(round) + " post " + std::to_string(post);
}

// One run after another, in one process: each starts from the file, then posts. Reports, once at
// the end, how many errors the log had (a file set aside, a rewrite that failed).
[[noreturn]] void RunPoster(const char* dir, int run, int fd) {
  engine::Log::SetStderrLevel(engine::LogLevel::Error);
  const auto capture = std::make_unique<engine::LogCapture>();
  engine::Paths::SetDataDir(dir);
  engine::Clock::Fix(engine::DateTime::FromParts(2026, 12, 23, 10, 25, 0));
  for (int round = 0; round < kRounds; ++round) {
    ResetLocalNotifications();
    (void)platform_test::ThisRun().notifications->Scheduled();
    for (int post = 0; post < kPosts; ++post) {
      platform_test::ThisRun().notifications->Post(Title(run, round, post), "m", engine::TimeSpan::FromHours(1 + post), "icon_0",
                                      "icon_1", "");
    }
  }
  int errors = 0;
  for (const auto& line : capture->Lines()) errors += line.level >= engine::LogLevel::Error ? 1 : 0;
  if (write(fd, &errors, sizeof errors) != sizeof errors) std::_Exit(3);
  std::_Exit(0);
}

[[maybe_unused]] const bool kIsPoster = [] {
  const char* dir = std::getenv(kDirVar);
  const char* run = std::getenv(kRunVar);
  const char* fd = std::getenv(kFdVar);
  if (dir && run && fd) RunPoster(dir, std::atoi(run), std::atoi(fd));
  return false;
}();

TEST(LocalNotificationsShared, RunsAtOncePostToOneScheduleAndLoseNothing) {
  store_test::TempDir dir;
  std::vector<std::unique_ptr<test_support::ChildProcess>> runs;
  for (int run = 0; run < kRuns; ++run) {
    runs.push_back(std::make_unique<test_support::ChildProcess>(
        std::vector<std::string>{std::string(kDirVar) + "=" + dir.path().string(),
                                 std::string(kRunVar) + "=" + std::to_string(run)},
        kFdVar));
    ASSERT_TRUE(runs.back()->Started());
  }
  for (int run = 0; run < kRuns; ++run) {
    int errors = -1;
    ASSERT_TRUE(runs[static_cast<size_t>(run)]->Read(errors)) << "run " << run << " died";
    EXPECT_EQ(errors, 0) << "run " << run << " logged errors (a torn file read, a failed rewrite)";
  }

  std::set<std::string> titles;
  for (const LocalNotification& n : ReadNotificationsFile(dir / kNotificationsFileName)) titles.insert(n.title);
  EXPECT_EQ(titles.size(), size_t{kRuns} * kRounds * kPosts) << "posts were lost to another run's rewrite";
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == kNotificationsFileName || name == std::string(kNotificationsFileName) + ".lock") << name;
  }
}

}  // namespace
}  // namespace platform
