/*
 * Refits the view and then handles a new press, in that order each frame, so the pick ray is cast
 * through a camera already sized for the current screen. A press passes the UI test first, then a
 * sphere cast, and only then reaches a DragMoverObject.
 */
#include "game/flow/camera_controller.h"

#include <algorithm>

#include "engine/camera/camera.h"
#include "engine/core/input.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/tween/tween_system.h"
#include "engine/ui/event_system.h"
#include "game/rig/drag_mover_object.h"

namespace game {

namespace {
constexpr float kPickRadius = 0.3f;
constexpr float kPickDistance = 100.0f;
}  // namespace

void CameraController::OnCreate() {
  // A later controller never replaces the first, and does not take over when the first is
  // destroyed, since this runs only at creation.
  if (!Instance) Instance = this;
}

void CameraController::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void CameraController::OnStart() {
  mainCamera = GetNode().GetComponent<engine::Camera>();
  layerMask = 512;
  FitPlayArea();
}

void CameraController::FitPlayArea() {
  if (!mainCamera || !mainCamera->IsOrthographic() || playArea.x <= 0 || playArea.y <= 0) return;
  const engine::Vec2 screen = mainCamera->ScreenSize();
  // Refits only when the screen size changes; a playArea altered after a fit waits for the next
  // change.
  if (screen.x == fittedFor_.x && screen.y == fittedFor_.y) return;
  fittedFor_ = screen;
  // Show the whole play area: its height, or its width on a screen narrower than it.
  const float aspect = mainCamera->Aspect();
  // The orthographic size is half the view's height. For a 10 by 16 area, aspect 0.5 gives max(8,
  // 5 / 0.5) = 10, so width decides; aspect 1 gives max(8, 5) = 8, so height does.
  mainCamera->SetOrthographicSize(std::max(playArea.y * 0.5f, playArea.x * 0.5f / aspect));
}

void CameraController::OnFrame() {
  FitPlayArea();
  if (!mainCamera || !GetInput().PointerDown()) return;
  // A press on a button or a panel belongs to the UI: it never grabs a handle behind it.
  if (engine::EventSystem::Of(GetScene()).IsPointerOverControl()) return;
  const engine::Ray ray = mainCamera->ScreenPointToRay(GetInput().PointerPosition());
  auto& world = GetScene().System<engine::PhysicsWorld>();
  const std::vector<engine::RaycastHit> hits =
      world.SphereCastAll(ray.origin, kPickRadius, ray.direction, kPickDistance, layerMask);
  // Only the first hit counts: if its node has no DragMoverObject, the hits after it are not
  // tried.
  if (hits.empty() || !hits.front().collider) return;
  if (auto* handle = hits.front().collider->GetNode().GetComponent<DragMoverObject>()) handle->OnRayDown();
}

void CameraController::ShakeCam() {
  engine::ShakeDef shake;
  shake.strength = {1, 1, 1};
  shake.vibrato = 10;
  shake.randomness = 90;
  shake.snapping = false;
  shake.fadeOut = true;
  shake.mode = engine::ShakeRandomness::Full;
  engine::TweenDef def;
  def.duration = 0.2f;
  def.ease = engine::EaseType::Linear;
  engine::TweenSystem::Of(GetNode()).ShakePosition(GetNode(), shake, def);
}

}  // namespace game
