#pragma once
// Settings of one channel (position or rotation) of a rigid-body target drive.

#include <limits>

namespace game {

/// The world axes along which (or about which) a drive channel acts.
struct EnableAxes {
  bool X = true;
  bool Y = true;
  bool Z = true;

  /// At least one axis is on.
  bool One() const { return X || Y || Z; }
};

struct ForceParams {
  /// Per unit of position error, or per radian of angle error.
  float Spring = 1000;
  /// Per unit of velocity, or per radian per second of angular velocity.
  float Damper = 50;
  /// Largest magnitude of the force (or torque) applied.
  float ForceLimit = std::numeric_limits<float>::infinity();
  game::EnableAxes EnableAxes;
};

}  // namespace game
