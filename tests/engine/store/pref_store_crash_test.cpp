// A store killed with SIGKILL in the middle of saves opens again with either the old or the new
// values of the save it was in, never a mix and never a broken file. The writer is this test
// program itself, started again with an environment variable that makes it a writer and nothing else.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include "engine/core/log.h"
#include "engine/store/pref_store.h"
#include "engine/store/store_test_support.h"
#include "support/child_process.h"

namespace engine {
namespace {

constexpr const char* kChildFileVar = "ROPEBOWL_STORE_CRASH_FILE";
constexpr const char* kChildFdVar = "ROPEBOWL_STORE_CRASH_FD";

std::string Payload(int round) { return std::string(size_t{64} * 1024, static_cast<char>('a' + round % 26)); }

// The writer: saves round after round (two ints and a large text that must agree) and reports each
// committed round on the pipe, until it is killed.
[[noreturn]] void RunWriter(const char* file, int fd) {
  Log::SetStderrLevel(LogLevel::Error);
  PrefStore store(file);
  for (int round = store.GetInt("a") + 1;; ++round) {
    store.SetInt("a", round);
    store.SetText("payload", Payload(round));
    store.SetInt("b", round);
    store.Save();
    if (write(fd, &round, sizeof round) != sizeof round) std::_Exit(3);
  }
}

[[maybe_unused]] const bool kIsWriter = [] {
  const char* file = std::getenv(kChildFileVar);
  const char* fd = std::getenv(kChildFdVar);
  if (file && fd) RunWriter(file, std::atoi(fd));
  return false;
}();

TEST(PrefStoreCrash, KilledMidSaveReopensWithTheOldOrTheNewValues) {
  store_test::TempDir dir;
  const std::string file = (dir / "prefs.sqlite3").string();
  std::mt19937 random(12345);
  int newerThanReported = 0;

  for (int kill = 0; kill < 16; ++kill) {
    test_support::ChildProcess writer({std::string(kChildFileVar) + "=" + file}, kChildFdVar);
    ASSERT_TRUE(writer.Started());

    // Wait for a few committed rounds, then kill at a random moment of the next ones.
    const int roundsBeforeKill = 1 + static_cast<int>(random() % 5);
    int lastReported = -1;
    for (int seen = 0; seen < roundsBeforeKill; ++seen) {
      ASSERT_TRUE(writer.Read(lastReported)) << "writer died";
    }
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 4000));
    ASSERT_TRUE(writer.Kill()) << "the writer stopped by itself";
    for (int round = 0; writer.Read(round);) lastReported = round;

    LogCapture log;
    PrefStore store(file);
    EXPECT_FALSE(log.Contains("not readable")) << "the file broke at kill " << kill;
    const int a = store.GetInt("a");
    EXPECT_EQ(store.GetInt("b"), a) << "a save was half applied at kill " << kill;
    EXPECT_EQ(store.GetText("payload"), Payload(a)) << "a save was half applied at kill " << kill;
    // The last reported round is committed; the one after it may have committed before its report.
    EXPECT_GE(a, lastReported);
    EXPECT_LE(a, lastReported + 1);
    if (a == lastReported + 1) ++newerThanReported;
  }
  RecordProperty("kills_after_commit_before_report", newerThanReported);
}

}  // namespace
}  // namespace engine
