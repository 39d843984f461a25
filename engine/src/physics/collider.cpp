/*
 * Holds the collider settings and answers closest-point queries in world space from the node's
 * pose and scale. Nothing here edits a Bullet shape: setters and on/off switches end in Changed,
 * which marks the node so the physics world can rebuild it. A collider joins its scene's world in
 * OnCreate and leaves it on destruction or a scene change.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "world_impl.h"

namespace engine {

Collider::~Collider() {
  // world_ is still null if OnCreate did not run.
  if (world_) world_->ComponentDestroyed(*this);
}

void Collider::OnCreate() {
  world_ = &GetScene().System<PhysicsWorld>();
  serial_ = world_->Impl().nextSerial++;
  Changed();
}

void Collider::OnSceneChanged(Scene& from) {
  (void)from;
  // The old world must forget the collider before world_ is overwritten. The new serial then
  // places it in the new world's creation order.
  if (world_) world_->ComponentDestroyed(*this);
  world_ = &GetScene().System<PhysicsWorld>();
  serial_ = world_->Impl().nextSerial++;
  Changed();
}

void Collider::OnEnable() { Changed(); }
void Collider::OnDisable() { Changed(); }

void Collider::Changed() {
  // Before OnCreate a setter just stores its value; OnCreate then marks the node itself.
  if (world_) world_->MarkDirty(GetNode());
}

void Collider::SetTrigger(bool trigger) {
  isTrigger_ = trigger;
  Changed();
}

void Collider::SetCenter(Vec3 center) {
  center_ = center;
  Changed();
}

RigidBody* Collider::AttachedRigidBody() const { return GetNode().GetComponent<RigidBody>(); }

void BoxCollider::SetSize(Vec3 size) {
  size_ = size;
  Changed();
}

// Works in the box's own unrotated frame: with half extents of 1, local (3, 0.5, 0) clamps to (1,
// 0.5, 0). A point inside is its own answer.
Vec3 BoxCollider::ClosestPoint(Vec3 point) const {
  const Node& n = GetNode();
  const Vec3 s = n.LossyScale();
  const Vec3 half = Vec3::Scale(size_, {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}) * 0.5f;
  const Quat r = n.Rotation();
  const Vec3 c = WorldCenter();
  const Vec3 local = r.Inverse() * (point - c);
  const Vec3 clamped{std::clamp(local.x, -half.x, half.x), std::clamp(local.y, -half.y, half.y),
                     std::clamp(local.z, -half.z, half.z)};
  return c + r * clamped;
}

void SphereCollider::SetRadius(float radius) {
  radius_ = radius;
  Changed();
}

float SphereCollider::WorldRadius() const {
  const Vec3 s = GetNode().LossyScale();
  // A sphere cannot stretch, so the largest axis scale wins: radius 0.5 at scale (1, 3, 2) gives
  // 1.5.
  return radius_ * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
}

Vec3 SphereCollider::ClosestPoint(Vec3 point) const {
  const Vec3 c = WorldCenter();
  const Vec3 d = point - c;
  const float r = WorldRadius();
  const float len = d.Length();
  // The inside test also catches a point at the centre, where len is 0 and cannot be divided by.
  return len <= r ? point : c + d * (r / len);
}

void CapsuleCollider::SetRadius(float radius) {
  radius_ = radius;
  Changed();
}

void CapsuleCollider::SetHeight(float height) {
  height_ = height;
  Changed();
}

void CapsuleCollider::SetDirection(int axis) {
  direction_ = std::clamp(axis, 0, 2);
  Changed();
}

// Gives the cap centres and the scaled radius; BuildShape and ClosestPoint share it.
void CapsuleCollider::WorldSegment(Vec3& a, Vec3& b, float& radius) const {
  const Node& n = GetNode();
  const Vec3 s = n.LossyScale();
  const float abs[3] = {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
  const int axis = std::clamp(direction_, 0, 2);
  radius = radius_ * std::max(abs[(axis + 1) % 3], abs[(axis + 2) % 3]);
  // The height includes both caps: height 2 and radius 0.5 give half = 0.5. A height below the
  // diameter gives 0, which makes the capsule a sphere.
  const float half = std::max(0.0f, height_ * abs[axis] * 0.5f - radius);
  Vec3 dir;
  dir[axis] = 1;
  const Vec3 c = WorldCenter();
  const Vec3 w = n.Rotation() * dir;
  a = c - w * half;
  b = c + w * half;
}

Vec3 CapsuleCollider::ClosestPoint(Vec3 point) const {
  Vec3 a, b;
  float r = 0;
  WorldSegment(a, b, r);
  const Vec3 ab = b - a;
  const float len2 = ab.SqrLength();
  // A zero-length segment has no direction to project on, so its single point is used.
  const float t = len2 > 0 ? std::clamp(Vec3::Dot(point - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
  const Vec3 onAxis = a + ab * t;
  const Vec3 d = point - onAxis;
  const float len = d.Length();
  return len <= r ? point : onAxis + d * (r / len);
}

}  // namespace engine
