#include "game/items/equipable_item.h"

#include <gtest/gtest.h>

#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/math/quat.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/rig/glass_character_controller.h"

namespace {

using engine::Vec3;
using game::EquipableItem;

// A receiver that counts deliveries.
struct Receiver : engine::Component, game::IInteraction {
  int taken = 0;
  engine::Node* last = nullptr;
  void OnInteractionEnter(engine::Node& myTransform) override {
    ++taken;
    last = &myTransform;
  }
};

engine::Node& KinematicSphere(engine::Scene& s, const char* name, const char* tag, Vec3 at, bool trigger) {
  engine::Node& n = s.CreateNode(name);
  n.SetTag(tag);
  n.SetPosition(at);
  engine::RigidBodyDef d;
  d.isKinematic = true;
  n.AddComponent<engine::RigidBody>(d);
  n.AddComponent<engine::SphereCollider>(engine::SphereColliderDef{.center = {}, .radius = 0.25f, .isTrigger = trigger});
  return n;
}

// A ball on a stand, two handles (kinematic bodies tagged "DragPoint", as resting handles are), a
// "CrashObj" trigger that is a receiver and one that is not.
struct CarryScene {
  engine::Runtime rt;
  engine::Scene& s = rt.GetScene();
  engine::Node& stand = s.CreateNode("Stand");
  engine::Node& ball = s.CreateNode("Ball", &stand);
  engine::Node& handleA = KinematicSphere(s, "HandleA", "DragPoint", {-5, 0, 0}, false);
  engine::Node& handleB = KinematicSphere(s, "HandleB", "DragPoint", {-5, 5, 0}, false);
  engine::Node& cannon = s.CreateNode("Cannon");
  engine::Node& bin = s.CreateNode("Bin");
  EquipableItem* item = nullptr;
  Receiver* receiver = nullptr;

