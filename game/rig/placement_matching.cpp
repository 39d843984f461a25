/*
 * Feeds the component's own pose fields to the inherited drive each physics step, so a target
 * given through the base setters lasts only until the next step.
 */
#include "game/rig/placement_matching.h"

#include "engine/math/quat.h"

namespace game {

void PlacementMatching::OnPhysicsStep() {
  _targetPosition = TargetPosition;
  _targetRotation = engine::Quat::Euler(TargetRotation);
  UpdatePosition();
  UpdateRotation();
}

}  // namespace game
