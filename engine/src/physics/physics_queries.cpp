// Queries of the physics world: sphere overlap, sphere sweep of all hits, ray.

#include <algorithm>
#include <cmath>

#include "engine/core/component.h"
#include "engine/core/node.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/rope.h"
#include "world_impl.h"

namespace engine {
namespace physics_detail {

namespace {

// Filter shared by the three queries. The user index is tested first, since only that tag tells
// that the user pointer is an ObjectRecord; other objects are turned away before the cast. The
// layer is a bit number: mask 5 (binary 101) lets layers 0 and 2 through and stops layer 1. The
// mask is shifted as unsigned, so a negative one brings in no copies of its sign bit.
bool Accept(const btCollisionObject* o, int layerMask, bool includeTriggers) {
  if (!o || o->getUserIndex() != kColliderObject) return false;
  const auto* rec = static_cast<const ObjectRecord*>(o->getUserPointer());
  if (!rec->collidable || !rec->collider) return false;
  if (rec->trigger && !includeTriggers) return false;
  return ((static_cast<unsigned>(layerMask) >> rec->collider->Layer()) & 1u) != 0;
}

// Only for objects that passed Accept, which has checked both the kind of the user pointer and
// that the collider is not null.
Collider* ColliderOf(const btCollisionObject* o) {
  return static_cast<const ObjectRecord*>(o->getUserPointer())->collider;
}

// Gathers the colliders that touch the probe, each once, in the order Bullet reports them;
// OverlapSphere sorts them afterwards.
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  const btCollisionObject* probe = nullptr;
  int layerMask = kAllLayers;
  bool includeTriggers = true;
  std::vector<Collider*> found;

  // Replaces Bullet's group and mask test altogether, so the layer mask and the trigger switch
  // alone decide what is tested.
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return Accept(static_cast<const btCollisionObject*>(proxy->m_clientObject), layerMask, includeTriggers);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    // Points within the contact threshold come too: only touching ones count.
    if (cp.getDistance() > 0) return 0;
    // Bullet may pass the probe as either of the two objects, so the other one has to be picked by
    // comparison.
    const btCollisionObject* other =
        w0->getCollisionObject() == probe ? w1->getCollisionObject() : w0->getCollisionObject();
    Collider* c = ColliderOf(other);
    // Called once per contact point, so a collider touching at several points would otherwise be
    // listed several times.
    if (std::find(found.begin(), found.end(), c) == found.end()) found.push_back(c);
    return 0;
  }
};

// Keeps one hit for each object along the sweep, where Bullet's own closest callback would keep a
// single hit in all.
struct SweepCallback : btCollisionWorld::ConvexResultCallback {
  int layerMask = kAllLayers;
  bool includeTriggers = true;
  struct Hit {
    const btCollisionObject* object;
    btScalar fraction;
    btVector3 point, normal;
  };
  std::vector<Hit> hits;

  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return Accept(static_cast<const btCollisionObject*>(proxy->m_clientObject), layerMask, includeTriggers);
  }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    // The normal may come in the axes of the hit object; it is then turned into world axes by that
    // object's rotation, so that stored normals share one frame.
    const btVector3 normal = normalInWorldSpace
                                 ? r.m_hitNormalLocal
                                 : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // An object can be reported more than once, and the earliest hit wins: reports at 0.6 and then
    // 0.3 of the way leave 0.3, whichever comes first.
    auto it = std::find_if(hits.begin(), hits.end(), [&](const Hit& h) { return h.object == r.m_hitCollisionObject; });
    if (it == hits.end()) {
      hits.push_back({r.m_hitCollisionObject, r.m_hitFraction, r.m_hitPointLocal, normal});
    } else if (r.m_hitFraction < it->fraction) {
      *it = {r.m_hitCollisionObject, r.m_hitFraction, r.m_hitPointLocal, normal};
    }
    // Leaving the closest fraction as it is keeps every object in the sweep.
    return m_closestHitFraction;
  }
};

// Keeps Bullet's closest-hit handling and changes only the filter. What the filter refuses can't
// shorten the ray, so a trigger left out doesn't hide a solid collider behind it.
struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  RayCallback(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}
  int layerMask = kAllLayers;
  bool includeTriggers = true;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    return Accept(static_cast<const btCollisionObject*>(proxy->m_clientObject), layerMask, includeTriggers);
  }
};

}  // namespace
}  // namespace physics_detail

using namespace physics_detail;

