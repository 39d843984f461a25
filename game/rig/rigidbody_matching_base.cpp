#include "game/rig/rigidbody_matching_base.h"

#include <cmath>
#include <limits>

#include "engine/core/node.h"
#include "engine/physics/rigid_body.h"

namespace game {

using engine::Quat;
using engine::Vec3;

void RigidbodyMatchingBase::OnCreate() {
  _transform = &GetNode();
  _rigidbody = GetNode().GetComponent<engine::RigidBody>();
  if (_rigidbody) _rigidbody->SetMaxAngularVelocity(std::numeric_limits<float>::infinity());
}

void RigidbodyMatchingBase::SetTargetPlacement(Vec3 position, Quat rotation) {
  _targetPosition = position;
  _targetRotation = rotation;
}

void RigidbodyMatchingBase::SetTargetPosition(Vec3 position) { _targetPosition = position; }

void RigidbodyMatchingBase::SetTargetRotation(Quat rotation) { _targetRotation = rotation; }

void RigidbodyMatchingBase::SetTargetPlacement(const engine::Node& target) {
  SetTargetPlacement(target.Position(), target.Rotation());
}

void RigidbodyMatchingBase::OnPhysicsStep() {
  UpdatePosition();
  UpdateRotation();
}

void RigidbodyMatchingBase::UpdatePosition() {
  if (!_rigidbody || !PositionDrive.EnableAxes.One()) return;
  Vec3 force = CalculateForce(_targetPosition);
  const float limit = PositionDrive.ForceLimit;
  if (force.SqrLength() > limit * limit) force = force / force.Length() * limit;
  force = DisableAxes(force, PositionDrive.EnableAxes);
  _rigidbody->AddForce(force, IgnoreMass ? engine::ForceMode::Acceleration : engine::ForceMode::Force);
}

void RigidbodyMatchingBase::UpdateRotation() {
  if (!_rigidbody || !RotationDrive.EnableAxes.One()) return;
  Vec3 torque = CalculateTorque(_targetRotation);
  const float limit = RotationDrive.ForceLimit;
  if (torque.SqrLength() > limit * limit) torque = torque / torque.Length() * limit;
  torque = DisableAxes(torque, RotationDrive.EnableAxes);
  _rigidbody->AddTorque(torque, IgnoreMass ? engine::ForceMode::Acceleration : engine::ForceMode::Force);
}

Vec3 RigidbodyMatchingBase::CalculateForce(Vec3 targetPosition) const {
  return (targetPosition - _rigidbody->Position()) * PositionDrive.Spring -
         _rigidbody->Velocity() * PositionDrive.Damper;
}

Vec3 RigidbodyMatchingBase::CalculateTorque(Quat targetRotation) const {
  // The error as a rotation applied on the left, in world space.
  Quat q = targetRotation * _rigidbody->Rotation().Inverse();
  // q and -q are the same rotation; with w < 0 the angle would come out above 180° and the body
  // would be driven the long way round (a full turn for a body that is already aligned).
  if (q.w < 0) q = {-q.x, -q.y, -q.z, -q.w};
  float degrees = 0;
  Vec3 axis;
  q.ToAngleAxis(degrees, axis);
  const Vec3 error =
      axis * (degrees * 0.017453292f * RotationDrive.Spring) - _rigidbody->AngularVelocity() * RotationDrive.Damper;
  // Shaped by the body's inertia: into the node's frame, onto the principal axes, scaled by the
  // principal moments, and back.
  const Quat inertiaRotation = _rigidbody->InertiaTensorRotation();
  Vec3 local = _transform->InverseTransformDirection(error);
  local = inertiaRotation * local;
  local = Vec3::Scale(local, _rigidbody->InertiaTensor());
  local = inertiaRotation.Inverse() * local;
  return _transform->TransformDirection(local);
}

Vec3 RigidbodyMatchingBase::DisableAxes(Vec3 vector, const EnableAxes& axes) {
  return {axes.X ? vector.x : 0.0f, axes.Y ? vector.y : 0.0f, axes.Z ? vector.z : 0.0f};
}

}  // namespace game
