#pragma once
// A drive that moves a rigid body to a target pose with forces, so that it keeps colliding, pushing
// and being pushed: each physics step a spring-damper force towards the target position and a
// spring-damper torque towards the target rotation, limited and restricted to chosen world axes.
// Concrete drives say where the target comes from.

#include "engine/core/component.h"
#include "engine/math/quat.h"
#include "engine/math/vec.h"
#include "game/rig/force_params.h"

namespace engine {
class Node;
class RigidBody;
}  // namespace engine

namespace game {

class RigidbodyMatchingBase : public engine::Component {
 public:
  /// Apply force and torque as accelerations, whatever the mass and inertia.
  bool IgnoreMass = false;
  ForceParams PositionDrive;
  ForceParams RotationDrive;

  void SetTargetPlacement(engine::Vec3 position, engine::Quat rotation);
  void SetTargetPosition(engine::Vec3 position);
  void SetTargetRotation(engine::Quat rotation);
  /// The world position and rotation of `target`.
  void SetTargetPlacement(const engine::Node& target);

  void OnCreate() override;
  void OnPhysicsStep() override;

 protected:
  RigidbodyMatchingBase() = default;

  virtual void UpdatePosition();
  virtual void UpdateRotation();

  engine::Vec3 _targetPosition;
  engine::Quat _targetRotation;
  engine::Node* _transform = nullptr;
  engine::RigidBody* _rigidbody = nullptr;

 private:
  engine::Vec3 CalculateForce(engine::Vec3 targetPosition) const;
  engine::Vec3 CalculateTorque(engine::Quat targetRotation) const;
  static engine::Vec3 DisableAxes(engine::Vec3 vector, const EnableAxes& axes);
};

}  // namespace game
