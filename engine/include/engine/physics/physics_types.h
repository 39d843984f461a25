#pragma once
// Small value types shared by the physics components and the world's queries.

#include "engine/math/vec.h"

namespace engine {

class Collider;

/// How a force or torque added to a rigid body is read.
enum class ForceMode {
  /// Newtons (or newton-metres), acting for the whole physics step: a one-step force F on mass m
  /// changes the speed by F * step / m.
  Force,
  /// Metres per second squared (or radians per second squared), whatever the mass or inertia.
  Acceleration,
  /// Newton-seconds, applied at once.
  Impulse,
  /// Metres (or radians) per second, applied at once, whatever the mass.
  VelocityChange,
};

/// Every physics layer (0..31).
inline constexpr int kAllLayers = ~0;

/// One hit of a ray or sphere cast.
struct RaycastHit {
  Collider* collider = nullptr;
  /// World point of the first touch (for a cast that starts overlapping: the cast's origin).
  Vec3 point;
  /// World normal of the surface at the hit, pointing back towards the cast.
  Vec3 normal;
  /// World units along the cast from its origin to the hit.
  float distance = 0;
};

/// Per-axis switches in world axes (x, y, z).
struct AxisFlags {
  bool x = false, y = false, z = false;
  constexpr bool operator==(const AxisFlags&) const = default;
};

}  // namespace engine
