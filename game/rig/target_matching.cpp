/*
 * Sets the placement from a non-null Target, then updates position and rotation either way.
 */
#include "game/rig/target_matching.h"

#include "engine/core/node.h"

namespace game {

void TargetMatching::OnPhysicsStep() {
  if (Target) SetTargetPlacement(*Target);
  UpdatePosition();
  UpdateRotation();
}

}  // namespace game
