/*
 * Checks the timers that BrixTweenUtils ties to tweens and the punch effect it plays on a node.
 * Callback parameters are stored per tween apart from the action and looked up when the timer
 * fires, so both may change while it waits. Punches are kept per node in PunchTweens. This state
 * is static and outlives a test, so the fixture resets it before and after; time moves in fixed
 * frames of 0.05 s.
 */
#include "sdk/feedback/brix_tween_utils.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/animator.h"

namespace sdk {
namespace {

// An empty component whose sole use is to carry the routines that the utilities start.
class Host : public engine::Component {};

class BrixTweenUtilsTest : public ::testing::Test {
 public:
  void SetUp() override {
    BrixTweenUtils::Reset();
    host = &scene.CreateNode("host").AddComponent<Host>();
    scene.Build();
    // One frame passes before a test begins, so the host is already part of the running scene when
    // timers are started on it.
    rt.StepFrame(dt);
  }
  void TearDown() override { BrixTweenUtils::Reset(); }
  void Step(float seconds) {
    // The small margin absorbs float rounding. Without it, a sum that lands just under the target
    // would add a frame; Step(0.3f) is meant to run exactly six.
    for (float t = 0; t < seconds - 1e-4f; t += dt) rt.StepFrame(dt);
  }
  engine::TweenHandle SomeTween() {
    engine::TweenDef def;
    // Longer than the time stepped in any test that uses it, so the tween ends early only if
    // something stops it.
    def.duration = 5.0f;
    return tweens.Move(target, {5, 0, 0}, def);
  }

