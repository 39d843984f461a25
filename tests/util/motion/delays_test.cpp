/*
 * Pins down in which frame a delayed action runs, and that a stopped clock holds it back; the
 * fixture supplies a started host, and time moves on only through StepFrame.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/component.h"
#include "engine/core/runtime.h"
#include "support/frame_counting.h"
#include "util/motion/accumulating_delay.h"
#include "util/motion/zuvo_utils.h"

namespace {

using engine::Component;
using engine::Node;
using engine::Runtime;
using engine::Scene;

using Host = support::FrameCounting::Host;

// Counts frames until a deferred action runs.
class Delays : public support::FrameCounting {};

TEST_F(Delays, AccumulatingDelayCountsTheStartingFrameAndComparesStrictly) {
  struct Case {
    float dt, delay;
    int frames;  // -1: inside the start call
  };
  // The elapsed time must exceed the delay. With 0.1 and 0.25 it is 0 in the start call, then 0.1,
  // 0.2 and 0.3, so the action runs in frame 3; a delay of -1 is already exceeded by 0.
  const Case cases[] = {
      {0.1f, -1.0f, -1}, {0.1f, 0.0f, 1}, {0.1f, 0.25f, 3},
      {0.25f, 0.5f, 3},  // elapsed 0.25, 0.5 (equal waits), 0.75
      {1.0f / 60, 1.5f, 91},
  };
  for (const Case& c : cases) {
    dt = c.dt;
    rt.StepFrame(dt);  // the starting frame's time is this dt
    bool ran = false;
    host->StartRoutine(util::AccumulatingDelay(rt.GetTime(), c.delay, [&] { ran = true; }));
    EXPECT_EQ(FramesUntil(ran), c.frames) << "dt " << c.dt << " delay " << c.delay;
  }
}

TEST_F(Delays, TimeScaleZeroPausesBothKindsOfDelay) {
  bool timed = false, accumulated = false;
  host->StartRoutine(MoreUtils::ZuvoUtils::RunAfter(&node, 0.1f, [&] { timed = true; }));
  host->StartRoutine(util::AccumulatingDelay(rt.GetTime(), 0.1f, [&] { accumulated = true; }));
  rt.GetTime().SetTimeScale(0);
  for (int i = 0; i < 100; ++i) rt.StepFrame(dt);
  EXPECT_FALSE(timed);
  EXPECT_FALSE(accumulated);
  rt.GetTime().SetTimeScale(1);
  // Ten frames are about 0.167 s, enough for the 0.1 s delays that the pause left waiting.
  for (int i = 0; i < 10; ++i) rt.StepFrame(dt);
  EXPECT_TRUE(timed);
  EXPECT_TRUE(accumulated);
}

}  // namespace
