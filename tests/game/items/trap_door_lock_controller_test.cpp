#include "game/items/trap_door_lock_controller.h"

#include <gtest/gtest.h>

#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/math/quat.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"

namespace {

using engine::Vec3;
using game::TrapDoorLockController;

// Counts the solid contacts that the hitting body makes, so that a test can tell that a hit
// happened even when it changed nothing.
struct ContactCounter : engine::Component {
  explicit ContactCounter(bool countTriggers) : countTriggers_(countTriggers) {}
  int begun = 0;
  void OnContactBegin(engine::Collider&) override { begun += countTriggers_ ? 0 : 1; }
  void OnTriggerBegin(engine::Collider&) override { begun += countTriggers_ ? 1 : 0; }

 private:
  bool countTriggers_;
};

// A lock (a static box: the switch) with its lever, two leaves and the two indicators, and a body
// that is thrown at the switch.
struct LockScene {
  engine::Runtime rt;
  engine::Scene& s = rt.GetScene();
  engine::Node& lock = s.CreateNode("Lock");
  engine::Node& lever = s.CreateNode("Lever", &lock);
  engine::Node& left = s.CreateNode("Left");
  engine::Node& right = s.CreateNode("Right");
  engine::Node& red = s.CreateNode("Red");
  engine::Node& green = s.CreateNode("Green");
  engine::Node& hitter = s.CreateNode("Hitter");
  TrapDoorLockController* c = nullptr;
  ContactCounter* contacts = nullptr;

