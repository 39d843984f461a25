// Event analytics killed with SIGKILL at random moments, between logging events and delivering
// them: every event whose logging returned reaches `events.jsonl` exactly once, by the killed run
// or by a later one, and no line is ever broken. The logging process is this test program itself,
// started again with an environment variable that makes it a logger and nothing else.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/runtime.h"
#include "engine/store/store_test_support.h"
#include "platform/analytics/analytics_outbox.h"
#include "platform/analytics/analytics_services.h"
#include "platform/stand_ins_test_support.h"
#include "support/child_process.h"

namespace platform {
namespace {

constexpr const char* kChildDirVar = "ROPEBOWL_OUTBOX_CRASH_DIR";
constexpr const char* kChildFdVar = "ROPEBOWL_OUTBOX_CRASH_FD";
constexpr const char* kChildFirstVar = "ROPEBOWL_OUTBOX_CRASH_FIRST";

// The logger: one event a frame, as the game would log them, each reported on the pipe once
// `LogEvent` returned; deliveries happen in the frames' service phase. Runs until killed. A frame
// takes at least a millisecond (still sixteen times a game's pace): unpaced, four loggers on one
// folder log tens of thousands of events a second, which fills the outbox to its cap (10,000)
// whenever deliveries fall behind on a loaded machine, and the cap rightly drops the oldest.
[[noreturn]] void RunLogger(const char* dir, int fd, int first) {
  engine::Log::SetStderrLevel(engine::LogLevel::Error);
  engine::Paths::SetDataDir(dir);
  engine::Runtime runtime;
  IEventAnalytics& analytics = *platform_test::ThisRun().eventAnalytics;
  analytics.Init("crash-test-key");
  for (int seq = first;; ++seq) {
    analytics.LogEvent("e", {{"seq", seq}});
    if (write(fd, &seq, sizeof seq) != sizeof seq) std::_Exit(3);
    runtime.StepFrame(1.0f / 60);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

[[maybe_unused]] const bool kIsLogger = [] {
  const char* dir = std::getenv(kChildDirVar);
  const char* fd = std::getenv(kChildFdVar);
  const char* first = std::getenv(kChildFirstVar);
  if (dir && fd && first) RunLogger(dir, std::atoi(fd), std::atoi(first));
  return false;
}();

TEST(AnalyticsOutboxCrash, KilledRunsLoseAndRepeatNoEvent) {
  store_test::TempDir dir;
  std::mt19937 random(4242);
  std::vector<int> reported;
  int first = 0;

  for (int kill = 0; kill < 12; ++kill) {
    test_support::ChildProcess logger(
        {std::string(kChildDirVar) + "=" + dir.path().string(), std::string(kChildFirstVar) + "=" + std::to_string(first)},
        kChildFdVar);
    ASSERT_TRUE(logger.Started());

    // Let it log a varying number of events (so that kills fall at every point of a batch), then
    // kill it at a random moment.
    const int before = 5 + static_cast<int>(random() % 70);
    for (int seen = 0; seen < before; ++seen) {
      int seq = 0;
      ASSERT_TRUE(logger.Read(seq)) << "logger died";
      reported.push_back(seq);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 3000));
    ASSERT_TRUE(logger.Kill()) << "the logger stopped by itself";
    for (int seq = 0; logger.Read(seq);) reported.push_back(seq);
    // The next run numbers on past anything the killed one may have logged unreported.
    first = reported.back() + 1000;
  }

  // The run after the last kill.
  AnalyticsOutbox next(dir.path());
  next.DeliverAll();

  std::map<int, int> seen;
  for (const DeliveredEvent& e : ReadDeliveredEvents(dir / AnalyticsOutbox::kEventsFileName)) {
    ++seen[e.params.Find("seq")->AsInt()];
  }
  for (const auto& [seq, count] : seen) EXPECT_EQ(count, 1) << "event " << seq << " delivered " << count << " times";
  for (int seq : reported) EXPECT_EQ(seen.count(seq), 1u) << "event " << seq << " was logged and lost";
  // At most the one event in flight at each kill was logged without being reported.
  EXPECT_LE(seen.size(), reported.size() + 12);
}

// Several runs on one data folder at once (two windows of the game), each logging and delivering,
// then killed at random moments: every event reaches `events.jsonl` exactly once. A run must never
// take another live run's delivery for a dead one, nor send the rows another run is sending.
TEST(AnalyticsOutboxCrash, RunsAtOnceOnOneFolderLoseAndRepeatNoEvent) {
  constexpr int kRuns = 4;
  store_test::TempDir dir;
  std::mt19937 random(977);
  std::vector<int> reported;
  std::vector<int> firsts(kRuns);
  for (int run = 0; run < kRuns; ++run) firsts[static_cast<size_t>(run)] = run * 1'000'000;

  for (int round = 0; round < 3; ++round) {
    std::vector<std::unique_ptr<test_support::ChildProcess>> loggers;
    for (int run = 0; run < kRuns; ++run) {
      loggers.push_back(std::make_unique<test_support::ChildProcess>(
          std::vector<std::string>{std::string(kChildDirVar) + "=" + dir.path().string(),
                                   std::string(kChildFirstVar) + "=" + std::to_string(firsts[static_cast<size_t>(run)])},
          kChildFdVar));
      ASSERT_TRUE(loggers.back()->Started());
    }
    // Each logs a few batches' worth while the others do the same.
    std::vector<int> last = firsts;
    for (size_t run = 0; run < loggers.size(); ++run) {
      const int count = 100 + static_cast<int>(random() % 100);
      for (int seen = 0; seen < count; ++seen) {
        ASSERT_TRUE(loggers[run]->Read(last[run])) << "logger died";
        reported.push_back(last[run]);
      }
    }
    for (size_t run = 0; run < loggers.size(); ++run) {
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
      ASSERT_TRUE(loggers[run]->Kill()) << "the logger stopped by itself";
      while (loggers[run]->Read(last[run])) reported.push_back(last[run]);
      // The next round numbers on past anything the killed one may have logged unreported.
      firsts[run] = last[run] + 1000;
    }
  }

  AnalyticsOutbox next(dir.path());
  next.DeliverAll();
  std::map<int, int> seen;
  for (const DeliveredEvent& e : ReadDeliveredEvents(dir / AnalyticsOutbox::kEventsFileName)) {
    ++seen[e.params.Find("seq")->AsInt()];
  }
  int doubled = 0, lost = 0;
  for (const auto& [seq, count] : seen) doubled += count > 1 ? 1 : 0;
  for (int seq : reported) lost += seen.count(seq) == 0 ? 1 : 0;
  EXPECT_EQ(doubled, 0) << "events delivered more than once";
  EXPECT_EQ(lost, 0) << "events logged and lost, of " << reported.size();
}

}  // namespace
}  // namespace platform
