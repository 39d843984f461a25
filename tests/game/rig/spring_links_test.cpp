/*
 * Checks the one-way spring link between two bodies and the tracker that eases a node towards the
 * centroid of others. Scenes are kept so small that one step has a result that can be worked out
 * by hand, and the expected numbers rest on the components' default settings wherever a test sets
 * none. The order is to wire the references, build the scene, set velocities if needed and only
 * then step.
 */
#include <gtest/gtest.h>

#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/rig/spring_connection.h"
#include "game/rig/spring_object_mid_finder.h"

namespace {

using engine::Vec3;
using game::SpringConnection;
using game::SpringObjectMidFinder;

engine::Node& FloatingBall(engine::Scene& s, const char* name, Vec3 at) {
  engine::Node& n = s.CreateNode(name);
  n.SetPosition(at);
  engine::RigidBodyDef d;
  d.useGravity = false;
  d.angularDamping = 0;
  n.AddComponent<engine::RigidBody>(d);
  n.AddComponent<engine::SphereCollider>(engine::SphereColliderDef{.center = {}, .radius = 0.1f, .isTrigger = false});
  return n;
}

TEST(SpringConnection, PullsOnlyABeyondTheRestLengthWithSpringAndDamper) {
  struct Case {
    const char* name;
    float distance;
    float velocityA;  // along x; B sits at +x
    float velocityB;
    float expectedForceOnA;
  };
  // The expected force is 10 * (distance - 5) + 1 * (velocityB - velocityA), and zero inside the
  // rest length. For A moving at -2 and 6 away from B, that is 10 + 2 = 12, a speed change of 0.24
  // in one step.
  const Case cases[] = {
      {"at the rest length", 5, 0, 0, 0},
      {"one unit beyond, at rest", 6, 0, 0, 10},
      {"beyond and moving apart at 2", 6, -2, 0, 10 + 2},
      {"beyond and closing at 2", 6, 2, 0, 10 - 2},
      // The damper acts on the relative velocity: B running away drags A along.
      {"beyond, B moving away at 2", 6, 0, 2, 10 + 2},
      {"beyond, both moving together", 6, 3, 3, 10},
      {"inside, moving apart: no damping", 4, -2, 0, 0},
  };
  for (const Case& c : cases) {
    engine::Runtime rt;
    engine::Scene& s = rt.GetScene();
    auto& a = FloatingBall(s, "a", {0, 0, 0});
    auto& b = FloatingBall(s, "b", {c.distance, 0, 0});
    auto& link = a.AddComponent<SpringConnection>();
    link.TransformA = &a;
    link.TransformB = &b;
    s.Build();
    auto& rbA = *a.GetComponent<engine::RigidBody>();
    auto& rbB = *b.GetComponent<engine::RigidBody>();
    // Set before the only step, so the force comes from exactly the distance and velocities in the
    // table.
    rbA.SetVelocity({c.velocityA, 0, 0});
    rbB.SetVelocity({c.velocityB, 0, 0});
    rt.StepFrame(0.02f);
    // One step of force F on 1 kg changes the speed by F * 0.02.
    EXPECT_NEAR(rbA.Velocity().x - c.velocityA, c.expectedForceOnA * 0.02f, 1e-4f) << c.name;
    EXPECT_NEAR(rbA.Velocity().y, 0, 1e-6f) << c.name;
    EXPECT_EQ(rbB.Velocity(), (Vec3{c.velocityB, 0, 0})) << c.name;  // B is never pulled
  }
}

TEST(SpringConnection, DisabledDoesNothingAndResetPutsABackAtRest) {
  engine::Runtime rt;
  engine::Scene& s = rt.GetScene();
  auto& a = FloatingBall(s, "a", {0, 0, 0});
  auto& b = FloatingBall(s, "b", {8, 0, 0});
  auto& link = a.AddComponent<SpringConnection>();
  link.TransformA = &a;
  link.TransformB = &b;
  // The balls are 8 apart, 3 beyond the rest length, so an enabled link would pull at once and the
  // zero velocity below proves that it is off.
  link.SetEnabled(false);
  s.Build();
  rt.StepFrame(0.02f);
  auto& rbA = *a.GetComponent<engine::RigidBody>();
  EXPECT_EQ(rbA.Velocity(), Vec3{});
  link.SetEnabled(true);
  for (int i = 0; i < 10; ++i) rt.StepFrame(0.02f);
  EXPECT_GT(a.Position().x, 0.01f);
  // A was placed at the origin, so that is where it has to return. Its velocity must be cleared as
  // well, or the next step would carry it away again.
  link.ResetPosition();
  EXPECT_EQ(a.Position(), Vec3{});
  EXPECT_EQ(rbA.Velocity(), Vec3{});
}

TEST(SpringObjectMidFinder, EasesTowardsTheCentroidByRateTimesStep) {
  struct Case {
    float speed;
    float expectedX;  // from 0 towards a centroid at x = 2 in one 0.02 s step
  };
  // The share of the way covered is speed * 0.02, capped at 1. A speed of 25 covers half, from 0
  // to 1; 50 arrives exactly; 500 would give 10 and overshoot to x = 20 without the cap.
  for (const Case& c : {Case{50, 2}, Case{500, 2}, Case{25, 1}, Case{0, 0}}) {
    engine::Runtime rt;
    engine::Scene& s = rt.GetScene();
    auto& p = s.CreateNode("p");
    // The heights 3 and -3 cancel out, which puts the centroid at (2, 0).
    p.SetPosition({1, 3, 0});
    auto& q = s.CreateNode("q");
    q.SetPosition({3, -3, 0});
    auto& tracker = s.CreateNode("mid").AddComponent<SpringObjectMidFinder>();
    tracker.transforms = {&p, &q};
    tracker.itemMoveSpeed = c.speed;
    s.Build();
    rt.StepFrame(0.02f);
    EXPECT_NEAR(tracker.GetNode().Position().x, c.expectedX, 1e-5f) << c.speed;
    EXPECT_NEAR(tracker.GetNode().Position().y, 0, 1e-5f) << c.speed;
  }
}

TEST(SpringObjectMidFinder, SetToMiddleTakesOneFrameStepNotAJump) {
  engine::Runtime rt;
  engine::Scene& s = rt.GetScene();
  auto& p = s.CreateNode("p");
  p.SetPosition({4, 0, 0});
  auto& tracker = s.CreateNode("mid").AddComponent<SpringObjectMidFinder>();
  tracker.transforms = {&p};
  tracker.itemMoveSpeed = 15;
  tracker.SetEnabled(false);  // no physics-step easing
  s.Build();
  // Gives SetToMiddle its frame time of 1/60 s. The tracker is disabled, so this frame does not
  // move it and the whole distance measured below comes from the direct call.
  rt.StepFrame(1.0f / 60);
  tracker.SetToMiddle();  // 15 * 1/60 = a quarter of the way
  EXPECT_NEAR(tracker.GetNode().Position().x, 1, 1e-5f);
}

}  // namespace