  explicit CarryScene(float followSpeed = 10) {
    stand.SetPosition({1, 1, 0});
    ball.SetLocalPosition({1, 0, 0});  // world (2, 1, 0)
    ball.SetTag("Equipable");
    engine::RigidBodyDef d;
    d.isKinematic = true;
    ball.AddComponent<engine::RigidBody>(d);
    ball.AddComponent<engine::SphereCollider>(engine::SphereColliderDef{.center = {}, .radius = 0.3f, .isTrigger = true});
    item = &ball.AddComponent<EquipableItem>();
    item->followSpeed = followSpeed;
    item->followOffset = {0, -0.5f, 0};
    cannon.SetTag("CrashObj");
    cannon.SetPosition({10, 0, 0});
    cannon.AddComponent<engine::BoxCollider>(engine::BoxColliderDef{.center = {}, .size = {1, 1, 1}, .isTrigger = true});
    receiver = &cannon.AddComponent<Receiver>();
    bin.SetTag("CrashObj");
    bin.SetPosition({10, 10, 0});
    bin.AddComponent<engine::BoxCollider>(engine::BoxColliderDef{.center = {}, .size = {1, 1, 1}, .isTrigger = true});
    s.Build();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.StepFrame(1.0f / 60);
  }
  // Brings a handle onto the ball and lets the overlap begin.
  void Touch(engine::Node& handle) {
    handle.SetPosition(ball.Position());
    Frames(2);
  }
  // Moves the handle so that the carried ball (at the handle plus the offset) reaches `to`.
  void CarryTo(engine::Node& handle, Vec3 to) {
    handle.SetPosition(to - item->followOffset);
    Frames(90);
  }
};

TEST(EquipableItem, FollowsTheHandleThatTouchesItAndNoOther) {
  CarryScene c;
  c.item->OnLevelINIT();
  c.Frames(2);
  EXPECT_FALSE(c.item->isFollowing);
  c.Touch(c.handleA);
  ASSERT_TRUE(c.item->isFollowing);
  EXPECT_EQ(c.item->dragMoverTr, &c.handleA);

  c.handleA.SetPosition({-3, 4, 0});
  c.Frames(120);
  EXPECT_LT(Vec3::Distance(c.ball.Position(), Vec3(-3, 3.5f, 0)), 1e-3f);

  // A second handle touching the carried ball does not take it over.
  c.handleB.SetPosition(c.ball.Position());
  c.Frames(3);
  c.handleB.SetPosition({-8, 8, 0});
  c.Frames(60);
  EXPECT_EQ(c.item->dragMoverTr, &c.handleA);
  EXPECT_LT(Vec3::Distance(c.ball.Position(), Vec3(-3, 3.5f, 0)), 1e-3f);
}

TEST(EquipableItem, FollowRateGivesAJumpAnEaseOrNoMotion) {
  struct Case {
    float followSpeed;
    float fractionAfterOneFrame;  // of the way from the start to the target
  };
  for (const Case& k : {Case{60, 1}, Case{1000, 1}, Case{6, 0.1f}, Case{0, 0}}) {
    CarryScene c(k.followSpeed);
    c.item->OnLevelINIT();
    c.Touch(c.handleA);
    ASSERT_TRUE(c.item->isFollowing);
    const Vec3 start = c.ball.Position();
    const Vec3 target = c.handleA.Position() + c.item->followOffset;
    c.Frames(1);
    const Vec3 expected = start + (target - start) * k.fractionAfterOneFrame;
    EXPECT_LT(Vec3::Distance(c.ball.Position(), expected), 1e-4f) << k.followSpeed;
  }
}

TEST(EquipableItem, IsHandedOnceToAReceiverAndDroppedWhereThereIsNone) {
  CarryScene c;
  c.item->OnLevelINIT();
  c.Touch(c.handleA);
  c.CarryTo(c.handleA, c.cannon.Position());
  EXPECT_EQ(c.receiver->taken, 1);
  EXPECT_EQ(c.receiver->last, &c.ball);
  EXPECT_FALSE(c.item->isFollowing);
  EXPECT_FALSE(c.item->mCollider->IsEnabled());
  // With its collider off the ball can neither be taken up again nor delivered twice.
  c.Touch(c.handleA);
  EXPECT_FALSE(c.item->isFollowing);
  EXPECT_EQ(c.receiver->taken, 1);

  CarryScene d;
  d.item->OnLevelINIT();
  d.Touch(d.handleA);
  d.CarryTo(d.handleA, d.bin.Position());
  EXPECT_FALSE(d.item->isFollowing);
  EXPECT_TRUE(d.item->mCollider->IsEnabled());
  const Vec3 dropped = d.ball.Position();
  EXPECT_LT(Vec3::Distance(dropped, d.bin.Position()), 1.0f);
  d.handleA.SetPosition({-5, -5, 0});
  d.Frames(30);
  EXPECT_EQ(d.ball.Position(), dropped);  // it stays at the edge of the bin
}

TEST(EquipableItem, ResetPutsItBackAndTheNextLoadMakesItUsableAgain) {
  CarryScene c;
  c.item->OnLevelINIT();
  c.Touch(c.handleA);
  c.CarryTo(c.handleA, c.cannon.Position());
  c.ball.SetActive(false);  // a cannon hides what it takes
  c.item->OnLevelRESET();
  EXPECT_FALSE(c.item->isFollowing);
  EXPECT_EQ(c.item->dragMoverObject, nullptr);
  EXPECT_LT(Vec3::Distance(c.ball.LocalPosition(), Vec3(1, 0, 0)), 1e-5f);
  EXPECT_FALSE(c.ball.IsActiveSelf());  // left as it was until the load

  c.item->OnLevelINIT();
  EXPECT_TRUE(c.ball.IsActiveSelf());
  EXPECT_TRUE(c.item->mCollider->IsEnabled());
  c.Touch(c.handleA);
  EXPECT_TRUE(c.item->isFollowing);
}

TEST(EquipableItem, ACarriedItemLooksAlongTheLineFromTheGlassThroughTheHandle) {
  CarryScene c(1000);
  // The glass only lends its position here: its node stays off, so none of its own calls run.
  engine::Node& glassNode = c.s.CreateNode("Glass");
  glassNode.SetActive(false);
  glassNode.SetPosition({0, -4, 0});
  auto& glass = glassNode.AddComponent<game::GlassCharacterController>();
  game::GlassCharacterController::Instance = &glass;
  c.item->OnLevelINIT();
  c.Touch(c.handleA);
  ASSERT_EQ(c.item->charTransf, &glassNode);
  c.handleA.SetPosition({3, 0, 0});
  c.Frames(2);
  const Vec3 along = (Vec3(3, 0, 0) - Vec3(0, -4, 0)).Normalized();
  EXPECT_GT(Vec3::Dot(c.ball.Forward(), along), 0.95f);
  EXPECT_NEAR(c.ball.Forward().z, 0, 1e-4f);
  game::GlassCharacterController::Instance = nullptr;
}

}  // namespace
