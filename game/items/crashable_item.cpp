/*
 * Switches an obstacle between its intact and broken forms, with SetItemActive flipping all the
 * parts together. A touch only invokes the action list; the crash itself is done by the
 * ActionDeactivateItem forms, which other code can also call directly.
 */
#include "game/items/crashable_item.h"

#include "engine/core/node.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"

namespace game {

void CrashableItem::OnLevelINIT() {
  isActivated = false;
  // Recorded before SetItemActive, which writes this pose back to the node; in the other order it
  // would apply an outdated one.
  if (activeOnCrashObj) activeCrashObjectPosRotV = util::PositionRotationValues(*activeOnCrashObj, true);
  SetItemActive(true);
}

void CrashableItem::OnLevelRESET() { isActivated = false; }

void CrashableItem::ActionDeactivateItem() {
  isActivated = true;
  if (pSystem) pSystem->Play();
  SetItemActive(false);
}

void CrashableItem::ActionDeactivateItem(engine::Node* closeObject) {
  isActivated = true;
  if (pSystem) pSystem->Play();
  if (closeObject) closeObject->SetActive(false);
  SetItemActive(false);
}

void CrashableItem::OnTriggerBegin(engine::Collider& other) {
  if (isActivated) return;
  if (!other.CompareTag("Equipable") && !other.CompareTag("Trap")) return;
  // Set before the list runs, so a further touch cannot run it again.
  isActivated = true;
  triggerAction.Invoke();
}

void CrashableItem::SetItemActive(bool isActive) {
  if (mCollider) mCollider->SetEnabled(isActive);
  if (mRenderer) mRenderer->SetEnabled(isActive);
  if (activeOnCrashObj) {
    activeOnCrashObj->SetActive(!isActive);
    activeCrashObjectPosRotV.ReSetTransformValues(*activeOnCrashObj, true);
  }
  if (unActiveOnCrashObj) unActiveOnCrashObj->SetActive(isActive);
}

}  // namespace game
