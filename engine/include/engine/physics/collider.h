#pragma once
// Collision shapes on a node: box, sphere and capsule. On a node with a `RigidBody` the first
// collider is the body's shape; on a node without one it is a static collider that follows its
// node when code moves it. The component's enabled flag switches the collider; tag and layer are
// the node's.

#include <cstdint>
#include <string>

#include "engine/core/component.h"
#include "engine/core/node.h"
#include "engine/math/vec.h"

namespace engine {

class PhysicsWorld;
class RigidBody;

enum class ColliderShape { Box, Sphere, Capsule };

class Collider : public Component {
 public:
  ~Collider() override;

  virtual ColliderShape Shape() const = 0;
  /// A trigger reports overlaps and pushes nothing.
  bool IsTrigger() const { return isTrigger_; }
  void SetTrigger(bool trigger);
  /// Centre in the node's own frame.
  Vec3 Center() const { return center_; }
  void SetCenter(Vec3 center);

  /// The point of the collider nearest to a world point; the point itself when it lies inside.
  virtual Vec3 ClosestPoint(Vec3 point) const = 0;
  /// World centre of the shape.
  Vec3 WorldCenter() const { return GetNode().TransformPoint(center_); }

  const std::string& Tag() const { return GetNode().Tag(); }
  bool CompareTag(const std::string& tag) const { return GetNode().CompareTag(tag); }
  int Layer() const { return GetNode().Layer(); }
  /// The rigid body on the same node, if any.
  RigidBody* AttachedRigidBody() const;

  /// Order in which colliders were created; events and query ties are sorted by it.
  uint64_t Serial() const { return serial_; }

  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

 protected:
  Collider() = default;
  Collider(Vec3 center, bool isTrigger) : center_(center), isTrigger_(isTrigger) {}
  /// Shape settings changed: the world rebuilds the shape before its next step or query.
  void Changed();

 private:
  void OnSceneChanged(Scene& from) override;

  PhysicsWorld* world_ = nullptr;
  Vec3 center_;
  bool isTrigger_ = false;
  uint64_t serial_ = 0;
};

struct BoxColliderDef {
  Vec3 center;
  /// Full edge lengths in the node's frame.
  Vec3 size{1, 1, 1};
  bool isTrigger = false;
};

class BoxCollider : public Collider {
 public:
  BoxCollider() = default;
  explicit BoxCollider(const BoxColliderDef& def) : Collider(def.center, def.isTrigger), size_(def.size) {}
  ColliderShape Shape() const override { return ColliderShape::Box; }
  Vec3 Size() const { return size_; }
  void SetSize(Vec3 size);
  Vec3 ClosestPoint(Vec3 point) const override;

 private:
  Vec3 size_{1, 1, 1};
};

struct SphereColliderDef {
  Vec3 center;
  float radius = 0.5f;
  bool isTrigger = false;
};

/// Scaled by the largest of the node's scale components.
class SphereCollider : public Collider {
 public:
  SphereCollider() = default;
  explicit SphereCollider(const SphereColliderDef& def) : Collider(def.center, def.isTrigger), radius_(def.radius) {}
  ColliderShape Shape() const override { return ColliderShape::Sphere; }
  float Radius() const { return radius_; }
  void SetRadius(float radius);
  /// World radius.
  float WorldRadius() const;
  Vec3 ClosestPoint(Vec3 point) const override;

 private:
  float radius_ = 0.5f;
};

struct CapsuleColliderDef {
  Vec3 center;
  float radius = 0.5f;
  /// End to end, caps included.
  float height = 2;
  /// Axis of the capsule in the node's frame: 0 x, 1 y, 2 z.
  int direction = 1;
  bool isTrigger = false;
};

class CapsuleCollider : public Collider {
 public:
  CapsuleCollider() = default;
  explicit CapsuleCollider(const CapsuleColliderDef& def)
      : Collider(def.center, def.isTrigger), radius_(def.radius), height_(def.height), direction_(def.direction) {}
  ColliderShape Shape() const override { return ColliderShape::Capsule; }
  float Radius() const { return radius_; }
  void SetRadius(float radius);
  float Height() const { return height_; }
  void SetHeight(float height);
  int Direction() const { return direction_; }
  void SetDirection(int axis);
  /// World radius and the world end points of the capsule's inner segment.
  void WorldSegment(Vec3& a, Vec3& b, float& radius) const;
  Vec3 ClosestPoint(Vec3 point) const override;

 private:
  float radius_ = 0.5f;
  float height_ = 2;
  int direction_ = 1;
};

}  // namespace engine
