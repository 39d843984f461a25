#pragma once
// A cannon: loaded by carrying a ball (an `EquipableItem`) into its "CrashObj" trigger. It glides
// the ball into its mouth, hides it, plays its shoot animation and after `shootTimer` seconds fires
// its projectile along the projectile's forward axis, with a muzzle effect and a camera shake. It
// fires once per load.

#include <vector>

#include "engine/core/component.h"
#include "engine/tween/tween_system.h"
#include "engine/math/vec.h"
#include "game/flow/level_item.h"
#include "util/motion/position_rotation_values.h"

namespace engine {
class Animator;
class Node;
class ParticleEmitter;
}  // namespace engine

namespace game {

class CannonBallBreakerController;

class CannonballController : public engine::Component, public ILevelItem, public IInteraction {
 public:
  /// Seconds the delivered ball takes to glide to `ballLoadPos`.
  static constexpr float kLoadSeconds = 0.5f;

  /// Muzzle effect.
  engine::ParticleEmitter* pSystem = nullptr;
  /// World position the delivered ball glides to.
  engine::Vec3 ballLoadPos;
  /// Force of the shot, newtons for one physics step.
  float cannnonSpeed = 0;
  /// The cannon's animator, with a state "Shoot".
  engine::Animator* cannonAnimator = nullptr;
  /// Wall objects that play disturbs, all children of one parent.
  std::vector<engine::Node*> wallObjectTr;
  /// Seconds from the start of the shoot animation to the shot.
  float shootTimer = 0.55f;
  /// The projectile.
  CannonBallBreakerController* breakerController = nullptr;
  /// Local pose of each wall object, in the order of `wallObjectTr`; built at the first load.
  std::vector<util::PositionRotationValues> wallObjectTrs;
  /// Took a ball since the last load or reset.
  bool isActivated = false;

  void OnLevelINIT() override;
  void OnLevelRESET() override;

  /// Takes a delivered ball; ignored once the cannon holds one.
  void OnInteractionEnter(engine::Node& balTrnsfrm) override;
  /// The shot: muzzle effect, camera shake, projectile launched.
  void AnimEvent_OnShoot();

 private:
  void OnBallLoaded(engine::Node& ball);

  bool wallPosesTaken_ = false;
  engine::TweenHandle glide_;
};

}  // namespace game
