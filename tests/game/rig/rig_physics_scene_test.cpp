/*
 * Loads scene JSON through the engine's loader and checks the result, once for a working rig and
 * once for a bad drive setting. The first test follows node references and nested drive fields
 * into live components, then steps the runtime so that the rope has to carry the glass. The second
 * expects the load to throw an error that tells where the bad value sits and what was accepted
 * there. Both register the component types before they load.
 */
#include <gtest/gtest.h>

#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/rope.h"
#include "engine/scene_data/loader.h"
#include "engine/scene_data/registry.h"
#include "game/register_game.h"
#include "game/rig/select_and_move_drag_object.h"
#include "game/rig/spring_connection.h"
#include "game/rig/target_matching.h"

namespace {

// A scene file names the physics components and the rig's drives with their fields.
TEST(RigPhysicsScene, LoadsBodiesRopesAndDrivesFromAFile) {
  engine::ComponentRegistry& r = engine::ComponentRegistry::Global();
  engine::RegisterEngineComponents(r);
  game::RegisterGameComponents(r);
  // JSON has no literal for infinity, so ForceLimit takes it as a string. Glass refers to /Handle
  // before that node appears in the array, so references that point forwards have to resolve too.
  const auto doc = nlohmann::json::parse(R"({"nodes": [
    {"name": "Glass", "position": [0, 1, 0], "components": [
      {"type": "RigidBody", "fields": {"mass": 2, "freezePosition": [false, false, true],
                                       "freezeRotation": [true, true, true]}},
      {"type": "SphereCollider", "fields": {"radius": 0.6}},
      {"type": "SpringConnection", "fields": {"TransformA": ".", "TransformB": "/Handle", "maxDistLength": 4}}],
     "children": [{"name": "Attach", "position": [0, 0.62, 0]}]},
    {"name": "Handle", "position": [0, 4, 0], "components": [
      {"type": "RigidBody", "fields": {"mass": 0.25, "isKinematic": true}},
      {"type": "SphereCollider", "fields": {"radius": 0.25}},
      {"type": "TargetMatching", "fields": {"IgnoreMass": true, "Target": "/Follower",
        "PositionDrive": {"Spring": 500, "ForceLimit": "Infinity", "EnableAxes": {"Z": false}},
        "RotationDrive": {"EnableAxes": {"X": false, "Y": false, "Z": false}}}},
      {"type": "SelectAndMoveDragObject", "fields": {"mRope": {"node": "/Rope", "type": "Rope"},
        "minLengthValue": 3, "maxLengthValue": 4}}]},
    {"name": "Follower", "position": [0, 4, 0]},
    {"name": "Rope", "components": [
      {"type": "Rope", "fields": {"start": "/Glass/Attach", "end": "/Handle", "segments": 16, "slack": 1.02}},
      {"type": "RopeConnection", "fields": {"end": "End"}}]}
  ]})");
  engine::Runtime rt;
  engine::LoadScene(rt.GetScene(), doc, "rig.json");
  engine::Scene& s = rt.GetScene();
  auto* glass = s.Find("Glass");
  auto* handle = s.Find("Handle");
  // Stops the test on a missing node, since the lines below dereference both pointers.
  ASSERT_TRUE(glass && handle);
  EXPECT_EQ(glass->GetComponent<engine::RigidBody>()->Mass(), 2);
  EXPECT_TRUE(glass->GetComponent<engine::RigidBody>()->FrozenRotation().z);
  EXPECT_TRUE(handle->GetComponent<engine::RigidBody>()->IsKinematic());
  auto* drive = handle->GetComponent<game::TargetMatching>();
  EXPECT_EQ(drive->Target, s.Find("Follower"));
  EXPECT_EQ(drive->PositionDrive.Spring, 500);
  EXPECT_FALSE(drive->PositionDrive.EnableAxes.Z);
  // The file sets only Z, so X has to keep its default.
  EXPECT_TRUE(drive->PositionDrive.EnableAxes.X);
  EXPECT_FALSE(drive->RotationDrive.EnableAxes.One());
  auto* rope = s.Find("Rope")->GetComponent<engine::Rope>();
  EXPECT_EQ(handle->GetComponent<game::SelectAndMoveDragObject>()->mRope, rope);
  EXPECT_EQ(rope->Def().segments, 16);
  EXPECT_EQ(glass->GetComponent<game::SpringConnection>()->TransformB, handle);
  for (int i = 0; i < 100; ++i) rt.StepFrame(0.02f);
  // The glass hangs from the held handle: its top 2.38 * 1.02 below it, give or take the rope's
  // give and bounce (a free fall would have taken it 20 units down).
  const float restTop = 4 - 2.38f * 1.02f;
  // With its rotation frozen, the glass keeps Attach 0.62 above its centre. Attach starts at 1.62
  // and restTop is about 1.572, so the upper bound of 1.582 fails if the glass never sank, and the
  // lower one of 1.372 fails if the rope let it drop.
  EXPECT_LT(glass->Position().y + 0.62f, restTop + 0.01f);
  EXPECT_GT(glass->Position().y + 0.62f, restTop - 0.2f);
  EXPECT_TRUE(rope->IsPinned(engine::RopeEnd::End));
}

TEST(RigPhysicsScene, BadDriveSettingsNameWhatWasExpected) {
  engine::ComponentRegistry& r = engine::ComponentRegistry::Global();
  engine::RegisterEngineComponents(r);
  game::RegisterGameComponents(r);
  const auto doc = nlohmann::json::parse(R"({"nodes": [{"name": "H", "components": [
      {"type": "RigidBody"},
      {"type": "TargetMatching", "fields": {"PositionDrive": {"ForceLimit": "lots"}}}]}]})");
  engine::Runtime rt;
  try {
    engine::LoadScene(rt.GetScene(), doc, "bad.json");
    // Reached only when the load returns normally. FAIL records the failure and returns from the
    // test, so the catch below does not see it.
    FAIL() << "loaded";
  } catch (const engine::SceneDataError& e) {
    EXPECT_EQ(e.File(), "bad.json");
    // Matches only part of the pointer, which leaves the node and component indexes in front of it
    // free to change.
    EXPECT_NE(e.Pointer().find("PositionDrive/ForceLimit"), std::string::npos) << e.Pointer();
    EXPECT_NE(e.Expected().find("Infinity"), std::string::npos);
  }
}

}  // namespace
