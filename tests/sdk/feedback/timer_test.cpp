/*
 * Checks the callbacks of Timer::RunAfter against a runtime that is stepped by hand. Each test
 * starts timers as routines on a host component, advances the runtime in frames of 0.25 s and
 * compares what the callbacks recorded. No time passes between calls to Step, so a callback that
 * runs inside StartRoutine can be told from one that needs a frame.
 */
#include "sdk/feedback/timer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/runtime.h"

namespace sdk {
namespace {

class Host : public engine::Component {};

class TimerTest : public ::testing::Test {
 public:
  void SetUp() override {
    host = &node.AddComponent<Host>();
    scene.Build();
    rt.StepFrame(dt);
  }
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) rt.StepFrame(dt);
  }
  /// Scaled seconds since the timer started.
  float Now() const { return static_cast<float>(rt.GetTime().TimeSinceStart() - t0); }
  void Begin() { t0 = rt.GetTime().TimeSinceStart(); }

  // 0.25 has an exact binary form, so sums of frames carry no rounding error and times can be
  // compared as text.
  float dt = 0.25f;
  // scene is taken from rt and node from scene, so these three must stay declared in this order.
  engine::Runtime rt;
  engine::Scene& scene = rt.GetScene();
  engine::Node& node = scene.CreateNode("host");
  Host* host = nullptr;
  double t0 = 0;
  std::vector<std::string> log;
};

TEST_F(TimerTest, SteppedFormReportsOneStepAheadAndCompletesOneWaitAfterTheLastUpdate) {
  Begin();
  host->StartRoutine(Timer::RunAfter(
      1.0f, 0.25f, [&] { log.push_back("start@" + std::to_string(Now())); },
      [&](float e) { log.push_back(std::to_string(e) + "@" + std::to_string(Now())); },
      [&] { log.push_back("done@" + std::to_string(Now())); }));
  // Eight frames make 2 s, well past the completion at 1.25 s, so a surplus callback would show up
  // in the log.
  Step(8);
  const std::vector<std::string> expected = {
      "start@0.000000",         "0.250000@0.000000",      "0.500000@0.250000", "0.750000@0.500000",
      "1.000000@0.750000",      "1.250000@1.000000",      "done@1.250000",
  };
  EXPECT_EQ(log, expected);
}

TEST_F(TimerTest, SteppedFormEdgeCases) {
  int updates = 0, completes = 0, starts = 0;
  // A negative total time: start, then completion at once, no update.
  host->StartRoutine(Timer::RunAfter(-1.0f, 0.25f, [&] { ++starts; }, [&](float) { ++updates; }, [&] { ++completes; }));
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(updates, 0);
  // A step of 0: `onUpdate(0)` every frame until stopped; never completes.
  std::vector<float> seen;
  engine::RoutineHandle h =
      host->StartRoutine(Timer::RunAfter(0.0f, 0.0f, nullptr, [&](float e) { seen.push_back(e); }, [&] { ++completes; }));
  Step(5);
  // One update inside StartRoutine plus one in each of the five frames makes six.
  EXPECT_EQ(seen, std::vector<float>(6, 0.0f));
  host->StopRoutine(h);
  Step(3);
  EXPECT_EQ(seen.size(), 6u);
  EXPECT_EQ(completes, 1);
}

TEST_F(TimerTest, DataFormsWaitAtLeastOneFrameAndPassTheirData) {
  bool plain = false;
  int got = 0;
  std::string text;
  host->StartRoutine(Timer::RunAfter(0.0f, [&] { plain = true; }));
  host->StartRoutine(Timer::RunAfter(0.5f, [&](int v) { got = v; }, 7));
  host->StartRoutine(Timer::RunAfter<std::string>(0.25f, [&](const std::string& s) { text = s; }, std::string("seven")));
  EXPECT_FALSE(plain);
  // One frame ends the waits of 0 s and 0.25 s; the 0.5 s wait needs a second.
  Step();
  EXPECT_TRUE(plain);
  EXPECT_EQ(text, "seven");
  EXPECT_EQ(got, 0);
  Step();
  EXPECT_EQ(got, 7);
  // Empty callbacks are skipped.
  host->StartRoutine(Timer::RunAfter(0.0f, std::function<void()>{}));
  host->StartRoutine(Timer::RunAfter(0.0f, 0.1f, nullptr, nullptr, nullptr));
  Step(3);
}

TEST_F(TimerTest, TimersPauseWithTheTimeScaleAndDieWithTheirComponent) {
  bool fired = false;
  host->StartRoutine(Timer::RunAfter(0.5f, [&] { fired = true; }));
  rt.GetTime().SetTimeScale(0);
  // Ten frames would cover 2.5 s at normal scale, five times the wait.
  Step(10);
  EXPECT_FALSE(fired);
  rt.GetTime().SetTimeScale(1);
  Step(2);
  EXPECT_TRUE(fired);

  bool never = false;
  host->StartRoutine(Timer::RunAfter(0.5f, [&] { never = true; }));
  // Switching the node off ends the routine, and switching it on again does not resume it: four
  // frames cover twice the wait.
  node.SetActive(false);
  node.SetActive(true);
  Step(4);
  EXPECT_FALSE(never);
}

}  // namespace
}  // namespace sdk
