#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/rope.h"
#include "game/rig/target_matching.h"

namespace {

using engine::Vec3;

// The rig as levels build it: a bowl hanging from three ropes whose far ends are handles held at
// touch points; a grabbed handle is pulled after a follower by its drive.
struct RopeRig {
  engine::Runtime rt;
  engine::Scene& s = rt.GetScene();
  engine::Node& glass = s.CreateNode("glass");
  engine::Node* handles[3] = {};
  engine::Node* followers[3] = {};
  engine::Rope* ropes[3] = {};

  RopeRig() {
    const Vec3 touch[3] = {{-3, 4, 0}, {3, 4, 0}, {0, 6, 0}};
    const Vec3 attach[3] = {{-0.496f, 0.372f, 0}, {0.496f, 0.372f, 0}, {0, 0.62f, 0}};  // on the surface
    glass.SetPosition({0, 1, 0});
    engine::RigidBodyDef g;
    g.freezePosition = {false, false, true};
    g.freezeRotation = {true, true, true};
    glass.AddComponent<engine::RigidBody>(g);
    glass.AddComponent<engine::SphereCollider>(
        engine::SphereColliderDef{.center = {}, .radius = 0.6f, .isTrigger = false});
    for (int i = 0; i < 3; ++i) {
      auto& h = s.CreateNode("handle");
      h.SetPosition(touch[i]);
      engine::RigidBodyDef hd;
      hd.mass = 0.25f;
      hd.isKinematic = true;
      hd.freezePosition = {false, false, true};
      h.AddComponent<engine::RigidBody>(hd);
      h.AddComponent<engine::SphereCollider>(
          engine::SphereColliderDef{.center = {}, .radius = 0.25f, .isTrigger = false});
      auto& f = s.CreateNode("follower");
      f.SetPosition(touch[i]);
      auto& drive = h.AddComponent<game::TargetMatching>();
      drive.Target = &f;
      drive.IgnoreMass = true;
      auto& a = glass.CreateChild("attach");
      a.SetLocalPosition(attach[i]);
      engine::RopeDef r;
      r.start = &a;
      r.end = &h;
      r.segments = 16;
      r.slack = 1.02f;
      r.damping = 0.01f;
      ropes[i] = &s.CreateNode("rope").AddComponent<engine::Rope>(r);
      handles[i] = &h;
      followers[i] = &f;
    }
    s.Build();
  }
  void Seconds(float t) {
    for (int i = 0; i < static_cast<int>(std::lround(t * 50)); ++i) rt.StepFrame(0.02f);
  }
};

TEST(RopeRig, TheBowlSettlesUnderItsThreeRopes) {
  RopeRig rig;
  rig.Seconds(9);
  const Vec3 before = rig.glass.Position();
  rig.Seconds(1);
  EXPECT_LT((rig.glass.Position() - before).Length(), 0.001f);
  EXPECT_NEAR(rig.glass.Position().x, 0, 0.01f);
  EXPECT_LT(rig.glass.Position().y, 1);  // sagged a little into the slack
  for (auto* rope : rig.ropes) EXPECT_LT(rope->CurrentLength() / rope->RestLength(), 1.02f);
}

/// Grabs handle 0 after the rig settled and moves its follower `distance` units left over a second,
/// then holds it there for another second; returns the largest stretch of any rope.
float Pull(RopeRig& rig, float distance, float* lagEnd = nullptr) {
  rig.Seconds(2);
  engine::Node& handle = *rig.handles[0];
  handle.GetComponent<engine::RigidBody>()->SetKinematic(false);
  float peak = 0;
  for (int i = 1; i <= 100; ++i) {
    rig.followers[0]->SetPosition({-3 - distance * static_cast<float>(std::min(i, 50)) / 50.0f, 4, 0});
    rig.rt.StepFrame(0.02f);
    for (auto* rope : rig.ropes) peak = std::max(peak, rope->CurrentLength() / rope->RestLength());
  }
  if (lagEnd) *lagEnd = (handle.Position() - rig.followers[0]->Position()).Length();
  return peak;
}

TEST(RopeRig, AGrabbedHandleTracksItsFollower) {
  RopeRig rig;
  float lag = 1;
  const float peak = Pull(rig, 2, &lag);
  EXPECT_LT(lag, 0.08f);  // held off by the rope's pull against the drive's spring
  EXPECT_LT(peak, 1.05f);
}

TEST(RopeRig, AHardPullStretchesTheRopesWithoutBlowingUp) {
  RopeRig rig;
  const float peak = Pull(rig, 5);
  EXPECT_GT(peak, 1.05f);  // the other ropes hold the bowl back
  EXPECT_LT(peak, 1.3f);
  rig.Seconds(5);
  for (auto* rope : rig.ropes) EXPECT_LT(rope->CurrentLength() / rope->RestLength(), 1.3f);
  EXPECT_LT(std::abs(rig.glass.Position().x), 5.0f);
}

}  // namespace
