#pragma once
// A cannon's projectile: kinematic and in place until its cannon fires it, then a physics body
// that breaks the first crashable item it passes through and disappears.

#include "engine/core/component.h"
#include "game/flow/level_item.h"
#include "util/motion/position_rotation_values.h"

namespace engine {
class Collider;
class RigidBody;
}  // namespace engine

namespace game {

class CannonBallBreakerController : public engine::Component, public ILevelItem {
 public:
  /// The projectile's body; found on the own node at the first load when not set in the scene.
  engine::RigidBody* myRgbd = nullptr;
  /// The projectile's local pose, recorded at every load.
  util::PositionRotationValues myPosRot;

  /// Called by its cannon only: kinematic, pose recorded, switched on.
  void OnLevelINIT() override;
  /// Called by its cannon only: kinematic, back at the recorded pose; left off after a hit.
  void OnLevelRESET() override;

  /// Makes the body dynamic and pushes it along its own forward axis with a force of `cannnonSpeed`
  /// newtons for one physics step (a speed of `cannnonSpeed` × step ÷ mass).
  void Shoot(float cannnonSpeed);

  void OnTriggerBegin(engine::Collider& other) override;
};

}  // namespace game
