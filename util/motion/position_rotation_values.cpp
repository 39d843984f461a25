/*
 * Copies a node's pose into two vectors and writes it back, in local or world space as the caller
 * chooses.
 */
#include "util/motion/position_rotation_values.h"

#include "engine/math/quat.h"

namespace util {

PositionRotationValues::PositionRotationValues(const engine::Node& refItem, bool isLocal)
    : Position(isLocal ? refItem.LocalPosition() : refItem.Position()),
      Rotation(isLocal ? refItem.LocalEulerAngles() : refItem.EulerAngles()) {}

void PositionRotationValues::ReSetTransformValues(engine::Node& refItem, bool islocal) const {
  // Converted once up front, because both branches set the rotation as a quaternion.
  const engine::Quat rotation = engine::Quat::Euler(Rotation);
  if (islocal) {
    refItem.SetLocalPosition(Position);
    refItem.SetLocalRotation(rotation);
  } else {
    refItem.SetPositionAndRotation(Position, rotation);
  }
}

}  // namespace util