  explicit LockScene(float moveSpeedItem = 5, const char* hitterTag = "DragPoint", bool triggerSwitch = false) {
    lock.AddComponent<engine::BoxCollider>(
        engine::BoxColliderDef{.center = {}, .size = {1, 1, 1}, .isTrigger = triggerSwitch});
    c = &lock.AddComponent<TrapDoorLockController>();
    c->handle = &lever;
    c->handleActiveRot = {0, 0, 45};
    c->handleUnactiveRot = {0, 0, -45};
    c->moveItemLeft = &left;
    c->moveItemRight = &right;
    c->redRef = &red;
    c->greenRef = &green;
    left.SetLocalPosition({-1, 3, 0});
    right.SetLocalPosition({1, 3, 0});
    c->leftFinalPos = {-3, 3, 0};
    c->rightFinalPos = {3, 3, 0};
    c->moveSpeedItem = moveSpeedItem;
    c->moveSpeedHandle = 5;
    lever.SetLocalEulerAngles(c->handleUnactiveRot);

    hitter.SetTag(hitterTag);
    hitter.SetPosition({0, 10, 0});
    engine::RigidBodyDef d;
    d.useGravity = false;
    hitter.AddComponent<engine::RigidBody>(d);
    hitter.AddComponent<engine::SphereCollider>(engine::SphereColliderDef{.center = {}, .radius = 0.25f, .isTrigger = false});
    contacts = &hitter.AddComponent<ContactCounter>(triggerSwitch);
    s.Build();
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.StepFrame(1.0f / 60);
  }
  // Throws the body down onto the switch from just above it and waits for the contact.
  void Hit() {
    const int before = contacts->begun;
    hitter.SetPosition({0, 1.2f, 0});
    auto* rb = hitter.GetComponent<engine::RigidBody>();
    rb->SetVelocity({0, -4, 0});
    for (int i = 0; i < 30 && contacts->begun == before; ++i) rt.StepFrame(1.0f / 60);
    ASSERT_EQ(contacts->begun, before + 1) << "the body never reached the switch";
    hitter.SetPosition({0, 10, 0});
    rb->SetVelocity({});
  }
  float LeverAngleTo(Vec3 euler) const { return engine::Quat::Angle(lever.LocalRotation(), engine::Quat::Euler(euler)); }
};

TEST(TrapDoorLock, EachHandleHitTogglesAndThePartsEaseTowardsTheNewState) {
  LockScene l;
  l.c->OnLevelINIT();
  l.Frames(2);
  EXPECT_FALSE(l.green.IsActiveSelf());
  EXPECT_TRUE(l.red.IsActiveSelf());

  l.Hit();
  EXPECT_TRUE(l.c->currentLockState);
  l.Frames(1);
  EXPECT_TRUE(l.green.IsActiveSelf());
  EXPECT_FALSE(l.red.IsActiveSelf());
  // Eased, not snapped: after one frame the leaf is part of the way out.
  EXPECT_LT(l.left.LocalPosition().x, -1.0f);
  EXPECT_GT(l.left.LocalPosition().x, -3.0f);
  l.Frames(120);
  EXPECT_NEAR(l.left.LocalPosition().x, -3, 1e-3f);
  EXPECT_NEAR(l.right.LocalPosition().x, 3, 1e-3f);
  EXPECT_LT(l.LeverAngleTo(l.c->handleActiveRot), 0.5f);

  l.Hit();
  EXPECT_FALSE(l.c->currentLockState);
  l.Frames(120);
  EXPECT_TRUE(l.red.IsActiveSelf());
  EXPECT_FALSE(l.green.IsActiveSelf());
  EXPECT_NEAR(l.left.LocalPosition().x, -1, 1e-3f);
  EXPECT_NEAR(l.right.LocalPosition().x, 1, 1e-3f);
  EXPECT_LT(l.LeverAngleTo(l.c->handleUnactiveRot), 0.5f);
}

// A switch that is a trigger volume flips when a handle enters it, and the handle goes through.
TEST(TrapDoorLock, ATriggerSwitchFlipsOnEachEntry) {
  LockScene l(5, "DragPoint", true);
  l.c->OnLevelINIT();
  l.Hit();
  EXPECT_TRUE(l.c->currentLockState);
  l.Hit();
  EXPECT_FALSE(l.c->currentLockState);
}

TEST(TrapDoorLock, AHitInMidMotionReversesIt) {
  LockScene l(2);
  l.c->OnLevelINIT();
  l.Hit();
  l.Frames(5);
  l.Hit();
  ASSERT_FALSE(l.c->currentLockState);
  const float outward = l.left.LocalPosition().x;
  ASSERT_LT(outward, -1.2f);
  ASSERT_GT(outward, -2.8f);
  l.Frames(1);
  EXPECT_GT(l.left.LocalPosition().x, outward);
}

TEST(TrapDoorLock, EasingRateDecidesBetweenAJumpAndNoMotion) {
  struct Case {
    float moveSpeedItem;
    float leftXAfterOneFrame;
  };
  // At 60 frames a second: 60 × 1/60 is a factor of 1, 600 is cut to 1, 0 never moves.
  for (const Case& c : {Case{60, -3}, Case{600, -3}, Case{0, -1}}) {
    LockScene l(c.moveSpeedItem);
    l.c->OnLevelINIT();
    l.Hit();
    l.Frames(1);
    EXPECT_NEAR(l.left.LocalPosition().x, c.leftXAfterOneFrame, 1e-4f) << c.moveSpeedItem;
    l.Frames(60);
    EXPECT_NEAR(l.left.LocalPosition().x, c.leftXAfterOneFrame, 1e-4f) << c.moveSpeedItem;
  }
}

TEST(TrapDoorLock, ABodyWithoutTheHandleTagChangesNothing) {
  LockScene l(5, "Untagged");
  l.c->OnLevelINIT();
  l.Hit();
  l.Frames(30);
  EXPECT_FALSE(l.c->currentLockState);
  EXPECT_TRUE(l.red.IsActiveSelf());
  EXPECT_NEAR(l.left.LocalPosition().x, -1, 1e-6f);
}

TEST(TrapDoorLock, ResetSnapsThePartsBackAndTheNextLoadStartsOff) {
  LockScene l;
  l.c->OnLevelINIT();
  l.Hit();
  l.Frames(120);
  ASSERT_NEAR(l.left.LocalPosition().x, -3, 1e-3f);

  l.c->OnLevelRESET();
  EXPECT_FALSE(l.c->isActive);
  EXPECT_EQ(l.left.LocalPosition(), Vec3(-1, 3, 0));
  EXPECT_EQ(l.right.LocalPosition(), Vec3(1, 3, 0));
  EXPECT_LT(l.LeverAngleTo(l.c->handleUnactiveRot), 1e-3f);
  // Inactive: hits still flip the state, but nothing moves or lights up, and the next load
  // turns the lock off again.
  l.Hit();
  EXPECT_FALSE(l.c->currentLockState);
  l.Hit();
  EXPECT_TRUE(l.c->currentLockState);
  l.Frames(30);
  EXPECT_EQ(l.left.LocalPosition(), Vec3(-1, 3, 0));
  EXPECT_TRUE(l.green.IsActiveSelf());  // the indicators are left as the reset found them
  EXPECT_FALSE(l.red.IsActiveSelf());

  l.c->OnLevelINIT();
  EXPECT_FALSE(l.c->currentLockState);
  l.Frames(30);
  EXPECT_EQ(l.left.LocalPosition(), Vec3(-1, 3, 0));
  EXPECT_TRUE(l.red.IsActiveSelf());
  EXPECT_FALSE(l.green.IsActiveSelf());
}

}  // namespace
