#pragma once
// A target drive towards a fixed world placement set on the component.

#include "engine/math/vec.h"
#include "game/rig/rigidbody_matching_base.h"

namespace game {

class PlacementMatching : public RigidbodyMatchingBase {
 public:
  /// World position.
  engine::Vec3 TargetPosition;
  /// World rotation as Euler angles in degrees.
  engine::Vec3 TargetRotation;

  void OnPhysicsStep() override;
};

}  // namespace game
