#include "game/rig/drag_mover_hidden_controller.h"

#include "engine/camera/camera.h"
#include "engine/core/input.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "game/rig/drag_mover_object.h"

namespace game {

void DragMoverHiddenController::OnLevelINIT() { isActive = true; }

void DragMoverHiddenController::OnLevelRESET() {
  isActive = false;
  // A drag still held when the level ended ends with it: left set, the next level's first
  // release anywhere would drop this handle from its start pose.
  isFollowingMouse = false;
}

void DragMoverHiddenController::OnInputDown() {
  if (isActive) isFollowingMouse = true;
}

void DragMoverHiddenController::OnGameEnd() { isActive = false; }

void DragMoverHiddenController::OnPhysicsStep() {
  if (!isActive || !isFollowingMouse) return;
  engine::Camera* camera = engine::Camera::Main(GetScene());
  if (!camera) return;
  // Depth 0 puts the point under the finger only with an orthographic camera, which the game uses.
  const engine::Vec2 screen = GetInput().PointerPosition();
  const engine::Vec3 world = camera->ScreenToWorldPoint({screen.x, screen.y, 0});
  GetNode().SetPosition({world.x, world.y, 0});
}

void DragMoverHiddenController::OnFrame() {
  if (!isActive || !GetInput().PointerUp() || !isFollowingMouse) return;
  isFollowingMouse = false;
  if (!dragMoverObject) return;
  dragMoverObject->OnDropDragObject();
  GetNode().SetPosition(dragMoverObject->GetNode().Position());
}

}  // namespace game
