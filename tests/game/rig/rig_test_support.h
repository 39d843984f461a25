#pragma once
// The shipped rig and finish zone templates in a small scene with an orthographic main camera, the
// game manager and the result panels, driven through the glass's level calls as the level flow
// drives them.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <cmath>
#include <string>

#include "engine/camera/camera.h"
#include "engine/core/input.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/rope.h"
#include "engine/render/liquid_volume.h"
#include "engine/scene_data/loader.h"
#include "engine/scene_data/registry.h"
#include "game/flow/camera_controller.h"
#include "game/register_game.h"
#include "game/rig/drag_mover_hidden_controller.h"
#include "game/rig/drag_mover_object.h"
#include "game/rig/finish_controller.h"
#include "game/rig/glass_character_controller.h"

namespace game::testing {

inline constexpr float kFrame = 1.0f / 60;

/// `extraNodes`: more root nodes (walls, traps) as scene JSON.
struct RigScene {
  engine::Runtime rt;
  engine::Scene& s = rt.GetScene();
  GlassCharacterController* glass = nullptr;
  FinishController* finish = nullptr;
  engine::Camera* camera = nullptr;
  engine::Node* failPanel = nullptr;
  engine::Node* successPanel = nullptr;
  DragMoverObject* handles[3] = {};

  explicit RigScene(const nlohmann::json& extraNodes = nlohmann::json::array(), engine::Vec3 finishAt = {0, -20, 0}) {
    engine::ComponentRegistry& r = engine::ComponentRegistry::Global();
    engine::RegisterEngineComponents(r);
    game::RegisterGameComponents(r);
    nlohmann::json doc = nlohmann::json::parse(R"({"nodes": [
      {"name": "Camera", "tag": "MainCamera", "position": [0, 2, -10], "components": [
        {"type": "Camera", "fields": {"projection": "Orthographic", "orthographicSize": 9, "nearClip": 0.3, "farClip": 100}},
        {"type": "CameraController", "fields": {"playArea": [10, 18]}}]},
      {"name": "Managers", "components": [
        {"type": "GameManager", "enabled": false},
        {"type": "UIManager", "enabled": false, "fields": {"successPanel": "/Success", "failPanel": "/Fail"}}]},
      {"name": "Success", "active": false},
      {"name": "Fail", "active": false},
      {"template": "rig"},
      {"template": "finish"}
    ]})");
    doc["nodes"][5]["position"] = {finishAt.x, finishAt.y, finishAt.z};
    for (const auto& n : extraNodes) doc["nodes"].push_back(n);
    engine::LoadScene(s, doc, "rig_scene.json");
    glass = s.Find("Rig/Glass")->GetComponent<GlassCharacterController>();
    finish = s.Find("Finish Zone")->GetComponent<FinishController>();
    camera = engine::Camera::Main(s);
    failPanel = s.Find("Fail");
    successPanel = s.Find("Success");
    const char* names[3] = {"Rig/Handle Left/Handle", "Rig/Handle Right/Handle", "Rig/Handle Top/Handle"};
    for (int i = 0; i < 3; ++i) handles[i] = s.Find(names[i])->GetComponent<DragMoverObject>();
  }

  /// What a level load does to the rig, at the template's own pose shifted by `offset`.
  void Load(engine::Vec3 offset = {}) {
    glass->OnLevelINIT();
    finish->OnLevelINIT();
    glass->SetPositions(engine::Vec3{0, 1, 0} + offset,
                        {engine::Vec3{-3, 4, 0} + offset, engine::Vec3{3, 4, 0} + offset, engine::Vec3{0, 6, 0} + offset},
                        {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, false);
    glass->StartFillCup();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.StepFrame(kFrame);
  }
  void Seconds(float t) { Frames(static_cast<int>(std::lround(t * 60))); }
  /// Loads and plays until the handles are live.
  void LoadAndPlay() {
    Load();
    Seconds(1.4f);
  }
  engine::Vec2 Screen(engine::Vec3 world) const { return camera->WorldToScreenPoint(world).XY(); }
  void Down(engine::Vec3 world) { rt.GetInput().InjectPointerDown(Screen(world)); }
  void Move(engine::Vec3 world) { rt.GetInput().InjectPointerMove(Screen(world)); }
  void Up() { rt.GetInput().InjectPointerUp(); }
  /// Drags from `from` to `to` over `seconds`, one move per frame, and holds the finger there.
  void Drag(engine::Vec3 from, engine::Vec3 to, float seconds) {
    Down(from);
    Frames(1);
    const int n = static_cast<int>(seconds * 60);
    for (int i = 1; i <= n; ++i) {
      Move(from + (to - from) * (static_cast<float>(i) / static_cast<float>(n)));
      Frames(1);
    }
  }
  engine::Node& GlassNode() const { return glass->GetNode(); }
  engine::RigidBody& Body(int handle) const { return *handles[handle]->GetNode().GetComponent<engine::RigidBody>(); }
  float Stretch(int handle) const {
    const engine::Rope* rope = handles[handle]->mRope;
    return rope->CurrentLength() / rope->RestLength();
  }
};

}  // namespace game::testing
