/*
 * Runs a shot as a chain of delayed steps: a delivered ball starts a glide, the end of the glide
 * hides the ball and starts the animation and a timer, and the timer fires the projectile. The
 * isActivated flag admits one ball until the next load or reset, and both of these are passed on
 * to the projectile from here.
 */
#include "game/items/cannonball_controller.h"

#include "engine/core/node.h"
#include "engine/render/animator.h"
#include "engine/render/particle_emitter.h"
#include "engine/tween/tween_system.h"
#include "game/flow/camera_controller.h"
#include "game/items/cannon_ball_breaker_controller.h"
#include "util/motion/zuvo_utils.h"

namespace game {

void CannonballController::OnLevelINIT() {
  isActivated = false;
  // The wall objects' poses are the level's own: taken once, at the first load.
  if (!wallPosesTaken_) {
    wallObjectTrs.clear();
    for (engine::Node* wall : wallObjectTr) {
      // A null wall still gets an entry, so index i means the same wall in both lists.
      wallObjectTrs.push_back(wall ? util::PositionRotationValues(*wall, true) : util::PositionRotationValues{});
    }
    wallPosesTaken_ = true;
  }
  if (breakerController) breakerController->OnLevelINIT();
}

void CannonballController::OnLevelRESET() {
  if (!wallObjectTr.empty() && wallObjectTr.front() && wallObjectTr.front()->Parent()) {
    wallObjectTr.front()->Parent()->SetActive(false);
  }
  for (size_t i = 0; i < wallObjectTr.size() && i < wallObjectTrs.size(); ++i) {
    if (wallObjectTr[i]) wallObjectTrs[i].ReSetTransformValues(*wallObjectTr[i], true);
  }
  isActivated = false;
  // A ball still gliding in stops here: it must not move after its own reset, nor load a cannon
  // whose level is off.
  if (glide_) engine::TweenSystem::Of(GetNode()).Kill(glide_);
  glide_ = {};
  if (breakerController) breakerController->OnLevelRESET();
}

void CannonballController::OnInteractionEnter(engine::Node& balTrnsfrm) {
  if (isActivated) return;
  // Set before the glide starts, so a second ball arriving during it is ignored.
  isActivated = true;
  engine::TweenDef glide;
  glide.duration = kLoadSeconds;
  engine::Node* ball = &balTrnsfrm;
  glide.onComplete = [this, ball] { OnBallLoaded(*ball); };
  glide_ = engine::TweenSystem::Of(balTrnsfrm).Move(balTrnsfrm, ballLoadPos, glide);
}

void CannonballController::OnBallLoaded(engine::Node& ball) {
  ball.SetActive(false);
  if (cannonAnimator) cannonAnimator->Play("Shoot");
  // The wait begins after the glide: with the default shootTimer the shot comes about 0.5 + 0.55 =
  // 1.05 s after the ball was taken.
  StartRoutine(MoreUtils::ZuvoUtils::RunAfter(&GetNode(), shootTimer, [this] { AnimEvent_OnShoot(); }));
}

void CannonballController::AnimEvent_OnShoot() {
  if (pSystem) pSystem->Play();
  if (CameraController::Instance) CameraController::Instance->ShakeCam();
  if (breakerController) breakerController->Shoot(cannnonSpeed);
}

}  // namespace game
