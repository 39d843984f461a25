#pragma once
// A pose snapshot: a node's position and rotation (Euler degrees), recorded and written back later.
// It does not remember whether it was taken in local or world space: pass the same choice back.

#include "engine/core/node.h"
#include "engine/math/vec.h"

namespace util {

struct PositionRotationValues {
  engine::Vec3 Position;
  /// Euler angles in degrees (about z, then x, then y), each in 0..360 when recorded from a node.
  engine::Vec3 Rotation;

  PositionRotationValues() = default;
  PositionRotationValues(engine::Vec3 pos, engine::Vec3 rot) : Position(pos), Rotation(rot) {}
  /// Records the node's pose relative to its parent (`isLocal`) or in world space.
  PositionRotationValues(const engine::Node& refItem, bool isLocal);

  /// Writes the stored pose to the node: local position then local rotation, or the world pose in
  /// one operation. Scale, parent, on/off state and velocities are left alone.
  void ReSetTransformValues(engine::Node& refItem, bool islocal) const;
};

}  // namespace util