// Colliders touching the sphere, sorted by the distance from the centre to their closest point.
// The sync comes first, so nodes moved since the last step are found where they are now.
std::vector<Collider*> PhysicsWorld::OverlapSphere(Vec3 center, float radius, int layerMask, bool includeTriggers) {
  Sync();
  // A radius of zero or less becomes a tiny sphere, so a point query still has a valid shape.
  // Probe and shape live on the stack: the probe is never added to the world and Bullet keeps no
  // pointer to it after contactTest.
  btSphereShape sphere(std::max(radius, 1e-5f));
  btCollisionObject probe;
  probe.setCollisionShape(&sphere);
  probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(center)));
  OverlapCallback cb;
  cb.probe = &probe;
  cb.layerMask = layerMask;
  cb.includeTriggers = includeTriggers;
  impl_->world.contactTest(&probe, cb);
  // Nearest first, so that "the first found" means the one a player would pick.
  std::vector<std::pair<float, Collider*>> sorted;
  for (Collider* c : cb.found) sorted.emplace_back((c->ClosestPoint(center) - center).Length(), c);
  // Equal distances fall back to the serial, so the result doesn't hang on the order in which
  // Bullet reported the contacts.
  std::sort(sorted.begin(), sorted.end(), [](const auto& x, const auto& y) {
    return x.first != y.first ? x.first < y.first : x.second->Serial() < y.second->Serial();
  });
  std::vector<Collider*> out;
  out.reserve(sorted.size());
  for (const auto& s : sorted) out.push_back(s.second);
  return out;
}

// Two sources make up the result: colliders already overlapping the start sphere, then the sweep's
// hits on the others. Each collider appears once, and a zero direction or a reach of zero or less
// gives an empty list.
std::vector<RaycastHit> PhysicsWorld::SphereCastAll(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                                                    int layerMask, bool includeTriggers) {
  Sync();
  const Vec3 dir = direction.Normalized();
  std::vector<RaycastHit> out;
  // Without a direction the sweep has no path, and with no reach the fractions could not be turned
  // into distances.
  if (dir.SqrLength() == 0.0f || maxDistance <= 0) return out;
  btSphereShape sphere(std::max(radius, 1e-5f));
  const btTransform from(btQuaternion::getIdentity(), ToBt(origin));
  const btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * maxDistance));
  SweepCallback cb;
  cb.layerMask = layerMask;
  cb.includeTriggers = includeTriggers;
  impl_->world.convexSweepTest(&sphere, from, to, cb, 0);
  // A sweep misses shapes that hold its start deep inside (centre on centre): add what overlaps it.
  for (Collider* c : OverlapSphere(origin, radius, layerMask, includeTriggers)) {
    // A start overlap has no surface point or normal from the sweep, so it takes the origin and
    // the reversed direction, and its distance stays as RaycastHit sets it.
    RaycastHit hit;
    hit.collider = c;
    hit.point = origin;
    hit.normal = -dir;
    out.push_back(hit);
  }
  for (const auto& h : cb.hits) {
    // A collider that overlaps the start may also be hit by the sweep; the overlap entry stands
    // and the sweep's is dropped.
    if (std::any_of(out.begin(), out.end(), [&](const RaycastHit& o) { return o.collider == ColliderOf(h.object); })) {
      continue;
    }
    RaycastHit hit;
    hit.collider = ColliderOf(h.object);
    // The fraction runs from 0 at the start to 1 at maxDistance: 0.25 of a sweep of 8 is a
    // distance of 2. It measures how far the sphere's centre travelled, not how far away the hit
    // point lies.
    hit.distance = h.fraction * maxDistance;
    hit.point = h.fraction > 0 ? FromBt(h.point) : origin;
    hit.normal = FromBt(h.normal).Normalized();
    out.push_back(hit);
  }
  // Nearest first (ties in creation order): the order a player would expect a pick to take.
  std::sort(out.begin(), out.end(), [](const RaycastHit& x, const RaycastHit& y) {
    return x.distance != y.distance ? x.distance < y.distance : x.collider->Serial() < y.collider->Serial();
  });
  return out;
}

// Closest hit along the ray, or nothing for a miss, a zero direction or a reach of zero or less.
std::optional<RaycastHit> PhysicsWorld::Raycast(Vec3 origin, Vec3 direction, float maxDistance, int layerMask,
                                                bool includeTriggers) {
  Sync();
  const Vec3 dir = direction.Normalized();
  if (dir.SqrLength() == 0.0f || maxDistance <= 0) return std::nullopt;
  const btVector3 from = ToBt(origin);
  const btVector3 to = ToBt(origin + dir * maxDistance);
  RayCallback cb(from, to);
  cb.layerMask = layerMask;
  cb.includeTriggers = includeTriggers;
  impl_->world.rayTest(from, to, cb);
  if (!cb.hasHit()) return std::nullopt;
  RaycastHit hit;
  hit.collider = ColliderOf(cb.m_collisionObject);
  hit.point = FromBt(cb.m_hitPointWorld);
  hit.normal = FromBt(cb.m_hitNormalWorld).Normalized();
  // The ray was cut to maxDistance in length, so the fraction scales straight back: 0.5 of a reach
  // of 20 is 10.
  hit.distance = cb.m_closestHitFraction * maxDistance;
  return hit;
}

}  // namespace engine
