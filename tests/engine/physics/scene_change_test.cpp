// Physics components on a node kept across a scene change, and what a destroyed body leaves behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "physics_test_support.h"

namespace {

using engine::Node;
using engine::RigidBody;
using engine::RigidBodyDef;
using engine::Rope;
using engine::RopeDef;
using engine::Scene;
using engine::Vec3;
using physics_test::Rig;

TEST(KeptNode, BodyColliderAndRopeMoveIntoTheNewScenesWorld) {
  Rig rig;
  Node& kept = rig.Node("kept", {0, 3, 0});
  kept.SetKeepOnSceneChange(true);
  RigidBodyDef def;
  def.useGravity = false;
  def.mass = 50;  // the rope's pull hardly slows it
  auto& body = kept.AddComponent<RigidBody>(def);
  kept.AddComponent<engine::SphereCollider>(engine::SphereColliderDef{.center = {}, .radius = 0.25f, .isTrigger = false});
  Node& left = kept.CreateChild("left");
  left.SetLocalPosition({-1, 0, 0});
  Node& right = kept.CreateChild("right");
  right.SetLocalPosition({1, 0, 0});
  RopeDef rd;
  rd.start = &left;
  rd.end = &right;
  rd.slack = 1.1f;
  auto& rope = kept.AddComponent<Rope>(rd);
  rig.scene.Build();
  rig.Steps(10);
  body.SetVelocity({1, 0, 0});
  rig.Steps(1);
  const float ropeLength = rope.RestLength();
  EXPECT_NEAR(ropeLength, 2.2f, 1e-4f);

  rig.rt.ChangeScene("next", [](Scene& s) {
    Node& floor = s.CreateNode("floor");
    floor.SetPosition({0, -0.5f, 0});
    floor.AddComponent<engine::BoxCollider>(
        engine::BoxColliderDef{.center = {}, .size = {40, 1, 40}, .isTrigger = false});
  });
  rig.rt.StepFrame(0.02f);  // the change happens at the end of this frame
  Scene& next = rig.rt.GetScene();
  ASSERT_EQ(&kept.GetScene(), &next);
  const Vec3 atChange = kept.Position();
  rig.rt.StepFrame(0.02f);
  // Pose and velocity came along.
  EXPECT_NEAR(body.Velocity().x, 1, 0.01f);
  EXPECT_NEAR(kept.Position().x - atChange.x, 0.02f, 1e-3f);
  EXPECT_NEAR(kept.Position().y, atChange.y, 1e-3f);

  // The body lives in the new world: its settings reach it, and it lands on the new scene's floor.
  body.SetMass(2);
  body.SetUseGravity(true);
  body.SetVelocity({0, 0, 0});
  for (int i = 0; i < 150; ++i) rig.rt.StepFrame(0.02f);
  EXPECT_NEAR(kept.Position().y, 0.25f, 0.02f);
  EXPECT_NEAR(body.Mass(), 2, 0);
  // The rope came with its length and still hangs between its ends.
  EXPECT_NEAR(rope.RestLength(), ropeLength, 1e-4f);
  EXPECT_LT((rope.Points().front() - left.Position()).Length(), 0.05f);
  EXPECT_LT((rope.Points().back() - right.Position()).Length(), 0.05f);
  const auto hits = next.System<engine::PhysicsWorld>().OverlapSphere(kept.Position(), 0.1f);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(&hits[0]->GetNode(), &kept);

  // Leaving for a third scene and being destroyed there frees everything in the world it is in.
  rig.rt.ChangeScene("third", {});
  rig.rt.StepFrame(0.02f);
  rig.rt.StepFrame(0.02f);
  rig.rt.GetScene().Destroy(kept);
  rig.rt.StepFrame(0.02f);
  EXPECT_EQ(rig.rt.GetScene().Find("kept"), nullptr);
}

TEST(KeptNode, AKeptRopesEndOnANodeLeftBehindGoesFree) {
  Rig rig;
  Node& hook = rig.Node("hook", {0, 3, 0});
  hook.SetKeepOnSceneChange(true);
  Node& post = rig.Node("post", {2, 3, 0});  // stays in the old scene
  RopeDef rd;
  rd.start = &hook;
  rd.end = &post;
  auto& rope = hook.AddComponent<Rope>(rd);
  rig.scene.Build();
  rig.Steps(5);
  rig.rt.ChangeScene("next", {});
  rig.rt.StepFrame(0.02f);
  EXPECT_EQ(rope.Attachment(engine::RopeEnd::Start), &hook);
  EXPECT_EQ(rope.Attachment(engine::RopeEnd::End), nullptr);
  for (int i = 0; i < 50; ++i) rig.rt.StepFrame(0.02f);
  // Swings down from the hook alone, from where it was.
  EXPECT_LT((rope.Points().front() - hook.Position()).Length(), 0.01f);
  EXPECT_LT(rope.Points().back().y, 2.5f);
  EXPECT_LT((rope.Points().back() - hook.Position()).Length(), 2.1f);
}

TEST(RopeIgnoreList, ABodyMadeAfterAnIgnoredOneWasDestroyedHoldsTheRope) {
  // A rope ignores the body at its end. Once that body is gone, a new body (which the allocator may
  // well place where the old one was) must hold the rope up like any other.
  for (bool destroyFirst : {true, false}) {
    Rig rig;
    Node& hook = rig.Node("hook", {-1, 1, 0});
    RigidBodyDef kin;
    kin.isKinematic = true;
    Node& holder = rig.Ball("holder", {1, 1, 0}, 0.1f, kin);
    RopeDef rd;
    rd.start = &hook;
    rd.end = &holder;
    rd.slack = 1.5f;
    auto& rope = rig.Node("rope", {0, 1, 0}).AddComponent<Rope>(rd);
    rig.scene.Build();
    rig.Steps(5);
    if (destroyFirst) {
      rig.scene.Destroy(*holder.GetComponent<RigidBody>());
      rig.Steps(1);
    }
    rig.Ball("prop", {0, 0.5f, 0}, 0.2f, kin);
    rig.Steps(150);
    float lowest = 10;
    for (Vec3 p : rope.Points()) lowest = std::min(lowest, std::fabs(p.x) < 0.05f ? p.y : lowest);
    EXPECT_GT(lowest, 0.65f) << (destroyFirst ? "after the end's body was destroyed" : "with it");
  }
}

}  // namespace
