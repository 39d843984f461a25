/*
 * Connects a node's rigid body settings and motion calls to its Bullet body, reached through a
 * record that the physics world makes in AddBody. Changes to mass, inertia or the kinematic flag
 * mark the node for a rebuild at the next sync, while gravity, damping and frozen axes are applied
 * at once. Forces and torques gather until the step, but impulses and velocity changes act on the
 * velocity straight away. Before the record exists, reads give defaults or the node's pose, and
 * velocity writes are dropped.
 */
#include "engine/physics/rigid_body.h"

#include <cmath>

#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/physics/physics_world.h"
#include "world_impl.h"

namespace engine {

using physics_detail::FromBt;
using physics_detail::ToBt;

RigidBody::~RigidBody() {
  if (record_ && world_) world_->ComponentDestroyed(*this);
}

void RigidBody::OnCreate() {
  world_ = &GetScene().System<PhysicsWorld>();
  world_->Impl().AddBody(*this);
  Changed();
}

void RigidBody::OnEnable() { Changed(); }
void RigidBody::OnDisable() { Changed(); }

// The velocities must be read before the old world forgets the body, since they live in its Bullet
// object. They are written straight to the new one, past SetVelocity and its kinematic test, axis
// mask and spin limit.
void RigidBody::OnSceneChanged(Scene& from) {
  (void)from;
  // Leaves the old scene's world with its motion and joins the new one where its node is.
  const Vec3 velocity = Velocity();
  const Vec3 angularVelocity = AngularVelocity();
  if (record_ && world_) world_->ComponentDestroyed(*this);
  world_ = &GetScene().System<PhysicsWorld>();
  world_->Impl().AddBody(*this);
  record_->Rigid()->setLinearVelocity(ToBt(velocity));
  record_->Rigid()->setAngularVelocity(ToBt(angularVelocity));
  Changed();
}

// Only marks the node, so several changes before the next sync cost one rebuild.
void RigidBody::Changed() {
  if (world_) world_->MarkDirty(GetNode());
}

void RigidBody::SettingsChanged() {
  if (world_ && record_) world_->Impl().ApplySettings(*record_);
}

void RigidBody::SetMass(float kilograms) {
  def_.mass = kilograms;
  Changed();
}

void RigidBody::SetKinematic(bool kinematic) {
  // Without this return, setting false on a body that is already dynamic would wipe its velocity
  // below.
  if (def_.isKinematic == kinematic) return;
  def_.isKinematic = kinematic;
  // Forces gathered while it was dynamic must not act later, when it is let go again.
  if (kinematic) ClearPending();
  if (!kinematic && record_) {
    // A body let go by its mover starts at rest (a velocity set right after this stands).
    record_->Rigid()->setLinearVelocity(btVector3(0, 0, 0));
    record_->Rigid()->setAngularVelocity(btVector3(0, 0, 0));
  }
  Changed();
}

void RigidBody::SetUseGravity(bool use) {
  def_.useGravity = use;
  SettingsChanged();
}

void RigidBody::SetFrozenPosition(AxisFlags axes) {
  def_.freezePosition = axes;
  SettingsChanged();
}

void RigidBody::SetFrozenRotation(AxisFlags axes) {
  def_.freezeRotation = axes;
  SettingsChanged();
}

void RigidBody::SetLinearDamping(float fractionPerSecond) {
  def_.linearDamping = fractionPerSecond;
  SettingsChanged();
}

void RigidBody::SetAngularDamping(float fractionPerSecond) {
  def_.angularDamping = fractionPerSecond;
  SettingsChanged();
}

// Stores the limit without touching the present spin; SetAngularVelocity reads it on its next
// call.
void RigidBody::SetMaxAngularVelocity(float radiansPerSecond) { def_.maxAngularVelocity = radiansPerSecond; }

namespace {
// Zeroes the frozen world axes: (1, 2, 3) with y frozen gives (1, 0, 3).
Vec3 Mask(Vec3 v, AxisFlags frozen) { return {frozen.x ? 0.0f : v.x, frozen.y ? 0.0f : v.y, frozen.z ? 0.0f : v.z}; }
}  // namespace

Vec3 RigidBody::Velocity() const { return record_ ? FromBt(record_->Rigid()->getLinearVelocity()) : Vec3{}; }

void RigidBody::SetVelocity(Vec3 velocity) {
  if (!record_ || def_.isKinematic) return;
  record_->Rigid()->setLinearVelocity(ToBt(Mask(velocity, def_.freezePosition)));
}

Vec3 RigidBody::AngularVelocity() const { return record_ ? FromBt(record_->Rigid()->getAngularVelocity()) : Vec3{}; }

void RigidBody::SetAngularVelocity(Vec3 angularVelocity) {
  if (!record_ || def_.isKinematic) return;
  Vec3 w = Mask(angularVelocity, def_.freezeRotation);
  const float len = w.Length();
  // Scales the whole vector, so the axis of the spin is kept: with a limit of 7, (0, 14, 0) is
  // halved to (0, 7, 0).
  if (len > def_.maxAngularVelocity && len > 0) w = w * (def_.maxAngularVelocity / len);
  record_->Rigid()->setAngularVelocity(ToBt(w));
}

// Moments about the body's own axes. An override wins over the shape's value, and without a record
// the answer is 1 on each axis. A body still waiting for placement triggers a sync, so this read
// can rebuild objects.
Vec3 RigidBody::InertiaTensor() const {
  if (hasInertiaOverride_) return inertiaOverride_;
  if (record_ && record_->needsPlacement && world_) world_->Sync();  // the shape is built on the first sync
  return record_ ? record_->dynamicInertia : Vec3{1, 1, 1};
}

void RigidBody::SetInertiaTensor(Vec3 moments) {
  inertiaOverride_ = moments;
  hasInertiaOverride_ = true;
  Changed();
}

// Once the body is placed, this reads Bullet's transform and so is current even between substeps,
// before WriteBack reaches the node. The offset is turned with the body and taken off: origin (5,
// 0, 0), offset (0, 1, 0) and a quarter turn about z give (6, 0, 0).
Vec3 RigidBody::Position() const {
  if (!record_ || !record_->inWorld || record_->needsPlacement) return GetNode().Position();
  const btTransform& tf = record_->Rigid()->getWorldTransform();
  return FromBt(tf.getOrigin() - quatRotate(tf.getRotation(), record_->offset));
}

Quat RigidBody::Rotation() const {
  if (!record_ || !record_->inWorld || record_->needsPlacement) return GetNode().Rotation();
  return FromBt(record_->Rigid()->getWorldTransform().getRotation());
}

// With mass 2, an acceleration of 3 adds a force of 6, and an impulse of 6 adds a velocity of 3 at
// once. Kinematic bodies ignore all four modes.
void RigidBody::AddForce(Vec3 force, ForceMode mode) {
  if (def_.isKinematic) return;
  const float mass = def_.mass;
  switch (mode) {
    case ForceMode::Force:
      pendingForce_ += force;
      break;
    case ForceMode::Acceleration:
      pendingForce_ += force * mass;
      break;
    case ForceMode::Impulse:
      SetVelocity(Velocity() + Mask(force, def_.freezePosition) / mass);
      break;
    case ForceMode::VelocityChange:
      SetVelocity(Velocity() + Mask(force, def_.freezePosition));
      break;
  }
}

void RigidBody::AddTorque(Vec3 torque, ForceMode mode) {
  if (def_.isKinematic) return;
  const Quat r = Rotation();
  const Vec3 inertia = InertiaTensor();
  switch (mode) {
    case ForceMode::Force:
      pendingTorque_ += torque;
      break;
    case ForceMode::Acceleration:
      // R · diag(I) · Rᵀ · α: the torque that gives this angular acceleration.
      pendingTorque_ += r * Vec3::Scale(inertia, r.Inverse() * torque);
      break;
    case ForceMode::Impulse: {
      const Vec3 local = r.Inverse() * torque;
      // The moments belong to the body's axes, hence the turn into local space and back. A moment
      // of zero gives no spin about that axis instead of a division by zero; a local torque of 6
      // on a moment of 2 adds 3 radians per second.
      const Vec3 dw{inertia.x > 0 ? local.x / inertia.x : 0, inertia.y > 0 ? local.y / inertia.y : 0,
                    inertia.z > 0 ? local.z / inertia.z : 0};
      SetAngularVelocity(AngularVelocity() + r * dw);
      break;
    }
    case ForceMode::VelocityChange:
      SetAngularVelocity(AngularVelocity() + torque);
      break;
  }
}

}  // namespace engine
