/*
 * Overlap, sweep, ray and closest-point queries are checked against shapes whose surfaces can be
 * worked out by hand. Each test builds a Rig, adds its colliders, calls Build on the scene and
 * then queries the world, mostly without taking a step. Distances are chosen just inside and just
 * outside the expected limit, so an answer based on bounding boxes or a loose margin fails. Layer
 * masks are given as bits, 1 << layer.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "physics_test_support.h"

namespace {

using engine::Vec3;
using physics_test::Rig;

struct ShapeCase {
  const char* name;
  Vec3 surfacePoint;  // on a unit box (size 1) at the origin
  Vec3 outward;       // unit direction away from it
};

const ShapeCase kBoxPlaces[] = {
    {"face", {0.5f, 0, 0}, {1, 0, 0}},
    {"edge", {0.5f, 0.5f, 0}, Vec3{1, 1, 0}.Normalized()},
    {"corner", {0.5f, 0.5f, 0.5f}, Vec3{1, 1, 1}.Normalized()},
};

TEST(OverlapSphere, FindsABoxAtTheSurfaceAndNotBeyond) {
  for (const ShapeCase& c : kBoxPlaces) {
    // The query radius is 0.35, so the gaps lie 0.01 on either side of it. At the corner a gap of
    // 0.36 is only about 0.21 along each axis, so a test against a box grown by the radius would
    // wrongly report a hit.
    for (const auto& [gap, found] : {std::pair{0.34f, true}, std::pair{0.36f, false}}) {
      Rig rig;
      auto& wall = rig.Box("wall", {0, 0, 0}, {1, 1, 1});
      wall.SetLayer(2);
      rig.scene.Build();
      const Vec3 centre = c.surfacePoint + c.outward * gap;
      const auto hits = rig.World().OverlapSphere(centre, 0.35f, 1 << 2);
      EXPECT_EQ(hits.size(), found ? 1u : 0u) << c.name << " at " << gap;
      // Another layer is not seen.
      EXPECT_TRUE(rig.World().OverlapSphere(centre, 0.35f, 1 << 3).empty()) << c.name;
    }
  }
}

TEST(OverlapSphere, SpheresCapsulesAndRotatedBoxesAreExactToo) {
  Rig rig;
  auto& ball = rig.Node("ball", {0, 0, 0});
  ball.AddComponent<engine::SphereCollider>(
      engine::SphereColliderDef{.center = {}, .radius = 0.5f, .isTrigger = false});
  auto& capsule = rig.Node("capsule", {10, 0, 0});
  capsule.AddComponent<engine::CapsuleCollider>(
      engine::CapsuleColliderDef{.center = {}, .radius = 0.25f, .height = 2, .direction = 1, .isTrigger = false});
  auto& turned = rig.Box("turned", {20, 0, 0}, {1, 1, 1});
  turned.SetRotation(engine::Quat::Euler(0, 0, 45));
  rig.scene.Build();
  // Turned by 45 degrees about z, the unit box reaches about 0.707 along x instead of 0.5.
  const float h = std::sqrt(0.5f);  // half diagonal of the turned box
  // The capsule's height includes its round ends: height 2 puts the top at y = 1. Its straight
  // part reaches y = 0.75, so the probes at y = 0.5 meet the side at x = 10.25.
  const struct {
    Vec3 centre;
    bool found;
  } probes[] = {
      {{0.5f + 0.34f, 0, 0}, true},       {{0.5f + 0.36f, 0, 0}, false},   {{10.25f + 0.34f, 0.5f, 0}, true},
      {{10.25f + 0.36f, 0.5f, 0}, false}, {{10, 1 + 0.34f, 0}, true},      {{10, 1 + 0.36f, 0}, false},
      {{20 + h + 0.34f, 0, 0}, true},     {{20 + h + 0.36f, 0, 0}, false},
  };
  for (const auto& p : probes) {
    EXPECT_EQ(rig.World().OverlapSphere(p.centre, 0.35f).size(), p.found ? 1u : 0u) << p.centre.x << "," << p.centre.y;
  }
}

TEST(OverlapSphere, ListsTheNearestFirstAndCanSkipTriggers) {
  Rig rig;
  // The far box is made first, so the expected order can come only from distance. Its nearest face
  // is at x = 0.6, that of the near box at x = -0.4, and the zone contains the query centre. All
  // three lie within 0.7.
  rig.Box("far", {1.1f, 0, 0}, {1, 1, 1});
  rig.Box("near", {-0.9f, 0, 0}, {1, 1, 1});
  rig.Box("zone", {0, 0, 0}, {0.2f, 0.2f, 0.2f}, true);
  rig.scene.Build();
  auto hits = rig.World().OverlapSphere({0, 0, 0}, 0.7f);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0]->GetNode().Name(), "zone");
  EXPECT_EQ(hits[1]->GetNode().Name(), "near");
  EXPECT_EQ(hits[2]->GetNode().Name(), "far");
  // With triggers excluded the zone drops out and the two solid boxes remain.
  EXPECT_EQ(rig.World().OverlapSphere({0, 0, 0}, 0.7f, engine::kAllLayers, false).size(), 2u);
}

TEST(OverlapSphere, SeesBodiesWhereTheirNodesWereJustPut) {
  Rig rig;
  engine::RigidBodyDef kin;
  kin.isKinematic = true;
  auto& handle = rig.Ball("handle", {0, 0, 0}, 0.25f, kin);
  rig.scene.Build();
  rig.Steps(1);
  // No step follows before the queries, so they have to take up the new node position themselves.
  handle.SetPosition({5, 0, 0});
  EXPECT_EQ(rig.World().OverlapSphere({5, 0, 0}, 0.1f).size(), 1u);
  EXPECT_TRUE(rig.World().OverlapSphere({0, 0, 0}, 0.1f).empty());
}

TEST(SphereCastAll, TouchesWithinTheRadiusOfTheAxisAndNoFurther) {
  struct Case {
    const char* shape;
    float surfaceFromCentre;
  };
  for (const Case& c : {Case{"sphere", 0.25f}, Case{"box", 0.5f}}) {
    for (const auto& [gap, hit] : {std::pair{0.29f, true}, std::pair{0.31f, false}}) {
      Rig rig;
      auto& target = rig.Node("target", {0, 0, 0});
      if (std::string(c.shape) == "sphere") {
        target.AddComponent<engine::SphereCollider>(
            engine::SphereColliderDef{.center = {}, .radius = 0.25f, .isTrigger = false});
      } else {
        target.AddComponent<engine::BoxCollider>(
            engine::BoxColliderDef{.center = {}, .size = {1, 1, 1}, .isTrigger = false});
      }
      target.SetLayer(9);
      rig.scene.Build();
      // The sweep runs along z beside the target, so only the sideways gap decides. For the sphere
      // the limit is 0.25 + 0.3 = 0.55: an offset of 0.54 hits and 0.56 misses.
      const Vec3 origin{c.surfaceFromCentre + gap, 0, -10};
      const auto hits = rig.World().SphereCastAll(origin, 0.3f, {0, 0, 1}, 100, 1 << 9);
      EXPECT_EQ(hits.size(), hit ? 1u : 0u) << c.shape << " at " << gap;
    }
  }
}

TEST(SphereCastAll, ReportsEveryHitOnItsLayersNearestFirstWithinTheDistance) {
  Rig rig;
  auto mk = [&](const char* name, float z, int layer) {
    auto& n = rig.Node(name, {0, 0, z});
    n.AddComponent<engine::SphereCollider>(
        engine::SphereColliderDef{.center = {}, .radius = 0.25f, .isTrigger = false});
    n.SetLayer(layer);
  };
  // Made out of distance order, so the sorted result cannot come from creation order.
  mk("second", 5, 9);
  mk("blocker", 2, 0);  // another layer in front: neither listed nor blocking
  mk("first", 3, 9);
  mk("beyond", 100.6f, 9);  // its front is 100.35 away: past the sweep's reach plus its radius
  rig.scene.Build();
  const auto hits = rig.World().SphereCastAll({0, 0, 0}, 0.3f, {0, 0, 1}, 100, 1 << 9);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].collider->GetNode().Name(), "first");
  EXPECT_EQ(hits[1].collider->GetNode().Name(), "second");
  // The distance is how far the centre of the swept sphere travels until the surfaces touch, here
  // 2.45, not the distance to the contact point.
  EXPECT_NEAR(hits[0].distance, 3 - 0.25f - 0.3f, 1e-3f);
  // A collider around the start is hit at distance 0.
  const auto inside = rig.World().SphereCastAll({0, 0, 3}, 0.3f, {0, 0, 1}, 1, 1 << 9);
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_EQ(inside[0].distance, 0);
}

TEST(Raycast, FindsTheFirstColliderOnItsLayers) {
  Rig rig;
  rig.Box("near", {0, 0, 2}, {1, 1, 1}).SetLayer(1);
  rig.Box("far", {0, 0, 5}, {1, 1, 1}).SetLayer(2);
  rig.scene.Build();
  auto hit = rig.World().Raycast({0, 0, -5}, {0, 0, 1}, 100);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->GetNode().Name(), "near");
  // The front face is at z = 1.5 and the ray starts at z = -5, which gives 6.5. The normal points
  // back towards the start of the ray.
  EXPECT_NEAR(hit->distance, 6.5f, 1e-3f);
  EXPECT_NEAR(hit->normal.z, -1, 1e-4f);
  hit = rig.World().Raycast({0, 0, -5}, {0, 0, 1}, 100, 1 << 2);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->collider->GetNode().Name(), "far");
  // The far box has its front face at z = 4.5, which is 9.5 away and out of reach of a ray of
  // length 6.
  EXPECT_FALSE(rig.World().Raycast({0, 0, -5}, {0, 0, 1}, 6, 1 << 2));
}

TEST(ClosestPoint, ClampsToEachShape) {
  Rig rig;
  auto& box = rig.Box("box", {0, 0, 0}, {2, 2, 2});
  // A quarter turn leaves the cube covering the same space, but its local axes differ from the
  // world's. The point (3, 3) becomes (3, -3) locally, clamps to (1, -1) and must be turned back
  // to give (1, 1).
  box.SetRotation(engine::Quat::Euler(0, 0, 90));
  auto& ball = rig.Node("ball", {5, 0, 0});
  auto& sphere = ball.AddComponent<engine::SphereCollider>(
      engine::SphereColliderDef{.center = {}, .radius = 1, .isTrigger = false});
  auto& stick = rig.Node("stick", {10, 0, 0});
  auto& capsule = stick.AddComponent<engine::CapsuleCollider>(
      engine::CapsuleColliderDef{.center = {}, .radius = 0.5f, .height = 3, .direction = 1, .isTrigger = false});
  rig.scene.Build();
  auto near = [](Vec3 a, Vec3 b) { return (a - b).Length() < 1e-4f; };
  EXPECT_TRUE(near(box.GetComponent<engine::BoxCollider>()->ClosestPoint({3, 3, 0}), {1, 1, 0}));
  EXPECT_TRUE(near(box.GetComponent<engine::BoxCollider>()->ClosestPoint({0.5f, 0, 0}), {0.5f, 0, 0}));  // inside
  EXPECT_TRUE(near(sphere.ClosestPoint({5, 3, 0}), {5, 1, 0}));
  // Half of the height of 3, round end included, puts the top at 1.5. The next point lies beside
  // the straight part, so it keeps its y and moves in to the radius.
  EXPECT_TRUE(near(capsule.ClosestPoint({10, 5, 0}), {10, 1.5f, 0}));
  EXPECT_TRUE(near(capsule.ClosestPoint({12, 0.2f, 0}), {10.5f, 0.2f, 0}));
}

}  // namespace
