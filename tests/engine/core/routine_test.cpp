/*
 * Coroutine routines are started on a host component and driven by stepping the runtime frame by
 * frame. The small routines at file level leave marks in counters or traces they hold by
 * reference, and the tests compare those marks after a known number of frames. Together they fix
 * when a step runs, how scaled time ends a wait, and what ends a routine for good. The counters
 * must outlive the routines that refer to them.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "support/frame_counting.h"

namespace engine {
namespace {

using Host = support::FrameCounting::Host;

// Counts frames until an action runs, for each way of deferring it.
class Routines : public support::FrameCounting {};

/// Waits `seconds` of scaled time, then runs `done`.
Routine After(float seconds, std::function<void()> done) {
  // The callback is taken by value, so it lives in the coroutine frame and is still there after
  // the wait, when the caller's temporary is gone.
  co_await WaitSeconds{seconds};
  done();
}

Routine Steps(int& counter) {
  ++counter;
  co_await NextFrame{};
  ++counter;
  co_await WaitSeconds{0};
  ++counter;
}

TEST_F(Routines, FirstStepRunsInsideStartAndZeroWaitsResumeNextFrame) {
  int counter = 0;
  RoutineHandle h = host->StartRoutine(Steps(counter));
  EXPECT_EQ(counter, 1);
  EXPECT_TRUE(scene.Routines().IsRunning(h));
  rt.StepFrame(dt);
  EXPECT_EQ(counter, 2);
  rt.StepFrame(dt);
  EXPECT_EQ(counter, 3);
  EXPECT_FALSE(scene.Routines().IsRunning(h));
}

TEST_F(Routines, TimedWaitRunsOnceOnTheFirstFrameAtOrAfterItsEnd) {
  struct Case {
    float dt, wait;
    int frames;
  };
  // The wait ends on the first frame whose total time reaches it: 0.25 s at 0.1 s a frame gives 3
  // frames, because 0.2 is short and 0.3 is enough. Waiting 0.3 s must also give 3, not 4 through
  // float rounding. Zero and negative waits still take one frame.
  const Case cases[] = {{1.0f / 60, 1.25f, 75}, {0.1f, 0.25f, 3}, {0.1f, 0.3f, 3}, {0.05f, 0.0f, 1}, {0.05f, -2.0f, 1}};
  for (const Case& c : cases) {
    dt = c.dt;
    int calls = 0;
    bool ran = false;
    host->StartRoutine(After(c.wait, [&] { ran = true, ++calls; }));
    EXPECT_EQ(FramesUntil(ran), c.frames) << "dt " << c.dt << " wait " << c.wait;
    // Further frames would show a callback that runs again.
    for (int i = 0; i < 5; ++i) rt.StepFrame(dt);
    EXPECT_EQ(calls, 1);
  }
}

TEST_F(Routines, TimeScaleZeroPausesATimedWait) {
  bool timed = false;
  host->StartRoutine(After(0.1f, [&] { timed = true; }));
  rt.GetTime().SetTimeScale(0);
  for (int i = 0; i < 100; ++i) rt.StepFrame(dt);
  EXPECT_FALSE(timed);
  rt.GetTime().SetTimeScale(1);
  for (int i = 0; i < 10; ++i) rt.StepFrame(dt);
  EXPECT_TRUE(timed);
}

TEST_F(Routines, EndForGoodWhenStoppedOrTheNodeGoesOffOrIsDestroyed) {
  struct Case {
    const char* name;
    std::function<void(Routines&, RoutineHandle)> end;
  };
  // The parent case has to stay last: it leaves the node under an inactive parent, and an inactive
  // node refuses new routines.
  const Case cases[] = {
      {"stopped", [](Routines& t, RoutineHandle h) { t.host->StopRoutine(h); }},
      {"node off and on again",
       [](Routines& t, RoutineHandle) {
         t.node.SetActive(false);
         t.node.SetActive(true);
       }},
      {"parent off",
       [](Routines& t, RoutineHandle) {
         Node& parent = t.scene.CreateNode("parent");
         t.node.SetParent(&parent);
         parent.SetActive(false);
       }},
  };
  for (const Case& c : cases) {
    bool ran = false;
    RoutineHandle h = host->StartRoutine(After(0.1f, [&] { ran = true; }));
    rt.StepFrame(dt);
    c.end(*this, h);
    for (int i = 0; i < 30; ++i) rt.StepFrame(dt);
    EXPECT_FALSE(ran) << c.name;
    EXPECT_FALSE(scene.Routines().IsRunning(h)) << c.name;
  }
}

TEST_F(Routines, DestroyedComponentTakesItsRoutinesAndInactiveNodesRefuseToStart) {
  bool ran = false;
  host->StartRoutine(After(0.05f, [&] { ran = true; }));
  scene.Destroy(*host);
  rt.StepFrame(dt);
  for (int i = 0; i < 10; ++i) rt.StepFrame(dt);
  EXPECT_FALSE(ran);
  EXPECT_EQ(scene.Routines().Count(), 0u);

  Node& off = scene.CreateNode("off");
  Host& sleeper = off.AddComponent<Host>();
  off.SetActive(false);
  LogCapture log;
  int counter = 0;
  // A refused start returns an empty handle and does not even run the first step, so the counter
  // stays 0.
  EXPECT_TRUE(sleeper.StartRoutine(Steps(counter)).Empty());
  EXPECT_EQ(counter, 0);
  EXPECT_TRUE(log.Contains("inactive", LogLevel::Warning));
}

Routine Inner(int& trace) {
  // Each step appends one digit, so the number records the order as well as the count.
  trace = trace * 10 + 1;
  co_await NextFrame{};
  trace = trace * 10 + 2;
}

Routine Outer(int& trace) {
  co_await Inner(trace);
  trace = trace * 10 + 3;  // continues in the frame the inner routine returned
  co_await NextFrame{};
  trace = trace * 10 + 4;
}

Routine StopsItself(Node& node, int& after) {
  node.SetActive(false);  // ends this routine; it must not be freed while it runs
  ++after;
  co_await NextFrame{};
  ++after;
}

TEST_F(Routines, NestedRoutinesAndSelfStopAreSafe) {
  int trace = 0;
  host->StartRoutine(Outer(trace));
  EXPECT_EQ(trace, 1);
  rt.StepFrame(dt);
  // One frame appends both 2 and 3: the inner routine ends and the outer one goes on without
  // waiting for another frame.
  EXPECT_EQ(trace, 123);
  rt.StepFrame(dt);
  EXPECT_EQ(trace, 1234);

  int after = 0;
  host->StartRoutine(StopsItself(node, after));
  // Switching the node on again must not revive the routine. Its first increment still happened,
  // because SetActive returned into the running coroutine, so the count ends at 1.
  node.SetActive(true);
  for (int i = 0; i < 3; ++i) rt.StepFrame(dt);
  EXPECT_EQ(after, 1);
}

}  // namespace
}  // namespace engine
