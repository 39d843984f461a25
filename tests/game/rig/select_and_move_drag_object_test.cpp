/*
 * Drags a kinematic body with injected pointer events and checks where it ends up, whether it is
 * left kinematic and how its rope is coloured. World points are projected through the scene's
 * camera to get pointer positions, so the cases can be written in world units. Each test adds what
 * it needs to the rig, builds the scene and then steps frames, because injected input takes effect
 * only when a frame runs.
 */
#include "game/rig/select_and_move_drag_object.h"

#include <gtest/gtest.h>

#include "engine/camera/camera.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/rope.h"
#include "game/rig/target_matching.h"

namespace {

using engine::Vec2;
using engine::Vec3;
using game::SelectAndMoveDragObject;

struct DragRig {
  engine::Runtime rt;
  // Initialisers run in declaration order, so the runtime has to stay above this reference, and
  // this reference above the object node.
  engine::Scene& s = rt.GetScene();
  engine::Camera* camera = nullptr;
  engine::Node& object = s.CreateNode("object");
  engine::RigidBody* body = nullptr;
  game::TargetMatching* drive = nullptr;
  SelectAndMoveDragObject* drag = nullptr;

  // Leaves the scene unbuilt so that a test can still add a Finish zone or a rope before it calls
  // Build.
  explicit DragRig(Vec3 at = {}) {
    auto& cam = s.CreateNode("camera");
    cam.SetPosition({0, 0, -10});
    camera = &cam.AddComponent<engine::Camera>();
    object.SetPosition(at);
    engine::RigidBodyDef d;
    // Starting kinematic, and with the drive disabled below, lets a test see that the press itself
    // changes both.
    d.isKinematic = true;
    d.useGravity = false;  // the drag's own placing is what is tested, not the drive's pull
    body = &object.AddComponent<engine::RigidBody>(d);
    object.AddComponent<engine::SphereCollider>(
        engine::SphereColliderDef{.center = {}, .radius = 0.5f, .isTrigger = false});
    drive = &object.AddComponent<game::TargetMatching>();
    drive->SetEnabled(false);
    drag = &object.AddComponent<SelectAndMoveDragObject>();
    drag->mRgbd = body;
    drag->targetMatching = drive;
  }
  void Finish(Vec3 at) {
    auto& zone = s.CreateNode("snap");
    zone.SetTag("Finish");
    zone.SetPosition(at);
    // The box reaches one unit each way from its centre: placed at x = 5 it spans 4 to 6, well
    // clear of an object at 0 or 1.
    zone.AddComponent<engine::BoxCollider>(engine::BoxColliderDef{.center = {}, .size = {2, 2, 2}, .isTrigger = true});
  }
  Vec2 Screen(Vec3 world) const {
    const Vec3 p = camera->WorldToScreenPoint(world);
    return {p.x, p.y};
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.StepFrame(0.02f);
  }
  /// Presses at `from`, moves the pointer to `to` over a few frames, releases there.
  void Drag(Vec3 from, Vec3 to) {
    rt.GetInput().InjectPointerDown(Screen(from));
    // The press gets a frame of its own, so the grab happens at `from` before the first move
    // arrives.
    Frames(1);
    for (int i = 1; i <= 10; ++i) {
      rt.GetInput().InjectPointerMove(Screen(Vec3::LerpUnclamped(from, to, static_cast<float>(i) / 10.0f)));
      Frames(1);
    }
    rt.GetInput().InjectPointerUp(Screen(to));
    Frames(1);
  }
};

// The grab is 0.2 right of and 0.1 above the centre, and that offset has to survive the move: a
// pointer at (2.2, 1.1) puts the centre at (2, 1). Centring the object on the pointer would miss
// by about 0.22.
TEST(SelectAndMoveDragObject, AnOffCentreGrabKeepsThatPointUnderThePointer) {
  DragRig r;
  r.s.Build();
  r.Frames(1);
  r.rt.GetInput().InjectPointerDown(r.Screen({0.2f, 0.1f, 0}));
  r.Frames(1);
  EXPECT_TRUE(r.drag->isFollowingMouse);
  EXPECT_FALSE(r.body->IsKinematic());
  EXPECT_TRUE(r.drive->IsEnabled());
  r.drive->SetEnabled(false);  // no drive target in this scene: only the drag places the object
  r.rt.GetInput().InjectPointerMove(r.Screen({2.2f, 1.1f, 0}));
  r.Frames(1);
  EXPECT_LT((r.object.Position() - Vec3{2, 1, 0}).Length(), 1e-3f);
}

// What counts is having left a Finish trigger, not merely being outside one. The first case ends
// at x = 1, outside the zone, yet stays free because it never left a trigger.
TEST(SelectAndMoveDragObject, ReleaseFixesTheBodyOutsideFinishTriggersAndFreesItInside) {
  struct Case {
    const char* name;
    Vec3 start;
    Vec3 end;
    bool kinematicAfter;
  };
  const Case cases[] = {
      {"never near a snap trigger", {0, 0, 0}, {1, 0, 0}, false},  // starts snapped
      {"dragged out of a snap trigger", {5, 0, 0}, {0, 0, 0}, true},
      {"dragged into a snap trigger", {0, 0, 0}, {5, 0, 0}, false},
  };
  for (const Case& c : cases) {
    DragRig r(c.start);
    r.Finish({5, 0, 0});
    r.s.Build();
    // Runs a frame at the starting place, so that in the second case the overlap with the zone
    // exists before the drag begins.
    r.Frames(1);
    r.Drag(c.start, c.end);
    EXPECT_FALSE(r.drag->isFollowingMouse) << c.name;
    EXPECT_FALSE(r.drive->IsEnabled()) << c.name;
    EXPECT_EQ(r.body->IsKinematic(), c.kinematicAfter) << c.name;
  }
}

TEST(SelectAndMoveDragObject, ColoursItsRopeByStretchWithoutBreakingIt) {
  struct Case {
    float minFactor, maxFactor;  // of the rope's length
    float expectedT;
  };
  // Hook and object are 4 apart. Limits of 2 and 3.6 put that past the maximum, so the blend stops
  // at 1; limits of 8 and 12 put it below the minimum, giving 0. Equal limits of 4 leave an empty
  // range, which has to give 0 and not a division by zero.
  for (const Case& c : {Case{0.5f, 0.9f, 1}, Case{1, 1, 0}, Case{2, 3, 0}}) {
    DragRig r({0, -2, 0});
    auto& hook = r.s.CreateNode("hook");
    hook.SetPosition({0, 2, 0});
    engine::RopeDef def;
    def.start = &hook;
    def.end = &r.object;
    auto& rope = r.s.CreateNode("rope").AddComponent<engine::Rope>(def);
    r.drag->mRope = &rope;
    // Pure blue and pure red make the red channel equal the blend factor and the blue channel one
    // minus it.
    r.drag->stdColor = {0, 0, 1, 1};
    r.drag->redColor = {1, 0, 0, 1};
    r.drag->minLengthValue = 4 * c.minFactor;
    r.drag->maxLengthValue = 4 * c.maxFactor;
    r.s.Build();
    r.Frames(3);
    const auto color = rope.GetColor("_Color");
    ASSERT_TRUE(color);
    EXPECT_NEAR(color->r, c.expectedT, 1e-3f);
    EXPECT_NEAR(color->b, 1 - c.expectedT, 1e-3f);
    EXPECT_TRUE(rope.IsPinned(engine::RopeEnd::End));
  }
}

}  // namespace
