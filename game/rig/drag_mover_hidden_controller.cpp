#include "game/rig/drag_mover_hidden_controller.h"

#include <algorithm>

#include "engine/camera/camera.h"
#include "engine/core/input.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/physics/rope.h"
#include "game/rig/drag_mover_object.h"

namespace game {

void DragMoverHiddenController::OnLevelINIT() { isActive = true; }

void DragMoverHiddenController::OnLevelRESET() {
  isActive = false;
  // A drag still held when the level ended ends with it: left set, the next level's first
  // release anywhere would drop this handle from its start pose.
  isFollowingMouse = false;
  // Back at its handle's touch point, where the next drag starts from (a drop leaves it where the
  // handle was let go).
  GetNode().SetLocalPosition(engine::Vec3::Zero());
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
  GetNode().SetPosition(NextPosition({world.x, world.y, 0}, GetTime().FixedDeltaTime()));
}

engine::Vec3 DragMoverHiddenController::NextPosition(engine::Vec3 finger, float stepSeconds) const {
  const engine::Rope* rope = dragMoverObject ? dragMoverObject->mRope : nullptr;
  const engine::Node* glassEnd = rope ? rope->Attachment(engine::RopeEnd::Start) : nullptr;
  if (freeStretch <= 0 || !glassEnd || !rope->IsPinned(engine::RopeEnd::Start)) return finger;
  const engine::Vec3 anchor = glassEnd->Position();
  const float wanted = engine::Vec3::Distance(finger, anchor);
  const float free = freeStretch * rope->RestLength();
  if (wanted <= free) return finger;
  // Outwards only as fast as the creep allows from where the follower is now (and never far ahead
  // of the handle), or a short lead ahead of the handle; inwards at once.
  const float now = engine::Vec3::Distance(GetNode().Position(), anchor);
  const float handle = engine::Vec3::Distance(dragMoverObject->GetNode().Position(), anchor);
  const float crept = std::min(now + stretchSpeed * stepSeconds, handle + std::max(maxLead, freeLead));
  const float allowed = std::max({free, handle + freeLead, crept});
  if (wanted <= allowed) return finger;
  return anchor + (finger - anchor) * (allowed / wanted);
}

void DragMoverHiddenController::OnFrame() {
  if (!isActive || !GetInput().PointerUp() || !isFollowingMouse) return;
  isFollowingMouse = false;
  if (!dragMoverObject) return;
  dragMoverObject->OnDropDragObject();
  GetNode().SetPosition(dragMoverObject->GetNode().Position());
}

}  // namespace game
