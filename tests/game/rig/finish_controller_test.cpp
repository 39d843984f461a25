/*
 * Plays the finish zone in a small stepped scene: a kinematic ball tagged "Bowl" is put in or out
 * of the zone, and the hold timer, the ring's material and the win effects are read back. Time
 * inside raises timerCounter and time outside lowers it, while the ring's arc runs from 360 at no
 * hold down to 0 at a full one. Both tests build a FinishScene, which comes armed, and arming
 * again through OnLevelINIT clears whatever was held.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>

#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/render/material.h"
#include "engine/scene_data/loader.h"
#include "engine/scene_data/registry.h"
#include "game/register_game.h"
#include "game/rig/finish_controller.h"

namespace game {
namespace {

constexpr float kFrame = 1.0f / 60;

// The shipped finish zone at the origin and a kinematic ball tagged "Bowl" that the test moves in and out.
struct FinishScene {
  engine::Runtime rt;
  engine::Scene& s = rt.GetScene();
  FinishController* zone = nullptr;
  engine::Node* bowl = nullptr;
  engine::Node* success = nullptr;
  int frames = 0;

  // The scene names its components by type, so both registrations come before the load. The hold
  // time is set after the load, to replace the template's value, and the times in the tests are
  // counted against these 2 s.
  FinishScene() {
    engine::RegisterEngineComponents(engine::ComponentRegistry::Global());
    RegisterGameComponents(engine::ComponentRegistry::Global());
    engine::LoadScene(s, nlohmann::json::parse(R"({"nodes": [
      {"name": "Managers", "components": [
        {"type": "GameManager", "enabled": false},
        {"type": "UIManager", "enabled": false, "fields": {"successPanel": "/Success"}}]},
      {"name": "Success", "active": false},
      {"template": "finish"},
      {"name": "Bowl", "tag": "Bowl", "position": [10, 0, 0], "components": [
        {"type": "RigidBody", "fields": {"isKinematic": true}},
        {"type": "SphereCollider", "fields": {"radius": 0.6}}]}]})"),
                      "finish_scene.json");
    zone = s.Find("Finish Zone")->GetComponent<FinishController>();
    bowl = s.Find("Bowl");
    success = s.Find("Success");
    zone->successTime = 2;
    zone->OnLevelINIT();
  }
  void Inside(bool in) { bowl->SetPosition({in ? 0.0f : 10.0f, 0, 0}); }
  // Rounds to whole frames, so that a float product just under an integer does not lose one: 1.05
  // s is 63 frames.
  void Seconds(float t) {
    for (int i = 0; i < static_cast<int>(std::lround(t * 60)); ++i, ++frames) rt.StepFrame(kFrame);
  }
  float Arc() const { return zone->radialFillMat->GetFloat(zone->arcKeyID); }
};

TEST(FinishZone, HoldingTheGlassInsideFillsTheRingAndWins) {
  FinishScene f;
  EXPECT_EQ(f.Arc(), 360);
  f.Seconds(1);
  EXPECT_FALSE(f.zone->isTimerActive) << "a glass that never enters leaves the timer off";
  EXPECT_EQ(f.Arc(), 360);

  f.Inside(true);
  f.Seconds(1.05f);  // the entry is seen in the first physics step
  // Half of the two-second hold leaves half the ring. The slack of 8 degrees is 8 / 360 × 2 s,
  // about 0.044 s, which covers the delay before the entry is seen.
  EXPECT_NEAR(f.Arc(), 180, 8);
  f.Seconds(0.9f);
  // At 1.95 s inside the hold is still short; the next 0.15 s bring it to 2.1 s, so the win must
  // fall between the two checks.
  EXPECT_TRUE(f.zone->isActive);
  f.Seconds(0.15f);
  EXPECT_FALSE(f.zone->isActive) << "won";
  EXPECT_EQ(f.Arc(), 0);
  EXPECT_TRUE(f.s.Find("Finish Zone/Confetti")->IsActiveSelf());
  EXPECT_FALSE(f.zone->myCollider->IsEnabled());
  f.Seconds(1.6f);
  EXPECT_TRUE(f.success->IsActiveSelf()) << "the success panel follows the win";

  // After a win the zone ignores the glass until it is re-armed; re-arming starts from nothing.
  f.zone->OnLevelINIT();
  EXPECT_EQ(f.Arc(), 360);
  EXPECT_EQ(f.zone->timerCounter, 0);
  EXPECT_FALSE(f.s.Find("Finish Zone/Confetti")->IsActiveSelf());
}

TEST(FinishZone, TimeOutsideDrainsTheHoldAtTheSameRate) {
  FinishScene f;
  f.Inside(true);
  f.Seconds(1.5f);
  f.Inside(false);
  f.Seconds(1);
  EXPECT_EQ(f.zone->counterDirecion, -1);
  // 1.5 s inside less 1 s outside leaves 0.5 s. The 1.4 s that follow reach only 1.9 s, and the
  // last 0.2 s carry it past 2 s.
  EXPECT_NEAR(f.zone->timerCounter, 0.5f, 0.05f);
  f.Inside(true);
  f.Seconds(1.4f);
  EXPECT_TRUE(f.zone->isActive) << "1.5 s more are needed";
  f.Seconds(0.2f);
  EXPECT_FALSE(f.zone->isActive);

  // A half-held zone re-armed by the next load starts at 360 and 0.
  FinishScene g;
  g.Inside(true);
  g.Seconds(1);
  g.zone->OnLevelINIT();
  EXPECT_EQ(g.zone->timerCounter, 0);
  EXPECT_EQ(g.Arc(), 360);
  EXPECT_FALSE(g.zone->isTimerActive);
}

}  // namespace
}  // namespace game
