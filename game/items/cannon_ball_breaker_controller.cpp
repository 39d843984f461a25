/*
 * Keeps a projectile kinematic until Shoot releases and pushes it, then crashes the first
 * CrashableItem it touches and switches its own node off. The load finds the body and records the
 * pose that a reset returns to, so it has to come before both.
 */
#include "game/items/cannon_ball_breaker_controller.h"

#include "engine/core/node.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/items/crashable_item.h"

namespace game {

void CannonBallBreakerController::OnLevelINIT() {
  if (!myRgbd) myRgbd = GetComponent<engine::RigidBody>();
  if (myRgbd) myRgbd->SetKinematic(true);
  myPosRot = util::PositionRotationValues(GetNode(), true);
  GetNode().SetActive(true);
}

void CannonBallBreakerController::OnLevelRESET() {
  if (myRgbd) myRgbd->SetKinematic(true);
  myPosRot.ReSetTransformValues(GetNode(), true);
}

void CannonBallBreakerController::Shoot(float cannnonSpeed) {
  if (!myRgbd) return;
  // Forces do not move a kinematic body, so it turns dynamic before the push.
  myRgbd->SetKinematic(false);
  myRgbd->AddForce(GetNode().Forward() * cannnonSpeed, engine::ForceMode::Force);
}

void CannonBallBreakerController::OnTriggerBegin(engine::Collider& other) {
  CrashableItem* item = other.GetNode().GetComponent<CrashableItem>();
  if (!item) return;
  item->ActionDeactivateItem();
  GetNode().SetActive(false);
}

}  // namespace game
