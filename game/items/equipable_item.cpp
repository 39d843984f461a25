#include "game/items/equipable_item.h"

#include "engine/core/node.h"
#include "engine/core/time.h"
#include "engine/math/quat.h"
#include "engine/math/scalar.h"
#include "engine/physics/collider.h"
#include "game/rig/drag_mover_object.h"
#include "game/rig/glass_character_controller.h"

namespace game {

void EquipableItem::OnLevelINIT() {
  isFollowing = false;
  cannonBallPosRot = util::PositionRotationValues(GetNode(), true);
  if (!mCollider) mCollider = GetComponent<engine::Collider>();
  if (mCollider) mCollider->SetEnabled(true);
  GetNode().SetActive(true);
}

void EquipableItem::OnLevelRESET() {
  isFollowing = false;
  dragMoverObject = nullptr;
  cannonBallPosRot.ReSetTransformValues(GetNode(), true);
}

void EquipableItem::OnTriggerBegin(engine::Collider& other) {
  // Overlaps that began in the same physics step are reported one after another: once a delivery
  // has switched the collider off, a handle touching in that step must not pick the item up again.
  if (mCollider && !mCollider->IsEnabled()) return;
  if (other.CompareTag("DragPoint")) {
    if (isFollowing) return;  // a second handle does not take the item over
    // The handle's component sits on the tagged node or above it (a collider on the plunger).
    dragMoverObject = other.GetNode().GetComponentInParent<DragMoverObject>();
    dragMoverTr = dragMoverObject ? &dragMoverObject->GetNode() : &other.GetNode();
    GlassCharacterController* glass = GlassCharacterController::Instance;
    charTransf = glass ? &glass->GetNode() : nullptr;
    isFollowing = true;
    return;
  }
  if (other.CompareTag("CrashObj") && isFollowing) {
    isFollowing = false;
    if (auto* receiver = other.GetNode().GetComponent<IInteraction>()) {
      receiver->OnInteractionEnter(GetNode());
      if (mCollider) mCollider->SetEnabled(false);
    }
  }
}

void EquipableItem::OnFrame() {
  if (!isFollowing || !dragMoverTr) return;
  const engine::Vec3 target = dragMoverTr->Position() + followOffset;
  const float factor = engine::math::Clamp01(followSpeed * GetTime().DeltaTime());
  const engine::Vec3 p = GetNode().Position();
  GetNode().SetPosition(p + (target - p) * factor);
  Face();
}

// A carried item looks along the line from the glass through the handle (its forward axis points
// away from the glass), so a ball on a rope trails the rope as it swings. Its up axis points at
// the camera, so it stays flat in the play plane. `distMul` lengthens that line beyond the handle;
// as the facing is a direction, it does not change it.
void EquipableItem::Face() {
  if (!charTransf) return;
  const engine::Vec3 line = dragMoverTr->Position() - charTransf->Position();
  const float length = line.Length();
  if (length <= 0.00001f) return;
  const engine::Vec3 lookAt = line * ((length + distMul) / length);
  GetNode().SetRotation(engine::Quat::LookRotation(lookAt.Normalized(), engine::Vec3::Back()));
}

}  // namespace game
