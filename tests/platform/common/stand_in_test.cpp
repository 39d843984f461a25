/*
 * Checks how delayed and queued work runs on the main thread as frames are stepped, and how it is
 * tied to the instance it was queued for. Timers fire from the frame queue in due order; a shared
 * instance can be reset in place, which cancels work queued earlier although its address stays the
 * same.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/main_thread.h"
#include "common/stand_in.h"
#include "engine/core/runtime.h"

namespace {

using platform::detail::MainThreadTimers;
using platform::detail::Shared;

TEST(MainThreadTimers, StepsRunInDueOrderFromTheQueueAndNeverInTheDrainThatAddedThem) {
  engine::Runtime rt;
  MainThreadTimers timers;
  std::vector<std::string> ran;
  timers.After(0.05, [&] { ran.emplace_back("b"); });
  timers.After(0.05, [&] { ran.emplace_back("c"); });  // same time: order added
  timers.After(0.01, [&] { ran.emplace_back("a"); });
  timers.After(0, [&] {
    ran.emplace_back("now");
    timers.After(0, [&] { ran.emplace_back("next frame"); });
  });
  // Time is now 0.02, so the steps due at 0 and 0.01 run. The nested step waits for the frame at
  // 0.04, and "b" and "c" for the one at 0.06.
  rt.StepFrame(0.02f);
  EXPECT_EQ(ran, (std::vector<std::string>{"now", "a"}));
  rt.StepFrame(0.02f);
  EXPECT_EQ(ran, (std::vector<std::string>{"now", "a", "next frame"}));
  rt.StepFrame(0.02f);
  EXPECT_EQ(ran, (std::vector<std::string>{"now", "a", "next frame", "b", "c"}));
  EXPECT_EQ(timers.Pending(), 0u);
  // Unscaled time: a paused game still runs the services' timers.
  rt.GetTime().SetTimeScale(0);
  timers.After(0.03, [&] { ran.emplace_back("paused"); });
  rt.StepFrame(0.02f);
  rt.StepFrame(0.02f);
  EXPECT_EQ(ran.back(), "paused");
}

struct Service {
  int calls = 0;
};

TEST(StandIn, WorkQueuedBeforeAResetNeverReachesTheInstanceMadeOverInItsPlace) {
  engine::Runtime rt;
  auto& shared = Shared<Service>();
  // Clears whatever an earlier user of the shared instance left behind.
  shared.Reset();
  Service* first = &shared.Get();
  EXPECT_EQ(&shared.Get(), first);
  shared.Post([](Service& s) { ++s.calls; });
  shared.After(0.01, [](Service& s) { ++s.calls; });
  rt.StepFrame(0.02f);
  rt.StepFrame(0.02f);
  EXPECT_EQ(first->calls, 2);

  // Adds 100 so that a leaked call could not pass for the single legitimate one.
  shared.Post([](Service& s) { s.calls += 100; });
  shared.After(0.01, [](Service& s) { s.calls += 100; });
  shared.Reset();
  // Made over where it was: whoever holds the instance (the service layer) holds the new one.
  Service& second = shared.Get();
  EXPECT_EQ(&second, first);
  EXPECT_EQ(second.calls, 0);
  shared.Post([](Service& s) { s.calls += 1; });
  rt.StepFrame(0.02f);
  rt.StepFrame(0.02f);
  EXPECT_EQ(second.calls, 1);
  shared.Reset();
}

}  // namespace
