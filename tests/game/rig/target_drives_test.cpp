#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/math/scalar.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/rig/placement_matching.h"
#include "game/rig/target_matching.h"

namespace {

using engine::Quat;
using engine::Vec3;
using game::PlacementMatching;

struct Driven {
  engine::Runtime rt;
  engine::Scene& s = rt.GetScene();
  engine::Node& node = s.CreateNode("body");
  engine::RigidBody* rb = nullptr;
  PlacementMatching* drive = nullptr;

  explicit Driven(Vec3 at, float mass = 1) {
    node.SetPosition(at);
    engine::RigidBodyDef d;
    d.mass = mass;
    d.useGravity = false;
    d.angularDamping = 0;
    rb = &node.AddComponent<engine::RigidBody>(d);
    node.AddComponent<engine::SphereCollider>(
        engine::SphereColliderDef{.center = {}, .radius = 0.1f, .isTrigger = false});
    drive = &node.AddComponent<PlacementMatching>();
  }
  void Build() {
    s.Build();
    rb->SetInertiaTensor({1, 1, 1});  // torques below are read before inertia shaping
  }
};

TEST(RigidbodyMatching, PositionForceIsSpringDamperLimitedAndMaskedByAxis) {
  struct Case {
    const char* name;
    Vec3 start;
    Vec3 velocity;
    float limit;
    game::EnableAxes axes;
    Vec3 expected;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"0.1 short, at rest", {-0.1f, 0, 0}, {}, inf, {}, {100, 0, 0}},
      {"closing at 1", {-0.1f, 0, 0}, {1, 0, 0}, inf, {}, {50, 0, 0}},
      {"limited to 30", {-0.1f, 0, 0}, {}, 30, {}, {30, 0, 0}},
      {"only y", {-0.1f, -0.1f, 0.1f}, {}, inf, {false, true, false}, {0, 100, 0}},
      {"no axis", {-0.1f, 0, 0}, {}, inf, {false, false, false}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    Driven d(c.start);
    d.drive->PositionDrive.ForceLimit = c.limit;
    d.drive->PositionDrive.EnableAxes = c.axes;
    d.Build();
    d.rb->SetVelocity(c.velocity);
    d.drive->OnPhysicsStep();
    const Vec3 f = d.rb->PendingForce();
    EXPECT_NEAR(f.x, c.expected.x, 1e-3f) << c.name;
    EXPECT_NEAR(f.y, c.expected.y, 1e-3f) << c.name;
    EXPECT_NEAR(f.z, c.expected.z, 1e-3f) << c.name;
  }
}

TEST(RigidbodyMatching, RotationTorqueTakesTheShorterWay) {
  struct Case {
    const char* name;
    Quat body;
    Vec3 targetEuler;
    Vec3 expected;  // before inertia shaping (unit inertia)
  };
  const float k = 1000 * engine::math::kDegToRad;
  const Case cases[] = {
      {"90 degrees about z", Quat::Identity(), {0, 0, 90}, {0, 0, 90 * k}},
      // The error quaternion of +170 against -170 has w < 0: unfolded it would read 340 degrees
      // and turn the body the long way round.
      {"across the half turn", Quat::AngleAxis(-170, {0, 0, 1}), {0, 0, 170}, {0, 0, -20 * k}},
      // Aligned, but stored with the opposite sign (as after a full turn): no torque at all.
      {"aligned after a full turn", Quat{0, 0, 0, -1}, {0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    Driven d({0, 0, 0});
    d.node.SetRotation(c.body);
    d.drive->TargetRotation = c.targetEuler;
    d.Build();
    d.drive->OnPhysicsStep();
    const Vec3 t = d.rb->PendingTorque();
    EXPECT_NEAR(t.x, c.expected.x, 0.5f) << c.name;
    EXPECT_NEAR(t.y, c.expected.y, 0.5f) << c.name;
    EXPECT_NEAR(t.z, c.expected.z, 0.5f) << c.name;
  }
}

TEST(RigidbodyMatching, TorqueIsShapedByTheInertiaAndDampedBySpin) {
  Driven d({0, 0, 0});
  d.drive->TargetRotation = {0, 0, 90};
  d.s.Build();
  const float iz = d.rb->InertiaTensor().z;  // a 1 kg ball of radius 0.1
  EXPECT_NEAR(iz, 0.4f * 0.01f, 1e-6f);
  d.rb->SetAngularVelocity({0, 0, 2});
  d.drive->OnPhysicsStep();
  EXPECT_NEAR(d.rb->PendingTorque().z, (1000 * engine::math::kPi / 2 - 50 * 2) * iz, 1e-3f);
  EXPECT_EQ(d.rb->MaxAngularVelocity(), std::numeric_limits<float>::infinity());  // the drive lifts the cap
}

// A tilted brick (unequal moments, principal axes off the world's): the torque is shaped by the
// inertia first, then limited and masked, and only then applied as a torque or an acceleration.
TEST(RigidbodyMatching, RotationIsShapedByTheInertiaBeforeItsLimitAxesAndMode) {
  const Quat tilt = Quat::Euler(20, 30, 10);
  const Vec3 errorAxis = Vec3{1, 1, 0}.Normalized();
  const float spring = 10;
  // At rest, so the damper adds nothing: the error torque before shaping.
  const Vec3 error = errorAxis * (15 * engine::math::kDegToRad * spring);
  struct Case {
    const char* name;
    float limit;
    game::EnableAxes axes;
    bool ignoreMass;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {"plain torque", inf, {}, false},
      {"as acceleration", inf, {}, true},
      {"limit above the shaped torque, below the raw one", 1, {}, false},
      {"limit below the shaped torque", 0.05f, {}, false},
      {"only z", inf, {false, false, true}, false},
      {"no axis", inf, {false, false, false}, false},
  };
  for (const Case& c : cases) {
    engine::Runtime rt;
    engine::Scene& s = rt.GetScene();
    engine::Node& node = s.CreateNode("brick");
    node.SetRotation(tilt);
    engine::RigidBodyDef def;
    def.useGravity = false;
    def.angularDamping = 0;
    auto& rb = node.AddComponent<engine::RigidBody>(def);
    node.AddComponent<engine::BoxCollider>(engine::BoxColliderDef{.center = {}, .size = {0.2f, 0.6f, 1}});
    auto& drive = node.AddComponent<PlacementMatching>();
    drive.RotationDrive.Spring = spring;
    drive.RotationDrive.ForceLimit = c.limit;
    drive.RotationDrive.EnableAxes = c.axes;
    drive.IgnoreMass = c.ignoreMass;
    drive.TargetRotation = (Quat::AngleAxis(15, errorAxis) * tilt).ToEuler();
    s.Build();
    const Vec3 moments = rb.InertiaTensor();
    EXPECT_NEAR(moments.x, (0.36f + 1) / 12, 1e-5f);  // m (b² + c²) / 12
    EXPECT_NEAR(moments.z, (0.04f + 0.36f) / 12, 1e-5f);
    // The world inertia and its inverse: R diag(I) R⁻¹.
    auto inertia = [&](Vec3 v) { return tilt * Vec3::Scale(moments, tilt.Inverse() * v); };
    auto inverse = [&](Vec3 v) {
      const Vec3 l = tilt.Inverse() * v;
      return tilt * Vec3{l.x / moments.x, l.y / moments.y, l.z / moments.z};
    };
    Vec3 torque = inertia(error);
    if (torque.Length() > c.limit) torque = torque / torque.Length() * c.limit;
    torque = {c.axes.X ? torque.x : 0, c.axes.Y ? torque.y : 0, c.axes.Z ? torque.z : 0};
    // One 0.02 s step from rest, the body's first: a plain torque turns it by I⁻¹ τ (with nothing
    // cut off, the error's own rate whatever the body's shape), an acceleration by τ.
    const Vec3 expected = (c.ignoreMass ? torque : inverse(torque)) * 0.02f;
    rt.StepFrame(0.02f);
    const Vec3 w = rb.AngularVelocity();
    EXPECT_NEAR(w.x, expected.x, 1e-4f) << c.name;
    EXPECT_NEAR(w.y, expected.y, 1e-4f) << c.name;
    EXPECT_NEAR(w.z, expected.z, 1e-4f) << c.name;
  }
}

TEST(RigidbodyMatching, IgnoringMassMovesLightAndHeavyBodiesAlongTheSamePath) {
  for (bool ignoreMass : {true, false}) {
    Driven light({0, 0, 0}, 0.5f);
    Driven heavy({0, 0, 0}, 4);
    for (Driven* d : {&light, &heavy}) {
      d->drive->IgnoreMass = ignoreMass;
      d->drive->TargetPosition = {1, 0, 0};
      d->s.Build();
    }
    for (int i = 0; i < 15; ++i) {
      light.rt.StepFrame(0.02f);
      heavy.rt.StepFrame(0.02f);
    }
    if (ignoreMass) {
      EXPECT_NEAR(light.node.Position().x, heavy.node.Position().x, 1e-4f);
      EXPECT_GT(light.node.Position().x, 0.5f);
    } else {
      EXPECT_GT(light.node.Position().x - heavy.node.Position().x, 0.1f);
    }
  }
}

TEST(TargetMatching, FollowsItsTargetNodeAndDoesNothingToAKinematicBody) {
  Driven d({0, 0, 0});
  d.drive->SetEnabled(false);
  auto& follow = d.node.AddComponent<game::TargetMatching>();
  auto& target = d.s.CreateNode("target");
  target.SetPosition({1, 2, 0});
  target.SetRotation(Quat::Euler(0, 0, 30));
  follow.Target = &target;  // plain force and torque: the inertia shaping makes the turn mass-free
  d.s.Build();
  for (int i = 0; i < 100; ++i) d.rt.StepFrame(0.02f);
  EXPECT_LT((d.node.Position() - Vec3{1, 2, 0}).Length(), 0.01f);
  EXPECT_LT(Quat::Angle(d.node.Rotation(), target.Rotation()), 1.0f);
  d.rb->SetKinematic(true);
  target.SetPosition({5, 5, 0});
  follow.OnPhysicsStep();
  EXPECT_EQ(d.rb->PendingForce(), Vec3{});
}

}  // namespace
