/*
 * Binds the level items' types, fields and operations to strings, so that scene files can create
 * and wire them. A string here has to stay the same as the one the scenes use, even if the C++
 * member is renamed. Values the items work out while running, such as recorded poses and
 * activation flags, are not registered.
 */
#include "game/items/register_items.h"

#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/scene_data/registry.h"
#include "engine/render/animator.h"
#include "game/items/cannon_ball_breaker_controller.h"
#include "game/items/cannonball_controller.h"
#include "game/items/crashable_item.h"
#include "game/items/equipable_item.h"
#include "game/items/falling_pieces.h"
#include "game/items/trap_door_lock_controller.h"

namespace game {

void RegisterItemComponents(engine::ComponentRegistry& registry) {
  // Two overloads share the name ActionDeactivateItem, so each static_cast picks one by its
  // signature; a plain member pointer would be ambiguous. The form that takes a node also switches
  // that node off.
  registry.Register<CrashableItem>("CrashableItem")
      .Field("pSystem", &CrashableItem::pSystem)
      .Field("mRenderer", &CrashableItem::mRenderer)
      .Field("mCollider", &CrashableItem::mCollider)
      .Field("triggerAction", &CrashableItem::triggerAction)
      .Field("activeOnCrashObj", &CrashableItem::activeOnCrashObj)
      .Field("unActiveOnCrashObj", &CrashableItem::unActiveOnCrashObj)
      .Operation("ActionDeactivateItem", static_cast<void (CrashableItem::*)()>(&CrashableItem::ActionDeactivateItem))
      .Operation("ActionDeactivateItem",
                 static_cast<void (CrashableItem::*)(engine::Node*)>(&CrashableItem::ActionDeactivateItem));
  // mCollider may stay unset, as the load then looks for it on the item's own node. What the item
  // follows is not a field: touching a handle sets it.
  registry.Register<EquipableItem>("EquipableItem")
      .Field("followSpeed", &EquipableItem::followSpeed)
      .Field("distMul", &EquipableItem::distMul)
      .Field("followOffset", &EquipableItem::followOffset)
      .Field("mCollider", &EquipableItem::mCollider);
  // Without a breakerController the cannon still takes a ball and plays its animation and effects,
  // but launches nothing.
  registry.Register<CannonballController>("CannonballController")
      .Field("pSystem", &CannonballController::pSystem)
      .Field("ballLoadPos", &CannonballController::ballLoadPos)
      .Field("cannnonSpeed", &CannonballController::cannnonSpeed)
      .Field("cannonAnimator", &CannonballController::cannonAnimator)
      .Field("wallObjectTr", &CannonballController::wallObjectTr)
      .Field("shootTimer", &CannonballController::shootTimer)
      .Field("breakerController", &CannonballController::breakerController)
      .Operation("AnimEvent_OnShoot", &CannonballController::AnimEvent_OnShoot);
  registry.Register<CannonBallBreakerController>("CannonBallBreakerController")
      .Field("myRgbd", &CannonBallBreakerController::myRgbd);
  // Final positions are local to each leaf's parent. The start positions have no field, because
  // each load reads them from where the leaves stand.
  registry.Register<TrapDoorLockController>("TrapDoorLockController")
      .Field("handle", &TrapDoorLockController::handle)
      .Field("handleActiveRot", &TrapDoorLockController::handleActiveRot)
      .Field("handleUnactiveRot", &TrapDoorLockController::handleUnactiveRot)
      .Field("moveItemLeft", &TrapDoorLockController::moveItemLeft)
      .Field("moveItemRight", &TrapDoorLockController::moveItemRight)
      .Field("redRef", &TrapDoorLockController::redRef)
      .Field("greenRef", &TrapDoorLockController::greenRef)
      .Field("leftFinalPos", &TrapDoorLockController::leftFinalPos)
      .Field("rightFinalPos", &TrapDoorLockController::rightFinalPos)
      .Field("moveSpeedItem", &TrapDoorLockController::moveSpeedItem)
      .Field("moveSpeedHandle", &TrapDoorLockController::moveSpeedHandle);
  RegisterFallingPieces(registry);
}

}  // namespace game
