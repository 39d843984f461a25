#pragma once
// A one-sided spring: while node A is further than `maxDistLength` from node B, A's body is pulled
// back towards B with a force proportional to the excess, damped by the bodies' relative velocity.
// B is never pulled.

#include "engine/core/component.h"
#include "engine/math/vec.h"

namespace engine {
class Node;
class RigidBody;
}  // namespace engine

namespace game {

class SpringConnection : public engine::Component {
 public:
  engine::Node* TransformA = nullptr;
  engine::Node* TransformB = nullptr;
  /// No force while A and B are at most this far apart (world units).
  float maxDistLength = 5;
  /// Newtons per unit of distance beyond `maxDistLength`.
  float springForce = 10;
  /// Newtons per unit of relative speed.
  float damping = 1;

  engine::RigidBody* rbA = nullptr;
  engine::RigidBody* rbB = nullptr;
  engine::Vec3 initialPositionA;

  /// Puts A back where it was on the link's first frame, at rest.
  void ResetPosition();

  void OnStart() override;
  void OnPhysicsStep() override;
};

}  // namespace game
