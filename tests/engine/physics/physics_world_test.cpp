/*
 * The physics world is stepped in frames of 0.02 s and compared with results worked out by hand.
 * The step tests cover forces, torques, gravity, kinematic bodies and repeatability, the event
 * tests cover when contacts and triggers begin and end, and the rebuild test counts how often
 * bodies are built again. Scenes are filled first, then built, and changes made by code are picked
 * up by the next Steps call. Events are read from a log that EventLog components fill in callback
 * order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "physics_test_support.h"

namespace {

using engine::ForceMode;
using engine::RigidBody;
using engine::RigidBodyDef;
using engine::Vec3;
using physics_test::EventLog;
using physics_test::Rig;

// Without gravity and angular damping, the speeds in these tests come only from what the test
// applies.
RigidBodyDef Floating(float mass = 1) {
  RigidBodyDef d;
  d.mass = mass;
  d.useGravity = false;
  d.angularDamping = 0;
  return d;
}

TEST(PhysicsStep, OneStepForceGivesForceTimesStepOverMass) {
  struct Case {
    ForceMode mode;
    float mass;
    float expected;  // speed after one step of a 10-unit push
  };
  // With mass 2 and a push of 10, the expected speeds are 0.1, 0.2, 5 and 10. Force and
  // Acceleration are multiplied by the step time, Force and Impulse are divided by the mass, and
  // VelocityChange is taken as it is.
  const Case cases[] = {{ForceMode::Force, 2, 10 * 0.02f / 2},
                        {ForceMode::Acceleration, 2, 10 * 0.02f},
                        {ForceMode::Impulse, 2, 10.0f / 2},
                        {ForceMode::VelocityChange, 2, 10}};
  for (const Case& c : cases) {
    Rig rig;
    auto& n = rig.Ball("ball", {0, 0, 0}, 0.5f, Floating(c.mass));
    rig.scene.Build();
    auto& rb = *n.GetComponent<RigidBody>();
    rb.AddForce({10, 0, 0}, c.mode);
    rig.Steps(1);
    EXPECT_NEAR(rb.Velocity().x, c.expected, 1e-5f) << static_cast<int>(c.mode);
    rig.Steps(1);  // the force acted for one step only
    EXPECT_NEAR(rb.Velocity().x, c.expected, 1e-5f) << static_cast<int>(c.mode);
  }
}

TEST(PhysicsStep, TorqueAsAccelerationIgnoresInertia) {
  Rig rig;
  auto& n = rig.Ball("ball", {0, 0, 0}, 0.5f, Floating(3));
  rig.scene.Build();
  auto& rb = *n.GetComponent<RigidBody>();
  // Lifts the cap on angular speed, so that only the torque and the moment decide the result.
  rb.SetMaxAngularVelocity(std::numeric_limits<float>::infinity());
  rb.AddTorque({0, 0, 50}, ForceMode::Acceleration);
  rig.Steps(1);
  EXPECT_NEAR(rb.AngularVelocity().z, 50 * 0.02f, 1e-4f);
  // A plain torque is divided by the moment: 0.4 m r² for a ball.
  rb.SetAngularVelocity({});
  rb.AddTorque({0, 0, 50});
  rig.Steps(1);
  EXPECT_NEAR(rb.InertiaTensor().z, 0.4f * 3 * 0.25f, 1e-5f);
  // The moment is 0.4 * 3 * 0.25 = 0.3, so a torque of 50 over 0.02 s gives about 3.33 rad/s. As
  // an acceleration the same 50 gave 1 rad/s.
  EXPECT_NEAR(rb.AngularVelocity().z, 50 * 0.02f / (0.4f * 3 * 0.25f), 1e-3f);
}

TEST(PhysicsStep, ATorqueOnABodyTurnedByCodeActsAboutItsNewAxes) {
  Rig rig;
  auto& n = rig.Node("brick", {0, 0, 0});
  auto& rb = n.AddComponent<RigidBody>(Floating());
  // Three different side lengths give three different moments, so using the wrong axis changes the
  // result.
  n.AddComponent<engine::BoxCollider>(engine::BoxColliderDef{.center = {}, .size = {0.2f, 0.6f, 1}});
  rig.scene.Build();
  rb.SetMaxAngularVelocity(std::numeric_limits<float>::infinity());
  // One step in the original pose comes first, so the turn below changes a body the world already
  // knows.
  rig.Steps(1);
  // Stood on end by code: its long side (least moment, 0.4 / 12) now lies along world y.
  n.SetRotation(engine::Quat::AngleAxis(90, {1, 0, 0}));
  rb.AddTorque({0, 0.1f, 0});
  rig.Steps(1);
  // About 0.06 rad/s. With the moment of the old y axis, 1.04 / 12, it would be only about 0.023.
  EXPECT_NEAR(rb.AngularVelocity().y, 0.1f * 0.02f / (0.4f / 12), 1e-5f);
  EXPECT_NEAR(rb.AngularVelocity().x, 0, 1e-6f);
}

TEST(PhysicsStep, AngularSpeedIsCappedAfterEverySubstep) {
  Rig rig;
  auto& n = rig.Ball("ball", {0, 0, 0}, 0.5f, Floating());
  rig.scene.Build();
  auto& rb = *n.GetComponent<RigidBody>();
  // Without a cap, one step would give 1000 * 0.02 = 20 rad/s. The test sets no limit of its own,
  // so the 7 expected below is the default.
  rb.AddTorque({0, 0, 1000}, ForceMode::Acceleration);
  rig.Steps(1);
  EXPECT_NEAR(rb.AngularVelocity().Length(), 7, 1e-4f);
}

TEST(PhysicsStep, BodiesFallAndFrozenAxesHold) {
  Rig rig;
  RigidBodyDef frozen;
  frozen.freezePosition = {true, false, true};
  auto& free = rig.Ball("free", {0, 10, 0}, 0.5f);
  auto& locked = rig.Ball("locked", {5, 10, 0}, 0.5f, frozen);
  rig.scene.Build();
  // Pushes along the two frozen axes, so the checks show that freezing holds against a velocity
  // and not merely at rest.
  locked.GetComponent<RigidBody>()->SetVelocity({3, 0, 3});
  rig.Steps(50);  // one second
  // The exact fall after one second is 4.905 m. The tolerance leaves room for the error of adding
  // the motion up in steps.
  EXPECT_NEAR(free.Position().y, 10 - 0.5f * 9.81f, 0.1f);
  EXPECT_NEAR(locked.Position().x, 5, 1e-5f);
  EXPECT_NEAR(locked.Position().z, 0, 1e-5f);
  EXPECT_LT(locked.Position().y, 6);
}

TEST(PhysicsStep, KinematicSwitchKeepsThePoseAndADynamicBodyStartsAtRest) {
  Rig rig;
  RigidBodyDef kin;
  kin.isKinematic = true;
  auto& n = rig.Ball("ball", {1, 2, 0}, 0.5f, kin);
  rig.scene.Build();
  auto& rb = *n.GetComponent<RigidBody>();
  rig.Steps(10);
  EXPECT_EQ(n.Position(), (Vec3{1, 2, 0}));  // held
  n.SetPosition({1, 3, 0});                  // moved by code
  rig.Steps(1);
  rb.SetKinematic(false);
  rig.Steps(1);
  // One step of falling covers only about 0.004 m, so the tolerance separates a start from rest at
  // y = 3 from one that carries some speed over. The old height of 2 would fail as well.
  EXPECT_NEAR(n.Position().y, 3 - 9.81f * 0.02f * 0.02f, 2e-3f);  // falls from where it was, from rest
  rig.Steps(24);
  const Vec3 at = n.Position();
  EXPECT_LT(at.y, 2.8f);
  // The body is in mid-fall by now. The switch has to drop its speed and hold it where it is.
  rb.SetKinematic(true);
  rig.Steps(10);
  EXPECT_NEAR(n.Position().y, at.y, 1e-5f);
  EXPECT_EQ(rb.Velocity(), Vec3{});
  // Let go with a throw: the velocity set right after the switch stands.
  rb.SetKinematic(false);
  // The order matters: a kinematic body at rest reports zero velocity, so the throw is set after
  // the switch back to dynamic.
  rb.SetVelocity({2, 0, 0});
  rig.Steps(1);
  EXPECT_NEAR(rb.Velocity().x, 2, 1e-5f);
}

TEST(PhysicsStep, CodePlacingADynamicBodyMovesIt) {
  Rig rig;
  auto& n = rig.Ball("ball", {0, 0, 0}, 0.5f, Floating());
  rig.scene.Build();
  n.GetComponent<RigidBody>()->SetVelocity({1, 0, 0});
  rig.Steps(1);
  // The next step starts from the new place and adds 1 m/s * 0.02 s, which gives 10.02.
  n.SetPosition({10, 0, 0});
  rig.Steps(1);
  EXPECT_NEAR(n.Position().x, 10.02f, 1e-4f);  // placed, velocity kept
}

TEST(PhysicsStep, AKinematicBodyPushesADynamicOne) {
  Rig rig;
  RigidBodyDef kin;
  kin.isKinematic = true;
  auto& pusher = rig.Ball("pusher", {-2, 0, 0}, 0.5f, kin);
  auto& ball = rig.Ball("ball", {0, 0, 0}, 0.5f, Floating());
  rig.scene.Build();
  // The pusher travels 2 m, from x = -2 to 0. The radii add up to 1, so it meets the ball halfway,
  // at x = -1, and pushes it for the remaining steps.
  for (int i = 0; i < 50; ++i) {
    pusher.SetPosition(pusher.Position() + Vec3{0.04f, 0, 0});  // 2 m/s
    rig.Steps(1);
  }
  EXPECT_GT(ball.Position().x, 0.5f);
  // Surfaces touch at a centre distance of 1; 0.95 allows a small overlap under pressure.
  EXPECT_GT(ball.Position().x - pusher.Position().x, 0.95f);  // never passed through
}

// ---- Events ---------------------------------------------------------------------------------

TEST(PhysicsEvents, ContactBeginsOnceAndEndsWhenTheBodyLeaves) {
  Rig rig;
  std::vector<std::string> log;
  auto& floor = rig.Box("floor", {0, -0.5f, 0}, {10, 1, 10});
  auto& ball = rig.Ball("ball", {0, 1, 0}, 0.5f);
  floor.AddComponent<EventLog>(&log);
  ball.AddComponent<EventLog>(&log);
  rig.scene.Build();
  // The ball has 0.5 m to fall, about 16 steps, and rests for the remainder. Exactly two entries
  // therefore also show that resting contact is not reported again.
  rig.Steps(100);
  ASSERT_EQ(log.size(), 2u);
  // The floor was made before the ball and is told first.
  EXPECT_EQ(log[0], "floor: contact begin ball");
  EXPECT_EQ(log[1], "ball: contact begin floor");
  EXPECT_NEAR(ball.Position().y, 0.5f, 0.02f);
  // Lifted by code, well clear of the floor. A single step is enough for both sides to hear of the
  // end.
  ball.SetPosition({0, 3, 0});
  rig.Steps(1);
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[2], "floor: contact end ball");
  EXPECT_EQ(log[3], "ball: contact end floor");
}

TEST(PhysicsEvents, TriggersReportBodiesOfEveryKindThatPassThrough) {
  struct Case {
    const char* name;
    bool moverKinematic;
    bool triggerHasKinematicBody;
    bool expectEvents;
  };
  const Case cases[] = {
      {"dynamic through static trigger", false, false, true},
      {"kinematic through static trigger", true, false, true},
      {"kinematic through kinematic trigger", true, true, true},
      {"dynamic through kinematic trigger", false, true, true},
  };
  for (const Case& c : cases) {
    Rig rig;
    std::vector<std::string> log;
    auto& zone = rig.Box("zone", {0, 0, 0}, {1, 1, 1}, true);
    if (c.triggerHasKinematicBody) {
      RigidBodyDef kin;
      kin.isKinematic = true;
      zone.AddComponent<RigidBody>(kin);
    }
    RigidBodyDef def = Floating();
    def.isKinematic = c.moverKinematic;
    auto& mover = rig.Ball("mover", {-2, 0, 0}, 0.25f, def);
    zone.AddComponent<EventLog>(&log);
    mover.AddComponent<EventLog>(&log);
    rig.scene.Build();
    // A dynamic mover gets 2 m/s once; a kinematic one is moved by 0.04 m before each step in the
    // loop. Both cover the same ground per step, so the same step numbers are expected of either.
    if (!c.moverKinematic) mover.GetComponent<RigidBody>()->SetVelocity({2, 0, 0});
    std::vector<int> beginSteps, endSteps;
    for (int i = 0; i < 100; ++i) {
      if (c.moverKinematic) mover.SetPosition(mover.Position() + Vec3{0.04f, 0, 0});
      // Only entries added by this step are looked at, which ties each event to the step number i.
      const size_t before = log.size();
      rig.Steps(1);
      for (size_t k = before; k < log.size(); ++k) {
        if (log[k] == "zone: trigger begin mover") beginSteps.push_back(i);
        if (log[k] == "zone: trigger end mover") endSteps.push_back(i);
      }
    }
    ASSERT_EQ(beginSteps.size(), 1u) << c.name;
    ASSERT_EQ(endSteps.size(), 1u) << c.name;
    EXPECT_EQ(log.size(), 4u) << c.name;  // both sides, begin and end, nothing else
    // The ball's surface reaches the zone at x = -0.75 (step 31) and leaves it past x = 0.75.
    EXPECT_NEAR(beginSteps[0], 31, 1) << c.name;
    // The ball leaves when its centre passes x = 0.75, after 2.75 m of travel: 2.75 / 0.04 is
    // about 69 steps, counted from 0.
    EXPECT_NEAR(endSteps[0], 68, 1) << c.name;
  }
}

TEST(PhysicsEvents, StaticCollidersAloneNeverReport) {
  Rig rig;
  std::vector<std::string> log;
  auto& zone = rig.Box("zone", {0, 0, 0}, {1, 1, 1}, true);
  // The boxes overlap deeply, so the silence comes from neither having a body, not from a lack of
  // contact.
  auto& wall = rig.Box("wall", {0.2f, 0, 0}, {1, 1, 1});
  zone.AddComponent<EventLog>(&log);
  wall.AddComponent<EventLog>(&log);
  rig.scene.Build();
  rig.Steps(5);
  EXPECT_TRUE(log.empty());
}

TEST(PhysicsEvents, DisablingAColliderEndsItsPairsAndEnablingBeginsThemAgain) {
  Rig rig;
  std::vector<std::string> log;
  auto& zone = rig.Box("zone", {0, 0, 0}, {2, 2, 2}, true);
  auto& ball = rig.Ball("ball", {0, 0, 0}, 0.25f, Floating());
  zone.AddComponent<EventLog>(&log);
  rig.scene.Build();
  rig.Steps(1);
  // Only the zone has a log, so each event gives one entry. This has to be an ASSERT, because
  // calling back() on an empty vector is undefined.
  ASSERT_EQ(log, std::vector<std::string>{"zone: trigger begin ball"});
  // The ball does not move in this test; the switch alone must end the pair and later begin it
  // again.
  ball.GetComponent<engine::SphereCollider>()->SetEnabled(false);
  rig.Steps(1);
  EXPECT_EQ(log.back(), "zone: trigger end ball");
  ball.GetComponent<engine::SphereCollider>()->SetEnabled(true);
  rig.Steps(1);
  EXPECT_EQ(log.back(), "zone: trigger begin ball");
  EXPECT_EQ(log.size(), 3u);
}

TEST(PhysicsEvents, EventsOfOneStepComeInCreationOrder) {
  Rig rig;
  std::vector<std::string> log;
  auto& zone = rig.Box("zone", {0, 0, 0}, {4, 1, 1}, true);
  zone.AddComponent<EventLog>(&log);
  // Placed at x = 1, -1 and 0, so creation order differs from order along the axis. All three
  // start inside the zone and begin in the same step.
  rig.Ball("b1", {1, 0, 0}, 0.25f, Floating());
  rig.Ball("b2", {-1, 0, 0}, 0.25f, Floating());
  rig.Ball("b3", {0, 0, 0}, 0.25f, Floating());
  rig.scene.Build();
  rig.Steps(1);
  EXPECT_EQ(log,
            (std::vector<std::string>{"zone: trigger begin b1", "zone: trigger begin b2", "zone: trigger begin b3"}));
}

TEST(PhysicsEvents, ADestroyedBodyLeavesNoDanglingPair) {
  Rig rig;
  std::vector<std::string> log;
  auto& zone = rig.Box("zone", {0, 0, 0}, {2, 2, 2}, true);
  auto& ball = rig.Ball("ball", {0, 0, 0}, 0.25f, Floating());
  zone.AddComponent<EventLog>(&log);
  rig.scene.Build();
  rig.Steps(1);
  rig.scene.Destroy(ball);
  rig.Steps(3);
  // The new ball takes the place of the destroyed one, so a leftover pair could be mistaken for
  // it. Only the last entry is checked, which leaves open whether the destruction itself was
  // reported.
  auto& other = rig.Ball("other", {0, 0, 0}, 0.25f, Floating());
  (void)other;
  rig.Steps(1);
  EXPECT_EQ(log.back(), "zone: trigger begin other");
}

}  // namespace

namespace {

TEST(PhysicsEvents, AStaticTriggerMovedByCodeFindsTheBodiesWhereItLands) {
  Rig rig;
  std::vector<std::string> log;
  auto& zone = rig.Box("zone", {10, 0, 0}, {1, 1, 1}, true);
  zone.AddComponent<EventLog>(&log);
  rig.Ball("ball", {0, 0, 0}, 0.25f, Floating());
  rig.scene.Build();
  rig.Steps(2);
  EXPECT_TRUE(log.empty());
  // The zone has no body, and the ball is at rest, so only the move of the static collider can
  // start the pair.
  zone.SetPosition({0, 0, 0});
  rig.Steps(1);
  EXPECT_EQ(log, std::vector<std::string>{"zone: trigger begin ball"});
}

TEST(PhysicsStep, TheSameSceneStepsTheSameWayTwice) {
  // Each call builds everything afresh in its own Rig, so nothing but the order of the calls
  // inside can influence the result.
  auto run = [] {
    Rig rig;
    rig.Box("floor", {0, -0.5f, 0}, {20, 1, 20});
    auto& hook = rig.Node("hook", {0, 6, 0});
    auto& weight = rig.Ball("weight", {1.5f, 4, 0}, 0.2f);
    engine::RopeDef def;
    def.start = &hook;
    def.end = &weight;
    rig.Node("rope", {0, 5, 0}).AddComponent<engine::Rope>(def);
    std::vector<engine::Node*> balls;
    for (int i = 0; i < 6; ++i) {
      const float f = static_cast<float>(i);
      // Neighbouring balls start about 0.68 apart, more than their diameter of 0.5, so none
      // overlap at the start.
      balls.push_back(&rig.Ball("b", {0.3f * f, 1 + 0.6f * f, 0.1f * f}, 0.25f));
    }
    rig.scene.Build();
    rig.Steps(300);
    std::vector<Vec3> out{weight.Position()};
    for (auto* b : balls) out.push_back(b->Position());
    return out;
  };
  // Compared exactly, without a tolerance. After 300 steps of rope and contact work, even a small
  // difference in the order of calculation is likely to show.
  EXPECT_EQ(run(), run());
}

}  // namespace

namespace {

TEST(PhysicsEvents, SwitchingKinematicWhileInsideRaisesNoEvents) {
  Rig rig;
  std::vector<std::string> log;
  auto& zone = rig.Box("zone", {0, 0, 0}, {2, 2, 2}, true);
  zone.AddComponent<EventLog>(&log);
  auto& ball = rig.Ball("ball", {0, 0, 0}, 0.25f, Floating());
  rig.scene.Build();
  for (int i = 0; i < 6; ++i) {
    // Kinematic on even rounds and dynamic on odd ones. The first step begins the pair; the five
    // later switches change the kind of body, which rebuilds it, and the pair has to survive that
    // without an end or a second begin.
    ball.GetComponent<RigidBody>()->SetKinematic(i % 2 == 0);
    rig.Steps(1);
  }
  EXPECT_EQ(log, std::vector<std::string>{"zone: trigger begin ball"});
}

}  // namespace

namespace {

TEST(PhysicsRebuilds, ABodyIsBuiltOnceAndAgainOnlyWhenItsShapeMassOrKindChanges) {
  Rig rig;
  std::vector<RigidBody*> bodies;
  bodies.reserve(10);
  for (int i = 0; i < 10; ++i) {
    // The balls stand 1 apart with a radius of 0.25, so they do not touch and each setting below
    // can be judged on its own.
    bodies.push_back(rig.Ball("ball", {static_cast<float>(i), 0, 0}, 0.25f, Floating()).GetComponent<RigidBody>());
  }
  rig.Box("wall", {0, -5, 0}, {1, 1, 1});
  rig.scene.Build();
  rig.Steps(10);
  // Ten balls and the wall, each built once; the ten steps added nothing.
  EXPECT_EQ(rig.World().RebuildCount(), 11);
  // Settings that change in place: no rebuild, and they act.
  bodies[0]->SetLinearDamping(0.5f);
  bodies[1]->SetFrozenPosition({true, true, true});
  bodies[2]->SetUseGravity(true);
  bodies[3]->SetAngularDamping(0.2f);
  rig.World().SetGravity({0, -9.81f, 0});
  bodies[1]->SetVelocity({0, 5, 0});
  rig.Steps(10);
  EXPECT_EQ(rig.World().RebuildCount(), 11);
  // Its velocity of 5 would have carried it 1 m up in ten steps, so staying at 0 shows that the
  // freeze took effect without a rebuild.
  EXPECT_NEAR(bodies[1]->GetNode().Position().y, 0, 1e-6f);
  // Ten steps are 0.2 s, enough to fall about 0.2 m once gravity is on.
  EXPECT_LT(bodies[2]->GetNode().Position().y, -0.1f);
  EXPECT_NEAR(bodies[3]->GetNode().Position().y, 0, 1e-6f);  // no gravity of its own
  // Mass, kind and shape rebuild the one body they belong to.
  bodies[4]->SetMass(3);
  bodies[5]->SetKinematic(true);
  bodies[6]->GetNode().GetComponent<engine::SphereCollider>()->SetRadius(0.3f);
  rig.Steps(1);
  // One rebuild for each of the three changed bodies, on top of the earlier 11.
  EXPECT_EQ(rig.World().RebuildCount(), 14);
}

}  // namespace

namespace {

// Placed by code, a kinematic body normally travels to its new pose over the next step and pushes
// what lies between; teleported, it is there at once and leaves the way untouched.
TEST(PhysicsStep, ATeleportedKinematicBodyLandsWithoutSweepingItsWay) {
  for (const bool teleport : {false, true}) {
    SCOPED_TRACE(teleport ? "teleported" : "moved");
    Rig rig;
    std::vector<std::string> log;
    RigidBodyDef kin;
    kin.isKinematic = true;
    auto& mover = rig.Ball("mover", {-3, 0, 0}, 0.5f, kin);
    // Half in the way of the mover's second substep.
    auto& ball = rig.Ball("ball", {0.5f, 0, 0}, 0.5f, Floating());
    ball.AddComponent<EventLog>(&log);
    rig.scene.Build();
    rig.Steps(1);
    // A jump of 6 m in one step, with the ball in between. Unless it is teleported, the mover
    // crosses this at 300 m/s as far as the ball is concerned.
    mover.SetPosition({3, 0, 0});
    // Called after the position is set and before the next step, which would otherwise treat the
    // change as travel.
    if (teleport) rig.World().Teleport(mover);
    rig.Steps(2);
    EXPECT_EQ(mover.Position(), (Vec3{3, 0, 0}));
    if (teleport) {
      // Exact equality: the ball has no gravity, so any touch at all would show.
      EXPECT_EQ(ball.Position(), (Vec3{0.5f, 0, 0}));
      EXPECT_EQ(ball.GetComponent<RigidBody>()->Velocity(), Vec3{});
      EXPECT_EQ(mover.GetComponent<RigidBody>()->Velocity(), Vec3{});  // it did not travel
      EXPECT_TRUE(log.empty());
    } else {
      EXPECT_GT(ball.GetComponent<RigidBody>()->Velocity().x, 1.0f);  // swept aside
    }
  }
}

// Two worlds of the same objects at the same poses, one of which has been through more (a body
// switched off and on, another made kinematic and dynamic again), step alike once both renew.
TEST(PhysicsStep, RenewedWorldsOfTwoHistoriesStepTheSame) {
  // Two rows of four balls resting on each other and on the floor.
  auto start = [](size_t i) {
    // Ball 5 is in row 1 and column 1, at (0.45, 0.75, 0). The spacing of 0.45 is below the
    // diameter of 0.5, so neighbours press on each other from the first step and the outcome
    // depends on how their contacts are solved.
    const size_t row = i / 4;
    return Vec3{0.45f * static_cast<float>(i % 4), 0.25f + 0.5f * static_cast<float>(row), 0};
  };
  // Both runs create the same objects in the same order; history only adds steps and switches
  // before the common start.
  auto run = [&start](bool history, bool renew) {
    Rig rig;
    rig.Box("floor", {0, -0.5f, 0}, {20, 1, 20});
    std::vector<engine::Node*> balls;
    for (size_t i = 0; i < 8; ++i) balls.push_back(&rig.Ball("b", start(i), 0.25f));
    rig.scene.Build();
    if (history) {
      rig.Steps(5);
      balls[0]->GetComponent<engine::SphereCollider>()->SetEnabled(false);
      rig.Steps(1);
      balls[0]->GetComponent<engine::SphereCollider>()->SetEnabled(true);
      balls[2]->GetComponent<RigidBody>()->SetKinematic(true);
      rig.Steps(1);
      balls[2]->GetComponent<RigidBody>()->SetKinematic(false);
    }
    // The same start for both: where the balls were built, at rest.
    for (size_t i = 0; i < balls.size(); ++i) {
      // The history has moved the balls, so position, rotation and both velocities are all put
      // back. If one were left out, the runs would differ for a reason that has nothing to do with
      // what the world remembers.
      balls[i]->SetPosition(start(i));
      balls[i]->SetRotation(engine::Quat::Identity());
      balls[i]->GetComponent<RigidBody>()->SetVelocity({});
      balls[i]->GetComponent<RigidBody>()->SetAngularVelocity({});
    }
    // Comes after the reset and before the steps that are compared, so both worlds renew from the
    // same poses and speeds.
    if (renew) rig.World().Renew();
    rig.Steps(150);
    std::vector<Vec3> out;
    out.reserve(balls.size());
    for (auto* b : balls) out.push_back(b->Position());
    return out;
  };
  // An exact comparison after 150 steps: both runs renew and only their histories differ, so state
  // that outlived the renewal could show up as a different position.
  EXPECT_EQ(run(true, true), run(false, true));
}

}  // namespace
