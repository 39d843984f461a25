/*
 * Steps a small scene frame by frame and checks what the timed helpers of ZuvoUtils do to nodes,
 * rectangles, animators and particles, and in which frame their callbacks run. Most routines are
 * started on a host component, whose start call already runs the routine up to its first wait;
 * later progress needs Step. The frame time and time scale decide how far each step goes. The
 * ZuvoValues tests at the end cover helpers that need no passing time, such as number, vector,
 * array and colour functions.
 */
#include "util/motion/zuvo_utils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/runtime.h"
#include "engine/render/animator.h"
#include "engine/render/particle_emitter.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text_label.h"
#include "engine/ui/ui_rect.h"

namespace MoreUtils {
namespace {

using engine::Vec3;

// Has no behaviour of its own; it is there because StartRoutine is called on a component.
class Host : public engine::Component {};

class ZuvoRoutines : public ::testing::Test {
 public:
  void SetUp() override {
    host = &hostNode.AddComponent<Host>();
    scene.Build();
    rt.StepFrame(dt);
  }
  // Reads dt anew for each frame, so a test can change the frame time before stepping.
  void Step(int frames = 1) {
    for (int i = 0; i < frames; ++i) rt.StepFrame(dt);
  }

  // A quarter is exact in binary, so sums of frame times carry no rounding and many results can be
  // compared with EXPECT_EQ.
  float dt = 0.25f;
  // Must stay above the scene and node references, which are initialised from it in declaration
  // order.
  engine::Runtime rt;
  engine::Scene& scene = rt.GetScene();
  engine::Node& hostNode = scene.CreateNode("host");
  engine::Node& node = scene.CreateNode("node");
  Host* host = nullptr;
};

TEST_F(ZuvoRoutines, MoveToStepsAtTheFrameTimesAndCompletesTheFrameAfterTimeOne) {
  std::vector<float> xs;
  int completedAfter = -1, frame = 0;
  // The update callback first runs inside the start call, at time 0, which gives the leading 0 in
  // xs. Frames 1 to 4 add 1, 2, 3 and 4. The completion comes one frame later, while the frame
  // counter, captured by reference, is 5.
  host->StartRoutine(ZuvoUtils::MoveTo(
      &node, {4, 0, 0}, 1.0f, 0, {}, [&] { completedAfter = frame; }, [&] { xs.push_back(node.Position().x); }));
  for (frame = 1; frame <= 6; ++frame) Step();
  EXPECT_EQ(xs, (std::vector<float>{0, 1, 2, 3, 4}));
  EXPECT_EQ(completedAfter, 5);
  EXPECT_EQ(node.Position().x, 4.0f);
}

TEST_F(ZuvoRoutines, ADelayedMoveReadsItsStartAfterTheDelayAndPausesWithTheTimeScale) {
  host->StartRoutine(ZuvoUtils::MoveTo(&node, {0, 10, 0}, 1.0f, 0.5f));
  Step();
  node.SetPosition({0, 2, 0});  // moved during the delay: kept as the start
  Step();
  EXPECT_FLOAT_EQ(node.Position().y, 2.0f);
  Step();
  // Each frame shows the time gathered so far and then adds its own. The move starts at 2 and
  // covers 8 in one second, so 0.25 s gives 2 + 8 * 0.25 = 4, and the first paused frame still
  // shows 0.5 s as 6.
  EXPECT_FLOAT_EQ(node.Position().y, 4.0f);
  rt.GetTime().SetTimeScale(0);
  Step();  // shows the time added in the frame before the pause
  EXPECT_FLOAT_EQ(node.Position().y, 6.0f);
  Step(5);
  EXPECT_FLOAT_EQ(node.Position().y, 6.0f);
  rt.GetTime().SetTimeScale(1);
  Step(4);
  EXPECT_EQ(node.Position().y, 10.0f);
}

TEST_F(ZuvoRoutines, EasedMovesWithOvershootingCurvesStayBetweenStartAndTarget) {
  dt = 1.0f / 60;
  // These curves leave the range 0 to 1 on their way, so without a clamp the node would pass its
  // start or its target.
  for (engine::EaseType ease : {engine::EaseType::OutBack, engine::EaseType::InElastic, engine::EaseType::Spring}) {
    node.SetPosition({0, 0, 0});
    node.SetRotation(engine::Quat::Identity());
    bool done = false;
    host->StartRoutine(ZuvoUtils::MoveRotateToEased(&node, {1, 0, 0}, {0, 90, 0}, 0.5f, 0, {}, [&] { done = true; }, {},
                                                    false, ease));
    float lo = 0, hi = 0;
    // Half a second is 30 frames. The limit of 40 leaves room for the completion and ends the loop
    // if it never comes.
    for (int i = 0; i < 40 && !done; ++i) {
      Step();
      lo = std::min(lo, node.Position().x);
      hi = std::max(hi, node.Position().x);
    }
    EXPECT_TRUE(done);
    EXPECT_GE(lo, 0.0f);
    EXPECT_LE(hi, 1.0f);
    EXPECT_NEAR(engine::Quat::Angle(node.Rotation(), engine::Quat::Euler(0, 90, 0)), 0.0f, 1e-3f);
  }
}

TEST_F(ZuvoRoutines, TranslateByTransformEndsAtThePoseTheOtherHadAtTheStart) {
  engine::Node& other = scene.CreateNode("other");
  other.SetPositionAndRotation({3, 0, 0}, engine::Quat::Euler(0, 0, 90));
  host->StartRoutine(ZuvoUtils::TranslateByTransform(&node, &other, 0.5f));
  Step();
  // The target was read when the routine started, so moving the other node now must not change
  // where this one ends.
  other.SetPosition({9, 9, 9});
  Step(3);
  EXPECT_EQ(node.Position(), (Vec3{3, 0, 0}));
  EXPECT_NEAR(engine::Quat::Angle(node.Rotation(), engine::Quat::Euler(0, 0, 90)), 0.0f, 1e-3f);
}

TEST_F(ZuvoRoutines, RotationsScaleAndRectangleMoves) {
  engine::Node& ui = scene.CreateNode("ui");
  auto& rect = ui.AddComponent<engine::UiRect>();
  rect.position = {10, 20};
  node.SetEulerAngles({0, 0, 0});
  host->StartRoutine(ZuvoUtils::RotateTo(&node, {0, 90, 0}, 0.5f));
  node.SetEulerAngles({0, 45, 0});  // the start was read inside the start call
  host->StartRoutine(ZuvoUtils::ScaleTo(&node, {2, 2, 2}, 0.5f));
  host->StartRoutine(ZuvoUtils::MoveToRectTranform(&rect, {50, 60, 99}, 0.5f));
  Step();
  // One frame is half of the 0.5 s, so each value is half-way: 45 of 90 degrees, scale 1.5 between
  // 1 and 2, and x 30 between 10 and 50.
  EXPECT_NEAR(engine::Quat::Angle(node.Rotation(), engine::Quat::Euler(0, 45, 0)), 0.0f, 0.1f);
  EXPECT_FLOAT_EQ(node.LocalScale().x, 1.5f);
  EXPECT_FLOAT_EQ(rect.position.x, 30.0f);
  Step(2);
  EXPECT_NEAR(engine::Quat::Angle(node.Rotation(), engine::Quat::Euler(0, 90, 0)), 0.0f, 1e-3f);
  EXPECT_EQ(node.LocalScale(), (Vec3{2, 2, 2}));
  // The rectangle's position has two parts, so the 99 passed as z has no effect.
  EXPECT_EQ(rect.position, (engine::Vec2{50, 60}));
  engine::Node& q = scene.CreateNode("q");
  host->StartRoutine(ZuvoUtils::RotateToWithQuaternion(&q, engine::Quat::Euler(90, 0, 0), 0.25f));
  Step(2);
  EXPECT_NEAR(engine::Quat::Angle(q.Rotation(), engine::Quat::Euler(90, 0, 0)), 0.0f, 1e-3f);
}

TEST_F(ZuvoRoutines, DurationsOfZeroAndBelowSetTheEndWithoutANaN) {
  int completes = 0;
  host->StartRoutine(ZuvoUtils::MoveTo(&node, {1, 2, 3}, 0.0f, 0, {}, [&] { ++completes; }));
  EXPECT_EQ(node.Position(), (Vec3{1, 2, 3}));
  Step();
  EXPECT_EQ(completes, 1);
  engine::Node& other = scene.CreateNode("other");
  // A negative duration completes inside the start call, with no step in between. The zero
  // duration above also sets its target there, but calls its completion one frame later.
  host->StartRoutine(ZuvoUtils::MoveRotateTo(&other, {5, 5, 5}, {0, 30, 0}, -1.0f, 0, {}, [&] { ++completes; }));
  EXPECT_EQ(other.Position(), (Vec3{5, 5, 5}));
  EXPECT_EQ(completes, 2);
}

TEST_F(ZuvoRoutines, ObjectShakeShakesOncePerFrameTimeThenReturns) {
  node.SetPosition({1, 1, 1});
  int shakes = 0, completes = 0;
  Vec3 last = node.Position();
  host->StartRoutine(ZuvoUtils::ObjectShake(&node, 0, 0.5f, 1.0f, [&] { ++completes; }));
  // The position is looked at before each step, so the shake made in the start call counts too.
  // One second holds four frames of 0.25 s, hence four shakes; the remaining steps see the node
  // back at its start.
  for (int i = 0; i < 8; ++i) {
    if (node.Position() != last && node.Position() != Vec3{1, 1, 1}) ++shakes;
    EXPECT_LE(Vec3::Distance(node.Position(), {1, 1, 1}), 0.5f + 1e-5f);
    last = node.Position();
    Step();
  }
  EXPECT_EQ(shakes, 4);
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(node.Position(), (Vec3{1, 1, 1}));
}

TEST_F(ZuvoRoutines, ShakeSignWithoutATimeBobsUntilStopped) {
  dt = 1.0f / 60;
  node.SetPosition({1, 2, 3});
  const engine::RoutineHandle h = host->StartRoutine(ZuvoUtils::ShakeSign(&node, 0, 5.0f, 0.5f));
  float lo = 3, hi = 3;
  for (int i = 0; i < 240; ++i) {
    Step();
    lo = std::min(lo, node.Position().z);
    hi = std::max(hi, node.Position().z);
    EXPECT_EQ(node.Position().x, 1.0f);
  }
  // The bob is centred on the starting z of 3 with a reach of 0.5. Four seconds of frames must
  // come close to both 2.5 and 3.5 without passing them.
  EXPECT_LT(lo, 2.6f);
  EXPECT_GT(hi, 3.4f);
  EXPECT_GE(lo, 2.5f - 1e-5f);
  EXPECT_LE(hi, 3.5f + 1e-5f);
  host->StopRoutine(h);
  // Read after the stop, so the ten frames that follow show whether anything still moves the node.
  const float z = node.Position().z;
  Step(10);
  EXPECT_EQ(node.Position().z, z);
  // A negative time ends at once without moving.
  node.SetPosition({0, 0, 7});
  EXPECT_FALSE(scene.Routines().IsRunning(host->StartRoutine(ZuvoUtils::ShakeSign(&node, -1, 5, 1))));
  EXPECT_EQ(node.Position().z, 7.0f);
}

TEST_F(ZuvoRoutines, LayerWeightsFadeOverTheirTime) {
  auto& animator = node.AddComponent<engine::Animator>();
  animator.SetLayerWeight(1, 0);
  host->StartRoutine(ZuvoUtils::SetLayerWeightTimed(&animator, 1, 1.0f, 1.0f));
  Step(2);
  // The weight is 0 in the start call and grows by 0.25 each frame, so two steps give 0.5.
  EXPECT_FLOAT_EQ(animator.GetLayerWeight(1), 0.5f);
  Step();
  EXPECT_FLOAT_EQ(animator.GetLayerWeight(1), 0.75f);
  Step(3);
  EXPECT_EQ(animator.GetLayerWeight(1), 1.0f);
}

TEST_F(ZuvoRoutines, RunCoCurrentCallsInOrder) {
  std::vector<std::string> calls;
  auto record = [&](const char* what) { return [&calls, what] { calls.emplace_back(what); }; };
  // With a time of 0 the update still runs once in the start call, and the completion waits for
  // the next frame. With -1 below, the update is skipped and the completion follows the start at
  // once.
  host->StartRoutine(ZuvoUtils::RunCoCurrent(nullptr, 0, 0, record("start"), record("update"), record("done")));
  EXPECT_EQ(calls, (std::vector<std::string>{"start", "update"}));
  Step();
  EXPECT_EQ(calls.back(), "done");
  calls.clear();
  host->StartRoutine(ZuvoUtils::RunCoCurrent(nullptr, -1, 0, record("start"), record("update"), record("done")));
  EXPECT_EQ(calls, (std::vector<std::string>{"start", "done"}));
  calls.clear();
  host->StartRoutine(ZuvoUtils::RunCoCurrent(nullptr, 0.5f, 0.25f, record("start"), record("update"), record("done")));
  EXPECT_TRUE(calls.empty());
  Step(5);
  // Nothing runs during the 0.25 s delay. The updates then fall at 0, 0.25 and 0.5 s, which makes
  // three, and the completion takes a frame of its own.
  EXPECT_EQ(calls, (std::vector<std::string>{"start", "update", "update", "update", "done"}));
}

TEST_F(ZuvoRoutines, DoMoveRotateEasedTweensBothAndCompletesWithTheRotation) {
  int completes = 0;
  // This one is called directly and not handed to StartRoutine. Delay and duration add up to 0.75
  // s, so two steps are too few and four are enough; two tweens run, yet the callback must come
  // once.
  ZuvoUtils::DoMoveRotateEased(&node, {2, 0, 0}, {0, 0, 45}, 0.5f, 0.25f, [&] { ++completes; },
                               engine::EaseType::InOutSine, false);
  Step(2);
  EXPECT_EQ(completes, 0);
  Step(2);
  EXPECT_EQ(completes, 1);
  EXPECT_EQ(node.Position(), (Vec3{2, 0, 0}));
  EXPECT_NEAR(engine::Quat::Angle(node.Rotation(), engine::Quat::Euler(0, 0, 45)), 0.0f, 1e-3f);
}

TEST_F(ZuvoRoutines, SelfCorrectingRateHalvesTheGapEverySecond) {
  dt = 1.0f / 3;
  rt.GetTime().SetTimeScale(3);  // a scaled frame of one second
  // The helper is given no frame time, so a frame has to be stepped first for the new one to take
  // effect. A speed of -1 over one second then halves the gap of 10, giving 5.
  Step();
  EXPECT_FLOAT_EQ(ZuvoUtils::SelfCorrectingRate(0, -1, 10), 5.0f);
  EXPECT_FLOAT_EQ(ZuvoUtils::SelfCorrectingRate(4, 0, 10), 4.0f);
  EXPECT_LT(ZuvoUtils::SelfCorrectingRate(4, 1, 10), 4.0f);  // a positive speed moves away
}

TEST_F(ZuvoRoutines, TryStopRoutineAlwaysLeavesTheHandleEmpty) {
  engine::RoutineHandle h = host->StartRoutine(ZuvoUtils::RunAfter(nullptr, 5, [] {}));
  // The call below empties h, so a copy is needed to ask whether the routine itself has ended.
  const engine::RoutineHandle copy = h;
  ZuvoUtils::TryStopRoutine(*host, h);
  EXPECT_TRUE(h.Empty());
  EXPECT_FALSE(scene.Routines().IsRunning(copy));
  ZuvoUtils::TryStopRoutine(*host, h);
  EXPECT_TRUE(h.Empty());
}

TEST_F(ZuvoRoutines, ParticlesRestartWithTheirChildren) {
  auto& parent = node.AddComponent<engine::ParticleEmitter>();
  // This emitter is never passed to a helper; its counts change only through the parent's.
  auto& child = node.CreateChild("sparks").AddComponent<engine::ParticleEmitter>();
  ZuvoUtils::PlayMultiple({&parent});
  EXPECT_EQ(parent.PlayCount(), 1);
  EXPECT_EQ(child.PlayCount(), 1);
  ZuvoUtils::TryReplayParticle(&parent);  // playing: left alone
  EXPECT_EQ(parent.PlayCount(), 1);
  ZuvoUtils::RestartParticle(&parent);
  EXPECT_EQ(parent.PlayCount(), 2);
  EXPECT_EQ(child.PlayCount(), 2);
  ZuvoUtils::StopMultiple({&parent});
  EXPECT_FALSE(parent.IsEmitting());
  EXPECT_FALSE(child.IsEmitting());
}

TEST_F(ZuvoRoutines, ThePointerOverUiTest) {
  EXPECT_FALSE(ZuvoUtils::IsTouchOverUI());  // no event system yet
  engine::Node& panel = scene.CreateNode("panel");
  panel.SetLayer(5);
  auto& rect = panel.AddComponent<engine::UiRect>();
  rect.anchor = {0, 0};
  rect.pivot = {0, 0};
  rect.size = {100, 100};
  panel.AddComponent<engine::Image>().SetBlocksPointer(true);
  // Called for its effect on the scene, not its result: the pointer test needs an event system to
  // give true.
  engine::EventSystem::Of(scene);
  rt.GetInput().InjectPointerMove({10, 10});
  Step();
  EXPECT_TRUE(ZuvoUtils::IsTouchOverUI());
  rt.GetInput().InjectPointerDown({600, 1200});
  Step();
  EXPECT_FALSE(ZuvoUtils::IsTouchOverUI());
}

TEST(ZuvoValues, ColoursNumbersVectorsAndArrays) {
  EXPECT_FLOAT_EQ(ZuvoUtils::Remap(5, 0, 10, 0, 100, false), 50);
  // The last argument clamps to the output range: 15 gives 100 with it and 150 without.
  EXPECT_FLOAT_EQ(ZuvoUtils::Remap(15, 0, 10, 0, 100, true), 100);
  EXPECT_FLOAT_EQ(ZuvoUtils::Remap(15, 0, 10, 0, 100, false), 150);
  EXPECT_FLOAT_EQ(ZuvoUtils::Remap(-5, 0, 10, 0, 100, true), 0);
  EXPECT_EQ(ZuvoUtils::SetMaterialColorAlpha({0.1f, 0.2f, 0.3f, 1}, 0.5f), (engine::Color{0.1f, 0.2f, 0.3f, 0.5f}));

  EXPECT_EQ(ZuvoUtils::zx({1, 2, 3}), (engine::Vec2{3, 1}));
  EXPECT_EQ(ZuvoUtils::yz({1, 2, 3}), (engine::Vec2{2, 3}));
  EXPECT_EQ(ZuvoUtils::xx({1, 2, 3}), (engine::Vec2{1, 1}));
  EXPECT_EQ(ZuvoUtils::SumVector2({1, 2, 3}, {10, 20}), (Vec3{11, 22, 3}));
  EXPECT_EQ(ZuvoUtils::SetToV3({4, 5}), (Vec3{4, 5, 0}));

  const std::vector<std::string> abc{"a", "b", "c"};
  EXPECT_EQ(ZuvoUtils::RemoveAtArray(abc, 1), (std::vector<std::string>{"a", "c"}));
  // An index outside the array, past the end or negative, gives the array back unchanged.
  EXPECT_EQ(ZuvoUtils::RemoveAtArray(abc, 3), abc);
  EXPECT_EQ(ZuvoUtils::RemoveAtArray(abc, -1), abc);
  EXPECT_EQ(ZuvoUtils::FindAllIndexof(std::vector<int>{1, 2, 1, 3}, 1), (std::vector<int>{0, 2}));
  EXPECT_TRUE(ZuvoUtils::FindAllIndexof(std::vector<int>{1, 2}, 9).empty());
  std::vector<int> empty, one{4}, many{1, 2, 3, 4, 5, 6, 7, 8};
  // Comparing addresses shows that the vector is shuffled in place and returned by reference.
  EXPECT_EQ(&ZuvoUtils::Shuffle(empty), &empty);
  EXPECT_EQ(ZuvoUtils::Shuffle(one), std::vector<int>{4});
  std::set<std::vector<int>> orders;
  for (int i = 0; i < 20; ++i) {
    std::vector<int> copy = many;
    ZuvoUtils::Shuffle(copy);
    std::vector<int> sorted = copy;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, many);
    orders.insert(copy);
  }
  // Eight elements have 40320 orders, so 20 shuffles rarely repeat one; the margin down to 15
  // keeps chance from failing the test.
  EXPECT_GT(orders.size(), 15u);
}

TEST(ZuvoValues, NodesAndAlphas) {
  engine::Runtime rt;
  engine::Scene& scene = rt.GetScene();
  engine::Node& parent = scene.CreateNode("parent");
  parent.SetPosition({10, 0, 0});
  engine::Node& a = parent.CreateChild("a");
  engine::Node& b = parent.CreateChild("b");
  a.SetLocalPosition({1, 2, 3});
  ZuvoUtils::SetLocalPosY(&a, 7);
  EXPECT_EQ(a.LocalPosition(), (Vec3{1, 7, 3}));
  // The parent stands at x = 10, so a world x of 0 needs a local x of -10.
  ZuvoUtils::SetGlobalPosX(&a, 0);
  EXPECT_EQ(a.Position(), (Vec3{0, 7, 3}));
  EXPECT_EQ(a.LocalPosition().x, -10.0f);
  ZuvoUtils::SetChildrenStatus(&parent, false);
  EXPECT_FALSE(a.IsActiveSelf());
  EXPECT_FALSE(b.IsActiveSelf());
  auto& image = a.AddComponent<engine::Image>();
  image.SetColor({1, 0, 0, 1});
  ZuvoUtils::SetImageAlpha(&image, 0.25f);
  EXPECT_EQ(image.GetColor(), (engine::Color{1, 0, 0, 0.25f}));
  auto& text = b.AddComponent<engine::TextLabel>();
  ZuvoUtils::SetText3DAlpha(&text, 0.5f);
  EXPECT_FLOAT_EQ(text.GetColor().a, 0.5f);
  EXPECT_FLOAT_EQ(text.GetColor().r, 1.0f);
}

}  // namespace
}  // namespace MoreUtils