  // Members are initialised in this order, and each of scene, target and tweens is built from one
  // above it, so the order must stay.
  float dt = 0.05f;
  engine::Runtime rt;
  engine::Scene& scene = rt.GetScene();
  engine::Node& target = scene.CreateNode("target");
  engine::TweenSystem& tweens = engine::TweenSystem::Of(target);
  Host* host = nullptr;
};

// The first timer is due at 0.5 s. Replacing it at 0.3 s moves the due time to 0.8 s, so nothing
// has run at 0.6 s and b runs by 0.85 s.
TEST_F(BrixTweenUtilsTest, ALaterCompleteActionReplacesTheEarlierAndItsTimer) {
  const engine::TweenHandle twe = SomeTween();
  std::vector<std::string> calls;
  BrixTweenUtils::SetCallbackParams(twe, std::string("first"));
  BrixTweenUtils::SetCompleteWithParams(twe, [&](const std::any& p) { calls.push_back("a:" + std::any_cast<std::string>(p)); },
                                        0.5f, *host);
  Step(0.3f);
  BrixTweenUtils::SetCompleteWithParams(twe, [&](const std::any& p) { calls.push_back("b:" + std::any_cast<std::string>(p)); },
                                        0.5f, *host);
  Step(0.3f);
  EXPECT_TRUE(calls.empty());  // the first timer was stopped
  // Changed after the action was set: b must receive "second", because the parameters are read
  // when the timer fires.
  BrixTweenUtils::SetCallbackParams(twe, std::string("second"));
  Step(0.25f);
  EXPECT_EQ(calls, std::vector<std::string>{"b:second"});
  Step(1.0f);
  EXPECT_EQ(calls.size(), 1u);
  // The tween itself was not touched.
  EXPECT_TRUE(tweens.IsActive(twe));
}

TEST_F(BrixTweenUtilsTest, StopBrixTweenStopsTheCompleteTimerButNotTheStartTimer) {
  const engine::TweenHandle twe = SomeTween();
  int starts = 0, completes = 0;
  BrixTweenUtils::SetCallbackParams(twe, 7);
  // Adds the parameter 7, so the final value of 7 means one call with the right parameter; two
  // calls would give 14.
  BrixTweenUtils::SetStartWithParams(twe, [&](const std::any& p) { starts += std::any_cast<int>(p); }, 0.2f, *host);
  BrixTweenUtils::SetCompleteWithParams(twe, [&](const std::any&) { ++completes; }, 0.2f, *host);
  Step(0.1f);
  const float x = target.Position().x;
  // Stopped at 0.1 s, before either 0.2 s timer is due.
  BrixTweenUtils::StopBrixTween(twe, *host);
  EXPECT_FALSE(tweens.IsActive(twe));
  Step(0.5f);
  EXPECT_EQ(starts, 7);
  EXPECT_EQ(completes, 0);
  EXPECT_FLOAT_EQ(target.Position().x, x);  // killed where it was
}

TEST_F(BrixTweenUtilsTest, ATimerWithoutStoredParametersCallsNothingAndLogsTheMissingKey) {
  const engine::TweenHandle twe = SomeTween();
  bool called = false;
  engine::LogCapture log;
  // No SetCallbackParams came first. The timer still fires, finds no entry for the tween, and logs
  // an error in place of calling the action.
  BrixTweenUtils::SetCompleteWithParams(twe, [&](const std::any&) { called = true; }, 0.1f, *host);
  Step(0.2f);
  EXPECT_FALSE(called);
  EXPECT_TRUE(log.Contains("no callback parameters stored for tween", engine::LogLevel::Error));
}

// The animator sleeps for 0.8 s after a punch. The second punch at 0.5 s does not cancel that
// wait, so the animator wakes at 0.8 s while the second punch is still running.
TEST_F(BrixTweenUtilsTest, APunchAgainKillsTheFirstWhereItIsAndTheFirstTimerStillWakesTheAnimator) {
  auto& animator = target.AddComponent<engine::Animator>();
  BrixTweenUtils::PunchObject(*host, &target);
  EXPECT_FALSE(animator.IsEnabled());
  const auto& roots = BrixTweenUtils::PunchTweens->at(&target);
  // Copies are needed: roots refers to the map entry, which the second punch fills with new
  // handles.
  const engine::TweenHandle firstRotation = roots.rotationTween;
  const engine::TweenHandle firstScale = roots.scaleTween;
  EXPECT_TRUE(roots.positionTween.Empty());
  Step(0.5f);
  const engine::Vec3 scaleThen = target.LocalScale();
  EXPECT_NE(scaleThen, engine::Vec3::One());  // mid-punch
  BrixTweenUtils::PunchObject(*host, &target);
  EXPECT_FALSE(tweens.IsActive(firstRotation));
  EXPECT_FALSE(tweens.IsActive(firstScale));
  EXPECT_EQ(target.LocalScale(), scaleThen);  // stopped where it was
  EXPECT_NE(BrixTweenUtils::PunchTweens->at(&target).scaleTween, firstScale);
  EXPECT_EQ(BrixTweenUtils::PunchTweens->size(), 1u);  // the entry is reused
  Step(0.2f);
  EXPECT_FALSE(animator.IsEnabled());
  Step(0.1f);  // 0.8 s after the first punch, 0.3 s into the second
  EXPECT_TRUE(animator.IsEnabled());
  EXPECT_TRUE(tweens.IsActive(BrixTweenUtils::PunchTweens->at(&target).rotationTween));
  // The second punch settles on where the first was stopped.
  Step(1.0f);
  // A punch swings around the scale it started from. The second began at a mid-punch scale, so it
  // ends there and not at one.
  EXPECT_NEAR(target.LocalScale().x, scaleThen.x, 1e-5f);
}

TEST_F(BrixTweenUtilsTest, APunchWithoutAnAnimatorAndAnEmptyNodeAreFine) {
  engine::LogCapture log;
  // A null node is ignored and must not leave an entry in PunchTweens.
  BrixTweenUtils::PunchObject(*host, nullptr);
  EXPECT_TRUE(BrixTweenUtils::PunchTweens->empty());
  BrixTweenUtils::PunchObject(*host, &target);
  // Long enough to pass the 0.8 s wake-up, which finds no animator here, and the end of the punch
  // itself.
  Step(1.1f);
  EXPECT_FALSE(log.Contains("routine failed", engine::LogLevel::Error));
  EXPECT_EQ(target.LocalScale(), engine::Vec3::One());
  EXPECT_NEAR(engine::Quat::Angle(target.LocalRotation(), engine::Quat::Identity()), 0.0f, 1e-3f);
  // The animator of a node destroyed meanwhile is left alone.
  engine::Node& doomed = scene.CreateNode("doomed");
  doomed.AddComponent<engine::Animator>();
  BrixTweenUtils::PunchObject(*host, &doomed);
  // The node goes while its wake-up timer is still waiting on the host. The following second lets
  // that timer fire, and it must notice that the node is gone.
  scene.Destroy(doomed);
  Step(1.0f);
  EXPECT_FALSE(log.Contains("routine failed", engine::LogLevel::Error));
}

}  // namespace
}  // namespace sdk
