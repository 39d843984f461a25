/*
 * Drives a real `Runtime` frame by frame and checks what tweens do to nodes, values and callbacks.
 * The `Tweens` fixture owns the runtime and keeps references to its scene, one node and that
 * scene's `TweenSystem`. A typical test fills a `TweenDef`, starts a tween, advances time with
 * `Step` and then compares the node with values worked out by hand. Frame length is the shared
 * `dt`, which tests may change before stepping. Shakes and punches are checked by bounds and
 * resting place, because their path is not written out as numbers.
 */
#include "engine/tween/tween_system.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/runtime.h"

namespace engine {
namespace {

// The tolerance is absolute and applies per component. An `eps` of 0 demands equal values, which
// the comparison of two shake trails relies on.
void ExpectNear(Vec3 a, Vec3 b, float eps = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

class Tweens : public ::testing::Test {
 public:
  // The fixed seed makes the shakes in this fixture repeat from run to run, so their thresholds do
  // not pass or fail by chance.
  void SetUp() override {
    scene.Build();
    tweens.Seed(7);
  }
  // Reads `dt` at the time of the call, so a test that assigns `dt` changes the steps that follow
  // and not those already made.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) rt.StepFrame(dt);
  }
  // Returns a fresh definition by value with the other fields at their defaults, so a test can add
  // a delay or callbacks without touching another tween.
  TweenDef Linear(float duration) {
    TweenDef def;
    def.duration = duration;
    def.ease = EaseType::Linear;
    return def;
  }

  // A quarter second is exact in binary, so four frames add up to exactly 1 s and frame counts can
  // be worked out by hand.
  float dt = 0.25f;
  // Members are initialised in the order they are declared: the runtime must come first, then the
  // scene taken from it, the node made in that scene and the tween system found through the node.
  // Reordering them would use a reference before it is bound.
  Runtime rt;
  Scene& scene = rt.GetScene();
  Node& node = scene.CreateNode("node");
  TweenSystem& tweens = TweenSystem::Of(node);
};

// One second at 0.25 s a frame takes four frames, a quarter of the way each: x goes 1, 2, 3, 4.
// The last value is compared exactly because the end must be the target itself and not an
// interpolated neighbour. The finishing frame also counts as an update, hence four updates beside
// one completion.
TEST_F(Tweens, MoveStepsThroughTheFramesAndCompletesOnceAtTheExactEnd) {
  int completes = 0, updates = 0;
  TweenDef def = Linear(1.0f);
  def.onUpdate = [&] { ++updates; };
  def.onComplete = [&] { ++completes; };
  const TweenHandle h = tweens.Move(node, {4, 0, 0}, def);
  std::vector<float> xs;
  for (int i = 0; i < 4; ++i) {
    Step();
    xs.push_back(node.Position().x);
  }
  EXPECT_FLOAT_EQ(xs[0], 1.0f);
  EXPECT_FLOAT_EQ(xs[1], 2.0f);
  EXPECT_FLOAT_EQ(xs[2], 3.0f);
  EXPECT_EQ(xs[3], 4.0f);
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(updates, 4);
  EXPECT_FALSE(tweens.IsActive(h));
  Step(3);
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(tweens.ActiveCount(), 0u);
}

// The first move leaves `space` at its default, which is world space. With the parent at x = 10,
// the child reaches world x = 1, while the local tween ends at local x = 1 and so at world x = 11.
TEST_F(Tweens, LocalAndWorldMovesUnderAMovedParent) {
  Node& parent = scene.CreateNode("parent");
  Node& child = parent.CreateChild("child");
  parent.SetPosition({10, 0, 0});
  TweenDef world = Linear(0.5f);
  tweens.Move(child, {1, 1, 1}, world);
  TweenDef local = Linear(0.5f);
  local.space = TweenSpace::Local;
  Node& other = parent.CreateChild("other");
  tweens.Move(other, {1, 1, 1}, local);
  Step(2);
  ExpectNear(child.Position(), {1, 1, 1});
  ExpectNear(other.LocalPosition(), {1, 1, 1});
  ExpectNear(other.Position(), {11, 1, 1});
}

// The 0.5 s delay lasts two frames. The second one starts the tween but does not yet move it, so y
// is still 2. Two more frames cover half of the way from 2 to 10, giving 6, and another two reach
// 10.
TEST_F(Tweens, ADelayedTweenReadsItsStartAfterTheDelay) {
  bool started = false;
  TweenDef def = Linear(1.0f);
  def.delay = 0.5f;
  def.onStart = [&] { started = true; };
  tweens.Move(node, {0, 10, 0}, def);
  Step();
  EXPECT_FALSE(started);
  node.SetPosition({0, 2, 0});  // moved during the delay: the tween starts from here
  Step();
  EXPECT_TRUE(started);
  EXPECT_FLOAT_EQ(node.Position().y, 2.0f);
  Step(2);
  EXPECT_FLOAT_EQ(node.Position().y, 6.0f);
  Step(2);
  EXPECT_EQ(node.Position().y, 10.0f);
}

// After one shared frame both nodes are at 1. Two frames at scale 0 leave the scaled node there
// and take the menu to 3. The next normal frame brings them to 2 and 4. A frame at scale 0.5 then
// counts as 0.125 s, an eighth of the way, so the node reaches 2.5.
TEST_F(Tweens, ATimeScaleOfZeroHoldsScaledTweensAndUnscaledOnesGoOn) {
  Node& menu = scene.CreateNode("menu");
  tweens.Move(node, {4, 0, 0}, Linear(1.0f));
  TweenDef real = Linear(1.0f);
  real.unscaledTime = true;
  tweens.Move(menu, {4, 0, 0}, real);
  Step();
  rt.GetTime().SetTimeScale(0);
  Step(2);
  EXPECT_FLOAT_EQ(node.Position().x, 1.0f);
  EXPECT_FLOAT_EQ(menu.Position().x, 3.0f);
  rt.GetTime().SetTimeScale(1);
  Step();
  EXPECT_FLOAT_EQ(node.Position().x, 2.0f);
  EXPECT_EQ(menu.Position().x, 4.0f);
  // Half speed: half a step per frame.
  rt.GetTime().SetTimeScale(0.5f);
  Step();
  EXPECT_FLOAT_EQ(node.Position().x, 2.5f);
}

TEST_F(Tweens, KillStopsWhereItIsOrCompletesOnRequest) {
  Node& other = scene.CreateNode("other");
  int completes = 0;
  TweenDef def = Linear(1.0f);
  def.onComplete = [&] { ++completes; };
  const TweenHandle a = tweens.Move(node, {4, 0, 0}, def);
  const TweenHandle b = tweens.Move(other, {4, 0, 0}, def);
  Step();
  tweens.Kill(a);
  // Completion happens inside the call: the end value and the callback are checked before another
  // frame runs.
  tweens.Kill(b, true);
  EXPECT_FLOAT_EQ(node.Position().x, 1.0f);
  EXPECT_EQ(other.Position().x, 4.0f);
  EXPECT_EQ(completes, 1);
  Step(4);
  EXPECT_FLOAT_EQ(node.Position().x, 1.0f);
  EXPECT_EQ(completes, 1);
  // A finished, killed or empty handle is safe to kill again.
  tweens.Kill(a, true);
  tweens.Kill(b, true);
  tweens.Kill(TweenHandle{}, true);
  EXPECT_EQ(completes, 1);
}

// Neither tween has left its delay when it is killed, yet both must have an end to jump to. For
// the punch that is the scale the node already had, 2, and for the move it is the target, 3.
TEST_F(Tweens, KillingADelayedTweenWithCompletionSetsTheEndValue) {
  TweenDef def = Linear(1.0f);
  def.delay = 5.0f;
  node.SetLocalScale({2, 2, 2});
  const TweenHandle s = tweens.PunchScale(node, PunchDef{{1, 1, 1}, 2, 0.5f}, def);
  const TweenHandle m = tweens.Move(node, {3, 3, 3}, def);
  tweens.Kill(s, true);
  tweens.Kill(m, true);
  ExpectNear(node.LocalScale(), {2, 2, 2});
  ExpectNear(node.Position(), {3, 3, 3});
}

TEST_F(Tweens, KillTweensOfStopsOnlyThatNodesTweens) {
  Node& other = scene.CreateNode("other");
  tweens.Move(node, {4, 0, 0}, Linear(1.0f));
  tweens.Scale(node, {2, 2, 2}, Linear(1.0f));
  const TweenHandle keep = tweens.Move(other, {4, 0, 0}, Linear(1.0f));
  // The returned number counts the tweens stopped, here the move and the scale. The other node's
  // move is the one left.
  EXPECT_EQ(tweens.KillTweensOf(node), 2);
  EXPECT_EQ(tweens.ActiveCount(), 1u);
  EXPECT_TRUE(tweens.IsActive(keep));
}

TEST_F(Tweens, ATweenOfADestroyedOrInactiveNodeStopsWithoutCalls) {
  Node& doomed = scene.CreateNode("doomed");
  Node& hidden = scene.CreateNode("hidden");
  int calls = 0;
  TweenDef def = Linear(1.0f);
  def.onUpdate = [&] { ++calls; };
  def.onComplete = [&] { ++calls; };
  tweens.Move(doomed, {4, 0, 0}, def);
  const TweenHandle h = tweens.Move(hidden, {4, 0, 0}, def);
  // Both nodes drop out before the first frame, so even a single update call would show in
  // `calls`. Six frames are more than the four the tween needs, which leaves room for a wrongly
  // surviving one to complete.
  scene.Destroy(doomed);
  hidden.SetActive(false);
  Step(6);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(tweens.IsActive(h));
  hidden.SetActive(true);  // it does not come back
  Step(6);
  EXPECT_EQ(hidden.Position().x, 0.0f);
  EXPECT_EQ(calls, 0);
}

TEST_F(Tweens, ATweenOfANodeKeptAcrossASceneChangeEndsWithTheOldScene) {
  node.SetKeepOnSceneChange(true);
  int calls = 0;
  TweenDef def = Linear(1.0f);
  def.onUpdate = [&] { ++calls; };
  tweens.Move(node, {4, 0, 0}, def);
  Step();
  rt.ChangeScene("next", [](Scene&) {});
  Step();  // the change happens at the end of this frame
  // Taken after the frame that changes the scene, since the tween may still run during that frame.
  // From here on neither the count nor the position may change.
  const int before = calls;
  const float x = node.Position().x;
  Step(6);
  EXPECT_EQ(calls, before);
  EXPECT_EQ(node.Position().x, x);
  // The fixture's `scene` and `tweens` were bound to the old scene, so the checks from here on ask
  // the runtime and the node again.
  EXPECT_EQ(&node.GetScene(), &rt.GetScene());
  // The new scene tweens it afresh.
  TweenSystem::Of(node).Move(node, {0, 0, 0}, Linear(0.25f));
  Step();
  EXPECT_EQ(node.Position().x, 0.0f);
}

// From 350 to 10 degrees the short way is 20 degrees through 0, and the long way is 340 through
// 180. Halfway the node must therefore face 0, where plain interpolation of the angles would give
// 180.
TEST_F(Tweens, RotateTakesTheShortestWay) {
  node.SetEulerAngles({0, 350, 0});
  tweens.Rotate(node, Vec3{0, 10, 0}, Linear(1.0f));
  Step(2);
  EXPECT_NEAR(Quat::Angle(node.Rotation(), Quat::Euler(0, 0, 0)), 0.0f, 0.05f);
  Step(2);
  EXPECT_NEAR(Quat::Angle(node.Rotation(), Quat::Euler(0, 10, 0)), 0.0f, 0.01f);
}

TEST_F(Tweens, ScaleAndFloatTweens) {
  std::vector<float> seen;
  tweens.Scale(node, {3, 3, 3}, Linear(0.5f));
  tweens.Float(10, 20, [&](float v) { seen.push_back(v); }, Linear(0.5f));
  Step();
  ExpectNear(node.LocalScale(), {2, 2, 2});
  Step();
  ExpectNear(node.LocalScale(), {3, 3, 3});
  // The setter receives 15 and then 20: it is not called with the start value 10, and the last
  // call carries the exact end.
  EXPECT_EQ(seen, (std::vector<float>{15, 20}));
}

TEST_F(Tweens, AnOvershootingEaseGoesPastTheTargetAndEndsOnIt) {
  dt = 1.0f / 60;
  TweenDef def;
  def.duration = 1.0f;
  def.ease = EaseType::OutBack;
  tweens.Move(node, {1, 0, 0}, def);
  float most = 0;
  // Seventy frames at 1/60 s outlast the one-second tween, so the final check sees the settled
  // node and `most` has covered the whole overshoot.
  for (int i = 0; i < 70; ++i) {
    Step();
    most = std::max(most, node.Position().x);
  }
  EXPECT_GT(most, 1.05f);
  EXPECT_EQ(node.Position().x, 1.0f);
}

// A component that starts a tween in its per-frame call.
class Starter : public Component {
 public:
  void OnFrame() override {
    if (!go) return;
    // Cleared before the tween is made, so setting `go` once starts one tween and not another in
    // each later frame.
    go = false;
    TweenDef def;
    def.duration = 1.0f;
    def.ease = EaseType::Linear;
    TweenSystem::Of(GetNode()).Move(GetNode(), {4, 0, 0}, def);
  }
  bool go = false;
};

// The frame that creates the tween leaves x at 0. The next one moves it a quarter of the way to 1,
// and three more finish at 4, so no time from before its creation is counted.
TEST_F(Tweens, ATweenMadeInAFrameFirstAdvancesInTheNextOne) {
  Node& host = scene.CreateNode("host");
  auto& starter = host.AddComponent<Starter>();
  Step();
  starter.go = true;
  Step();
  EXPECT_EQ(host.Position().x, 0.0f);
  Step();
  EXPECT_FLOAT_EQ(host.Position().x, 1.0f);
  Step(3);
  EXPECT_EQ(host.Position().x, 4.0f);
}

// Changes the set of tweens while the system is updating it. The first move completes in frame two
// and its callback starts the way back, which needs two further frames to reach 0. The callbacks
// hold references to `second` and `victim`, so those handles must outlive the stepping.
TEST_F(Tweens, CallbacksMayChainAndKillTweens) {
  Node& other = scene.CreateNode("other");
  TweenHandle second;
  TweenDef first = Linear(0.5f);
  first.onComplete = [&] { second = tweens.Move(node, {0, 0, 0}, Linear(0.5f)); };
  tweens.Move(node, {2, 0, 0}, first);
  TweenHandle victim = tweens.Move(other, {8, 0, 0}, Linear(2.0f));
  TweenDef killer = Linear(2.0f);
  // Runs again on the next frame, when `victim` is already dead, so this also relies on a repeated
  // kill doing nothing.
  killer.onUpdate = [&] { tweens.Kill(victim); };
  // A float tween without a setter is allowed and serves here as a plain timer for its update
  // callback.
  tweens.Float(0, 1, nullptr, killer);
  Step(2);
  EXPECT_EQ(node.Position().x, 2.0f);
  EXPECT_TRUE(tweens.IsActive(second));
  EXPECT_FALSE(tweens.IsActive(victim));
  Step(2);
  EXPECT_EQ(node.Position().x, 0.0f);
}

TEST_F(Tweens, TheCameraShakeStaysWithinItsStrengthAndEndsAtTheStart) {
  dt = 1.0f / 60;
  node.SetPosition({5, 6, 7});
  ShakeDef shake;  // strength 1 per axis, vibrato 10, randomness 90, fading, full randomness
  TweenDef def;
  def.duration = 0.2f;
  def.ease = EaseType::Linear;
  bool done = false;
  def.onComplete = [&] { done = true; };
  tweens.ShakePosition(node, shake, def);
  float furthest = 0;
  int frames = 0;
  // The frame limit ends the loop if completion never comes, so a failure shows up as a wrong
  // count instead of a hang.
  while (!done && frames < 100) {
    Step();
    ++frames;
    const Vec3 off = node.Position() - Vec3{5, 6, 7};
    EXPECT_LE(std::fabs(off.x), 1.0f + 1e-5f);
    EXPECT_LE(std::fabs(off.y), 1.0f + 1e-5f);
    EXPECT_LE(std::fabs(off.z), 1.0f + 1e-5f);
    furthest = std::max(furthest, off.Length());
  }
  EXPECT_EQ(frames, 12);  // 0.2 s at 60 frames a second
  EXPECT_GT(furthest, 0.3f);
  EXPECT_EQ(node.Position(), (Vec3{5, 6, 7}));
}

// Two runs that shake alike end alike: a shake left unseeded draws the same offsets in every
// fresh scene, so a replayed session whose camera shakes lands its pointer where it did before.
TEST(TweenShake, UnseededShakesOfTwoFreshScenesAreTheSame) {
  // Each call builds its own runtime and leaves it unseeded, so the two trails share no state.
  // Twelve frames of 0.05 s cover 0.6 s of the one-second shake, which means the samples are taken
  // while it is still moving.
  auto shakeTrail = [] {
    Runtime rt;
    Scene& scene = rt.GetScene();
    Node& node = scene.CreateNode("camera");
    scene.Build();
    TweenDef def;
    def.duration = 1.0f;
    TweenSystem::Of(node).ShakePosition(node, ShakeDef{}, def);
    std::vector<Vec3> trail;
    for (int i = 0; i < 12; ++i) {
      rt.StepFrame(0.05f);
      trail.push_back(node.Position());
    }
    return trail;
  };
  const std::vector<Vec3> first = shakeTrail();
  const std::vector<Vec3> second = shakeTrail();
  ASSERT_EQ(first.size(), second.size());
  bool moved = false;
  for (size_t i = 0; i < first.size(); ++i) {
    ExpectNear(first[i], second[i], 0.0f);
    // Two nodes that never moved would also have equal trails, so at least one visible offset is
    // required.
    moved = moved || first[i].Length() > 0.01f;
  }
  EXPECT_TRUE(moved) << "the shake never moved the node";
}

// The second shake begins after 5 of the first one's 12 frames, while the node is displaced.
// Taking that displaced position as its rest would leave the node off its place at the end. Thirty
// more frames are enough for both to finish.
TEST_F(Tweens, AShakeStartedDuringAnotherLeavesTheNodeAtItsRestPosition) {
  dt = 1.0f / 60;
  node.SetPosition({1, 2, 3});
  TweenDef def;
  def.duration = 0.2f;
  int completes = 0;
  def.onComplete = [&] { ++completes; };
  tweens.ShakePosition(node, ShakeDef{}, def);
  Step(5);
  ASSERT_NE(node.Position(), (Vec3{1, 2, 3}));  // mid-shake
  tweens.ShakePosition(node, ShakeDef{}, def);
  Step(30);
  EXPECT_EQ(completes, 2);
  EXPECT_EQ(node.Position(), (Vec3{1, 2, 3}));
}

TEST_F(Tweens, ShakeOptions) {
  struct Case {
    ShakeDef shake;
    const char* what;
  };
  ShakeDef snapped;
  snapped.strength = {3, 3, 0};
  snapped.snapping = true;
  ShakeDef harmonic;
  harmonic.mode = ShakeRandomness::Harmonic;
  harmonic.fadeOut = false;
  ShakeDef straight;
  straight.randomness = 0;
  for (const Case& c : {Case{snapped, "snapped"}, Case{harmonic, "harmonic"}, Case{straight, "straight"}}) {
    SCOPED_TRACE(c.what);
    Node& n = scene.CreateNode(c.what);
    // Starting at 0.5 separates the two ways to snap: rounding the position gives whole numbers,
    // whereas rounding the offset would leave a fraction of 0.5.
    n.SetPosition({0.5f, 0, 0});
    TweenDef def;
    def.duration = 1.0f;
    def.ease = EaseType::Linear;
    tweens.ShakePosition(n, c.shake, def);
    dt = 0.05f;
    std::vector<Vec3> seen;
    // Nineteen frames of 0.05 s stop at 0.95 s, just before the end, so the samples hold shaking
    // only. The two steps further down finish the shake.
    for (int i = 0; i < 19; ++i) {
      Step();
      seen.push_back(n.Position() - Vec3{0.5f, 0, 0});
    }
    bool moved = false;
    for (Vec3 p : seen) moved = moved || p.Length() > 0.2f;
    EXPECT_TRUE(moved);
    if (c.shake.snapping) {
      for (Vec3 p : seen) {
        const Vec3 abs = p + Vec3{0.5f, 0, 0};
        EXPECT_EQ(abs.x, std::round(abs.x));
        EXPECT_EQ(abs.y, std::round(abs.y));
        EXPECT_EQ(abs.z, 0.0f);  // no strength on z
      }
    }
    if (c.shake.randomness == 0) {
      // Every swing reverses the last one exactly: all offsets lie on one line.
      const Vec3 axis = seen[0].Normalized();
      for (Vec3 p : seen) EXPECT_NEAR(Vec3::Cross(axis, p).Length(), 0.0f, 1e-3f);
    }
    Step(2);
    ExpectNear(n.Position(), {0.5f, 0, 0}, 1e-6f);
  }
}

TEST_F(Tweens, PunchesSwingBothWaysAndSettleOnTheStart) {
  dt = 1.0f / 60;
  node.SetLocalScale({1, 1, 1});
  node.SetLocalEulerAngles({0, 0, 30});
  TweenDef rotDef;
  rotDef.duration = 1.0f;
  rotDef.ease = EaseType::OutElastic;
  TweenDef scaleDef = rotDef;
  scaleDef.duration = 0.75f;
  tweens.PunchRotation(node, PunchDef{{0, 0, 20}, 5, 1}, rotDef);
  tweens.PunchScale(node, PunchDef{{1.025f, 1.025f, 1.025f}, 2, 0.5f}, scaleDef);
  float maxZ = -1000, minZ = 1000, maxS = 0, minS = 10;
  for (int i = 0; i < 70; ++i) {
    Step();
    float z = node.LocalEulerAngles().z;
    // Folds the angle from 0..360 into -180..180, so that a swing to -10, read as 350, counts as a
    // low value and not as a new maximum.
    if (z > 180) z -= 360;
    maxZ = std::max(maxZ, z);
    minZ = std::min(minZ, z);
    maxS = std::max(maxS, node.LocalScale().x);
    minS = std::min(minS, node.LocalScale().x);
  }
  EXPECT_GT(maxZ, 40.0f);  // towards start + punch
  EXPECT_LT(minZ, 20.0f);  // back past the start
  // The punch of 20 on a start of 30 caps the forward swing at 50.
  EXPECT_LE(maxZ, 50.0f + 1e-3f);
  EXPECT_GT(maxS, 1.5f);
  EXPECT_LT(minS, 1.0f);
  // The floor is 1 - 0.5 * 1.025 = 0.4875.
  EXPECT_GE(minS, 1.0f - 0.5f * 1.025f - 1e-4f);  // elasticity 0.5 halves the back swing at most
  EXPECT_EQ(tweens.ActiveCount(), 0u);
  EXPECT_NEAR(Quat::Angle(node.LocalRotation(), Quat::Euler(0, 0, 30)), 0.0f, 0.01f);
  EXPECT_EQ(node.LocalScale(), (Vec3{1, 1, 1}));
}

// The last `PunchDef` value, the elasticity, is 0 here, so y may swing up and come back but must
// not fall below its start at 0.
TEST_F(Tweens, APunchWithoutElasticityNeverSwingsBehindTheStart) {
  dt = 1.0f / 60;
  TweenDef def;
  def.duration = 1.0f;
  def.ease = EaseType::Linear;
  tweens.PunchPosition(node, PunchDef{{0, 2, 0}, 4, 0}, def);
  float lowest = 0, highest = 0;
  for (int i = 0; i < 61; ++i) {
    Step();
    lowest = std::min(lowest, node.Position().y);
    highest = std::max(highest, node.Position().y);
  }
  EXPECT_GE(lowest, 0.0f);
  EXPECT_GT(highest, 1.5f);
  EXPECT_EQ(node.Position().y, 0.0f);
}

}  // namespace
}  // namespace engine
