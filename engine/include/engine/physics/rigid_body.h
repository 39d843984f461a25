#pragma once
// A body that the physics world moves: dynamic (forces, gravity, contacts) or kinematic (it follows
// its node and pushes dynamic bodies). Its shape is the first collider on its own node.

#include "engine/core/component.h"
#include "engine/math/quat.h"
#include "engine/math/vec.h"
#include "engine/physics/physics_types.h"

namespace engine {

class PhysicsWorld;
namespace physics_detail {
struct ObjectRecord;
struct WorldImpl;
}

struct RigidBodyDef {
  /// Kilograms; ignored while kinematic.
  float mass = 1;
  bool isKinematic = false;
  bool useGravity = true;
  /// World axes along which the body does not move.
  AxisFlags freezePosition;
  /// World axes about which the body does not turn.
  AxisFlags freezeRotation;
  /// Fraction of the linear speed lost per second (0..1).
  float linearDamping = 0;
  /// Fraction of the angular speed lost per second (0..1).
  float angularDamping = 0.05f;
  /// Radians per second; the angular speed is cut to it after every substep. The finite default keeps
  /// small spinning props from tunnelling; drives that need more raise it.
  float maxAngularVelocity = 7;
};

class RigidBody : public Component {
 public:
  RigidBody() = default;
  explicit RigidBody(const RigidBodyDef& def) : def_(def) {}
  ~RigidBody() override;

  float Mass() const { return def_.mass; }
  void SetMass(float kilograms);
  bool IsKinematic() const { return def_.isKinematic; }
  /// Switchable at any time; the pose is kept. A body made dynamic starts at rest.
  void SetKinematic(bool kinematic);
  bool UsesGravity() const { return def_.useGravity; }
  void SetUseGravity(bool use);
  AxisFlags FrozenPosition() const { return def_.freezePosition; }
  void SetFrozenPosition(AxisFlags axes);
  AxisFlags FrozenRotation() const { return def_.freezeRotation; }
  void SetFrozenRotation(AxisFlags axes);
  float LinearDamping() const { return def_.linearDamping; }
  void SetLinearDamping(float fractionPerSecond);
  float AngularDamping() const { return def_.angularDamping; }
  void SetAngularDamping(float fractionPerSecond);
  /// Radians per second (+infinity: no cap).
  float MaxAngularVelocity() const { return def_.maxAngularVelocity; }
  void SetMaxAngularVelocity(float radiansPerSecond);

  /// Metres per second, world.
  Vec3 Velocity() const;
  void SetVelocity(Vec3 velocity);
  /// Radians per second about world axes.
  Vec3 AngularVelocity() const;
  void SetAngularVelocity(Vec3 angularVelocity);
  /// Principal moments of inertia (kg m²) about the body's own axes; by default from the collider
  /// and the mass.
  Vec3 InertiaTensor() const;
  /// Overrides the moments computed from the collider.
  void SetInertiaTensor(Vec3 moments);
  /// Rotation of the principal axes in the body's frame. Colliders are centred and aligned with
  /// their node, so the principal axes are the node's own: always identity.
  Quat InertiaTensorRotation() const { return Quat::Identity(); }

  /// The body's own world pose (the node's after each step; inside a step it can lead the node).
  Vec3 Position() const;
  Quat Rotation() const;

  /// Adds a force through the centre of mass for this physics step (see `ForceMode`). Ignored while
  /// kinematic.
  void AddForce(Vec3 force, ForceMode mode = ForceMode::Force);
  /// Adds a torque about world axes for this physics step (see `ForceMode`). Ignored while kinematic.
  void AddTorque(Vec3 torque, ForceMode mode = ForceMode::Force);
  /// The plain force and torque summed for the coming step (cleared after every step).
  Vec3 PendingForce() const { return pendingForce_; }
  Vec3 PendingTorque() const { return pendingTorque_; }

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;


 private:
  friend struct physics_detail::WorldImpl;
  void ClearPending() { pendingForce_ = pendingTorque_ = Vec3{}; }
  bool HasInertiaOverride() const { return hasInertiaOverride_; }
  Vec3 InertiaOverride() const { return inertiaOverride_; }
  void SetRecord(physics_detail::ObjectRecord* record) { record_ = record; }
  void OnSceneChanged(Scene& from) override;
  void Changed();          // the world rebuilds the body before its next step or query
  void SettingsChanged();  // freezes, damping, gravity: applied in place

  RigidBodyDef def_;
  PhysicsWorld* world_ = nullptr;
  physics_detail::ObjectRecord* record_ = nullptr;
  Vec3 pendingForce_, pendingTorque_;
  Vec3 inertiaOverride_;
  bool hasInertiaOverride_ = false;
};

}  // namespace engine
