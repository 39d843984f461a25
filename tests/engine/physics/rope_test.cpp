#include <gtest/gtest.h>

#include <cmath>

#include "physics_test_support.h"

namespace {

using engine::Rope;
using engine::RopeConnection;
using engine::RopeDef;
using engine::RopeEnd;
using engine::Vec3;
using physics_test::Rig;

struct Hanging {
  Rig rig;
  engine::Node& hook = rig.Node("hook", {0, 5, 0});
  engine::Node& weight = rig.Ball("weight", {0, 3, 0}, 0.1f);
  engine::Node& ropeNode = rig.Node("rope", {0, 4, 0});
  Rope* rope = nullptr;

  explicit Hanging(RopeDef def = {}) {
    def.start = &hook;
    def.end = &weight;
    rope = &ropeNode.AddComponent<Rope>(def);
  }
};

TEST(Rope, AOneKilogramBodyHangsStillForAMinute) {
  Hanging h;
  h.rig.scene.Build();
  h.rig.Steps(50 * 59);
  const Vec3 before = h.weight.Position();
  h.rig.Steps(50);  // the sixtieth second
  const Vec3 after = h.weight.Position();
  EXPECT_LT((after - before).Length(), 0.002f);  // at rest
  EXPECT_NEAR(after.x, 0, 0.002f);
  EXPECT_NEAR(after.z, 0, 0.002f);
  // Hanging at the rope's length below the hook, stretched a little by the weight.
  EXPECT_LT(after.y, 3.0f);
  EXPECT_GT(after.y, 5 - 2 * 1.03f);
  EXPECT_NEAR(h.rope->RestLength(), 2, 1e-4f);
  // A chain is never shorter than its span; its end sits on the body.
  EXPECT_GE(h.rope->CurrentLength(), (h.rope->Points().front() - h.rope->Points().back()).Length() - 1e-4f);
  EXPECT_LT((h.rope->Points().back() - after).Length(), 0.01f);
  EXPECT_LT(h.rope->CurrentLength() / h.rope->RestLength(), 1.03f);
}

TEST(Rope, LengthGrowsWithTheStretchAndFollowsTheSpan) {
  Hanging h;
  engine::RigidBodyDef kin;
  kin.isKinematic = true;
  h.weight.GetComponent<engine::RigidBody>()->SetKinematic(true);
  h.rig.scene.Build();
  h.rig.Steps(25);
  EXPECT_NEAR(h.rope->CurrentLength(), 2, 0.02f);
  // Pulled 1 unit beyond its length by a body that does not give way.
  for (int i = 0; i < 50; ++i) {
    h.weight.SetPosition(h.weight.Position() + Vec3{0, -0.02f, 0});
    h.rig.Steps(1);
  }
  h.rig.Steps(25);
  EXPECT_NEAR((h.hook.Position() - h.weight.Position()).Length(), 3, 1e-4f);
  // Taut: straight between its own ends, each a little short of its body under the pull.
  const float span = (h.rope->Points().front() - h.rope->Points().back()).Length();
  EXPECT_GE(h.rope->CurrentLength(), span - 1e-4f);
  EXPECT_NEAR(h.rope->CurrentLength(), span, 0.01f);
  EXPECT_GT(h.rope->CurrentLength() / h.rope->RestLength(), 1.4f);
  EXPECT_LT((h.rope->Points().back() - h.weight.Position()).Length(), 0.15f);
}

TEST(Rope, RestLengthSetBeforeTheFirstStepIsKept) {
  RopeDef def;
  def.restLength = 3;
  def.damping = 0.05f;
  Hanging h(def);
  h.rig.scene.Build();
  h.rig.Steps(500);
  EXPECT_NEAR(h.rope->RestLength(), 3, 1e-4f);
  EXPECT_NEAR(h.weight.Position().y, 2, 0.06f);  // fell the slack and hangs 3 below the hook
}

TEST(Rope, PullsTheBodyAtItsOtherEnd) {
  // A body held by a rope swings under the hook instead of falling past it.
  Hanging h;
  h.weight.SetPosition({2, 5, 0});
  h.rig.scene.Build();
  float lowest = 5, farthest = 0, leftmost = 2;
  for (int i = 0; i < 100; ++i) {
    h.rig.Steps(1);
    lowest = std::min(lowest, h.weight.Position().y);
    leftmost = std::min(leftmost, h.weight.Position().x);
    farthest = std::max(farthest, (h.weight.Position() - h.hook.Position()).Length());
  }
  EXPECT_LT(farthest, 2 * 1.1f);  // swings on the rope
  EXPECT_LT(lowest, 3.2f);        // through the bottom of the swing
  EXPECT_LT(leftmost, -1.5f);     // and up the other side
}

TEST(RopeConnection, DisabledReleasesItsEndAndEnabledPinsItAgain) {
  RopeDef calm;
  calm.damping = 0.05f;
  Hanging h(calm);
  auto& connection = h.ropeNode.AddComponent<RopeConnection>(nullptr, RopeEnd::End);
  h.rig.scene.Build();
  h.rig.Steps(500);
  const float hung = h.weight.Position().y;
  connection.SetEnabled(false);
  EXPECT_FALSE(h.rope->IsPinned(RopeEnd::End));
  h.rig.Steps(25);
  // Free fall for 0.5 s: about 1.2 units below where it hung.
  EXPECT_NEAR(h.weight.Position().y, hung - 0.5f * 9.81f * 0.25f, 0.05f);
  // The rope still hangs from its hook.
  EXPECT_NEAR(h.rope->Points().front().y, 5, 1e-3f);
  // Caught again: the end jumps to the body and holds it.
  h.weight.GetComponent<engine::RigidBody>()->SetKinematic(true);
  h.weight.SetPosition({0, 3, 0});
  connection.SetEnabled(true);
  h.rig.Steps(10);
  EXPECT_NEAR((h.rope->Points().back() - h.weight.Position()).Length(), 0, 0.02f);
  h.weight.GetComponent<engine::RigidBody>()->SetKinematic(false);
  h.rig.Steps(100);
  EXPECT_GT(h.weight.Position().y, 2.9f);
}

TEST(RopeConnection, StartingSwitchedOffLeavesItsEndFree) {
  Hanging h;
  h.ropeNode.AddComponent<RopeConnection>(nullptr, RopeEnd::End).SetEnabled(false);
  h.rig.scene.Build();
  h.rig.Steps(25);
  // Falls free: 100 substeps of 0.005 s of semi-implicit integration.
  EXPECT_NEAR(h.weight.Position().y, 3 - 9.81f * 0.005f * 0.005f * (100.0f * 101.0f / 2.0f), 1e-3f);
  EXPECT_TRUE(h.rope->IsPinned(RopeEnd::Start));
}

TEST(Rope, AnEndWhoseNodeIsDestroyedGoesFree) {
  Hanging h;
  h.rig.scene.Build();
  h.rig.Steps(5);
  h.rig.scene.Destroy(h.weight);
  h.rig.Steps(25);
  EXPECT_FALSE(h.rope->Attachment(RopeEnd::End));
  EXPECT_LT(h.rope->Points().back().y, 3.05f);  // hangs from the hook alone
  EXPECT_NEAR(h.rope->Points().front().y, 5, 1e-3f);
}

TEST(Rope, WrapsRoundTheBodyAtItsStartAndNotThroughIt) {
  for (bool collides : {true, false}) {
    Rig rig;
    engine::RigidBodyDef kin;
    kin.isKinematic = true;
    auto& bowl = rig.Ball("bowl", {0, 0, 0}, 0.6f, kin);
    auto& top = bowl.CreateChild("top");
    top.SetLocalPosition({0, 0.6f, 0});
    auto& weight = rig.Ball("weight", {2, 0.6f, 0}, 0.1f);
    RopeDef def;
    def.start = &top;
    def.end = &weight;
    def.collideWithStartBody = collides;
    auto& rope = rig.Node("rope", {1, 0.6f, 0}).AddComponent<Rope>(def);
    rig.scene.Build();
    float deepest = 1;  // nearest approach of a free rope point to the bowl's centre
    for (int i = 0; i < 100; ++i) {
      rig.Steps(1);
      const auto points = rope.Points();
      for (size_t k = 1; k < points.size(); ++k) deepest = std::min(deepest, points[k].Length());
    }
    if (collides) {
      EXPECT_GT(deepest, 0.55f);  // lies on the bowl's surface
    } else {
      EXPECT_LT(deepest, 0.5f);  // cuts through it
    }
  }
}

TEST(Rope, SettingsChangeAtRunTime) {
  Hanging h;
  h.rig.scene.Build();
  h.rope->SetDamping(3);
  EXPECT_EQ(h.rope->Damping(), 1);
  h.rope->SetCollisions(false);
  EXPECT_FALSE(h.rope->Collisions());
  h.rope->SetColor("_Color", engine::Color::Red());
  EXPECT_EQ(h.rope->GetColor("_Color"), engine::Color::Red());
  EXPECT_FALSE(h.rope->GetColor("_Other"));
  h.rig.Steps(5);
  EXPECT_EQ(h.rope->Points().size(), 21u);
}

TEST(Rope, RestsOnSolidCollidersOnlyWhileCollisionsAreOn) {
  for (bool collisions : {true, false}) {
    Rig rig;
    auto& left = rig.Node("left", {-1, 1, 0});
    auto& right = rig.Node("right", {1, 1, 0});
    rig.Box("bar", {0, 0.5f, 0}, {0.2f, 0.2f, 2});
    RopeDef def;
    def.start = &left;
    def.end = &right;
    def.slack = 1.5f;
    def.collisions = collisions;
    auto& rope = rig.Node("rope", {0, 1, 0}).AddComponent<Rope>(def);
    rig.scene.Build();
    rig.Steps(150);
    float lowest = 10;
    for (Vec3 p : rope.Points()) lowest = std::min(lowest, std::fabs(p.x) < 0.05f ? p.y : lowest);
    if (collisions) {
      EXPECT_GT(lowest, 0.55f);  // lies over the bar
    } else {
      EXPECT_LT(lowest, 0.5f);  // sags through it
    }
  }
}

}  // namespace

