#include "engine/core/main_thread_queue.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace engine {
namespace {

// The queue reuses the storage of the batch it ran for the next one; these drains check that no
// callback is lost, run twice or run early while the two lists take turns.
TEST(MainThreadQueue, RunsEachCallbackOnceInOrderAcrossDrains) {
  MainThreadQueue queue;
  std::vector<std::string> ran;
  for (int drain = 0; drain < 4; ++drain) {
    const int count = drain * 3 + 1;  // batches of growing and shrinking size over the reused lists
    for (int i = 0; i < count; ++i) queue.Post([&ran, drain, i] { ran.push_back(std::to_string(drain) + "." + std::to_string(i)); });
    EXPECT_EQ(queue.Pending(), static_cast<size_t>(count));
    EXPECT_EQ(queue.Drain(), static_cast<size_t>(count));
    ASSERT_EQ(ran.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) EXPECT_EQ(ran[i], std::to_string(drain) + "." + std::to_string(i));
    ran.clear();
  }
  EXPECT_EQ(queue.Drain(), 0u);
}

TEST(MainThreadQueue, ACallbackPostedWhileDrainingWaitsForTheNextDrain) {
  MainThreadQueue queue;
  std::vector<std::string> ran;
  queue.Post([&] {
    ran.emplace_back("first");
    queue.Post([&] { ran.emplace_back("posted by first"); });
  });
  queue.Post([&] { ran.emplace_back("second"); });
  EXPECT_EQ(queue.Drain(), 2u);
  EXPECT_EQ(ran, (std::vector<std::string>{"first", "second"}));
  EXPECT_EQ(queue.Pending(), 1u);
  EXPECT_EQ(queue.Drain(), 1u);
  EXPECT_EQ(ran.back(), "posted by first");
}

TEST(MainThreadQueue, ADrainFromInsideACallbackRunsWhatWasPostedBeforeIt) {
  MainThreadQueue queue;
  std::vector<std::string> ran;
  queue.Post([&] {
    ran.emplace_back("outer");
    queue.Post([&] { ran.emplace_back("inner"); });
    EXPECT_EQ(queue.Drain(), 1u);
  });
  queue.Post([&] { ran.emplace_back("outer's neighbour"); });
  EXPECT_EQ(queue.Drain(), 2u);
  EXPECT_EQ(ran, (std::vector<std::string>{"outer", "inner", "outer's neighbour"}));
  // Both drains handed their lists back; the queue still takes and runs new work.
  queue.Post([&] { ran.emplace_back("later"); });
  EXPECT_EQ(queue.Drain(), 1u);
  EXPECT_EQ(ran.back(), "later");
}

TEST(MainThreadQueue, CallbacksPostedFromAnotherThreadAllRun) {
  MainThreadQueue queue;
  int ran = 0;
  std::thread poster([&] {
    for (int i = 0; i < 1000; ++i) queue.Post([&ran] { ++ran; });
  });
  size_t drained = 0;
  while (drained < 1000) drained += queue.Drain();
  poster.join();
  drained += queue.Drain();
  EXPECT_EQ(drained, 1000u);
  EXPECT_EQ(ran, 1000);
}

}  // namespace
}  // namespace engine
