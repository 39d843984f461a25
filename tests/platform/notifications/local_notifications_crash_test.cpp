// The schedule rewritten over and over by a process killed with SIGKILL at random moments: the
// file left behind is always one whole schedule, the one before a rewrite or the one after it. The
// writer is this test program itself, started again with environment variables that make it a
// writer and nothing else.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/store/store_test_support.h"
#include "platform/notifications/local_notifications.h"
#include "support/child_process.h"

namespace platform {
namespace {

constexpr const char* kChildDirVar = "ROPEBOWL_NOTI_CRASH_DIR";
constexpr const char* kChildFdVar = "ROPEBOWL_NOTI_CRASH_FD";

// Schedule number `round`: a size that changes from round to round (so that a torn write would
// show), every entry marked with the round.
std::vector<LocalNotification> Schedule(int round) {
  std::vector<LocalNotification> list;
  const int count = 1 + (round * 37) % 300;
  for (int i = 0; i < count; ++i) {
    LocalNotification n;
    n.title = "round " + std::to_string(round);
    n.text = std::string(static_cast<size_t>(i % 50), 'x') + "🚨";
    n.delayHours = i;
    n.fireAt = engine::DateTime::FromParts(2030, 1, 1, 0, 0, 0) + engine::TimeSpan::FromHours(i);
    n.smallIcon = "icon_0";
    n.largeIcon = "icon_1";
    list.push_back(std::move(n));
  }
  return list;
}

[[noreturn]] void RunWriter(const char* dir, int fd) {
  engine::Log::SetStderrLevel(engine::LogLevel::Error);
  const std::filesystem::path file = std::filesystem::path(dir) / kNotificationsFileName;
  for (int round = 1;; ++round) {
    WriteNotificationsFile(file, Schedule(round));
    if (write(fd, &round, sizeof round) != sizeof round) std::_Exit(3);
  }
}

[[maybe_unused]] const bool kIsWriter = [] {
  const char* dir = std::getenv(kChildDirVar);
  const char* fd = std::getenv(kChildFdVar);
  if (dir && fd) RunWriter(dir, std::atoi(fd));
  return false;
}();

TEST(LocalNotificationsCrash, AKilledRewriteLeavesTheOldFileOrTheNewOneWhole) {
  store_test::TempDir dir;
  const std::filesystem::path file = dir / kNotificationsFileName;
  std::mt19937 random(99);
  for (int kill = 0; kill < 16; ++kill) {
    test_support::ChildProcess writer({std::string(kChildDirVar) + "=" + dir.path().string()}, kChildFdVar);
    ASSERT_TRUE(writer.Started());
    int last = 0;
    const int before = 1 + static_cast<int>(random() % 20);
    for (int seen = 0; seen < before; ++seen) ASSERT_TRUE(writer.Read(last)) << "writer died";
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
    ASSERT_TRUE(writer.Kill()) << "the writer stopped by itself";
    for (int r = 0; writer.Read(r);) last = r;

    // The file is the last reported round, or the one after it that was under way.
    const std::vector<LocalNotification> found = ReadNotificationsFile(file);
    ASSERT_FALSE(found.empty());
    const int round = std::atoi(found.front().title.c_str() + 6);
    EXPECT_TRUE(round == last || round == last + 1) << "round " << round << " after " << last;
    EXPECT_EQ(found, Schedule(round));
  }
}

}  // namespace
}  // namespace platform
