#include "game/items/trap_door_lock_controller.h"

#include "engine/core/node.h"
#include "engine/core/time.h"
#include "engine/math/quat.h"
#include "engine/math/scalar.h"
#include "engine/physics/collider.h"

namespace game {

void TrapDoorLockController::OnLevelINIT() {
  currentLockState = false;
  isActive = true;
  if (moveItemLeft) leftStartPos = moveItemLeft->LocalPosition();
  if (moveItemRight) rightStartPos = moveItemRight->LocalPosition();
}

void TrapDoorLockController::OnLevelRESET() {
  if (moveItemLeft) moveItemLeft->SetLocalPosition(leftStartPos);
  if (moveItemRight) moveItemRight->SetLocalPosition(rightStartPos);
  if (handle) handle->SetLocalRotation(engine::Quat::Euler(handleUnactiveRot));
  isActive = false;
}

void TrapDoorLockController::OnContactBegin(engine::Collider& other) {
  // A hit flips the lock even while it is inactive; the next load sets it off again.
  if (other.CompareTag("DragPoint")) currentLockState = !currentLockState;
}

// A switch may also be a trigger volume, which a handle flips by entering it rather than by
// bumping into it: it then does not stop the handle that slides along a wall past it.
void TrapDoorLockController::OnTriggerBegin(engine::Collider& other) { OnContactBegin(other); }

void TrapDoorLockController::OnFrame() {
  if (!isActive) return;
  if (greenRef) greenRef->SetActive(currentLockState);
  if (redRef) redRef->SetActive(!currentLockState);

  const float dt = GetTime().DeltaTime();
  if (handle) {
    const engine::Quat target = engine::Quat::Euler(currentLockState ? handleActiveRot : handleUnactiveRot);
    handle->SetLocalRotation(
        engine::Quat::Lerp(handle->LocalRotation(), target, engine::math::Clamp01(moveSpeedHandle * dt)));
  }
  auto ease = [&](engine::Node* leaf, engine::Vec3 finalPos, engine::Vec3 startPos) {
    if (!leaf) return;
    const engine::Vec3 target = currentLockState ? finalPos : startPos;
    const engine::Vec3 p = leaf->LocalPosition();
    leaf->SetLocalPosition(p + (target - p) * engine::math::Clamp01(moveSpeedItem * dt));
  };
  ease(moveItemLeft, leftFinalPos, leftStartPos);
  ease(moveItemRight, rightFinalPos, rightStartPos);
}

}  // namespace game