namespace {

// A rope laid straight moves on exactly as a rope newly built between the same ends would: nothing
// of the swing it had, or of the tangle it was in, stays.
TEST(Rope, LaidStraightItMovesOnAsANewRopeBuiltThere) {
  auto trail = [](bool swungFirst) {
    Hanging h;
    h.rig.scene.Build();
    if (swungFirst) {
      h.weight.GetComponent<engine::RigidBody>()->SetVelocity({3, 0, 0});
      h.rig.Steps(40);
      h.weight.SetPosition({0, 3, 0});
      h.weight.GetComponent<engine::RigidBody>()->SetVelocity({});
      h.rope->LayStraight();
      h.rig.World().Sync();
      // Straight and evenly spaced between the hook and the weight.
      const std::vector<Vec3> points = h.rope->Points();
      for (size_t i = 0; i < points.size(); ++i) {
        const float t = static_cast<float>(i) / static_cast<float>(points.size() - 1);
        EXPECT_LT((points[i] - Vec3{0, 5 - 2 * t, 0}).Length(), 1e-5f) << "point " << i;
      }
    }
    std::vector<Vec3> out;
    for (int i = 0; i < 30; ++i) {
      h.rig.Steps(1);
      out.push_back(h.weight.Position());
      for (Vec3 p : h.rope->Points()) out.push_back(p);
    }
    return out;
  };
  EXPECT_EQ(trail(true), trail(false));
}

}  // namespace
