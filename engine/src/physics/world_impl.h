#pragma once
// Private to the physics layer: the Bullet objects behind the physics components.

#include <BulletSoftBody/btSoftBody.h>
#include <BulletSoftBody/btSoftBodyHelpers.h>
#include <BulletSoftBody/btSoftBodyRigidBodyCollisionConfiguration.h>
#include <BulletSoftBody/btSoftRigidDynamicsWorld.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/math/quat.h"
#include "engine/math/vec.h"

namespace engine {
class Collider;
class Node;
class RigidBody;
class Rope;
class Scene;
}  // namespace engine

namespace engine::physics_detail {

inline btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat FromBt(const btQuaternion& q) { return {q.x(), q.y(), q.z(), q.w()}; }

/// Stored in `btCollisionObject::getUserIndex()`.
enum ObjectKind : int { kColliderObject = 1, kRopeObject = 2 };

struct ObjectRecord;
/// The record of a body or collider object; null for ropes and query probes.
inline ObjectRecord* RecordOf(const btCollisionObject* o) {
  return o && o->getUserIndex() == kColliderObject ? static_cast<ObjectRecord*>(o->getUserPointer()) : nullptr;
}

/// One Bullet collision object: a rigid body, or a collider on a node without one.
struct ObjectRecord {
  Node* node = nullptr;
  RigidBody* body = nullptr;
  /// The collider whose shape the object has; null for a body without an active collider.
  Collider* collider = nullptr;
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionObject> object;  // a `btRigidBody` when `body` is set
  btVector3 offset{0, 0, 0};                  // the collider's centre in the node's frame, scaled
  bool inWorld = false;
  bool collidable = false;  // it has an active, enabled collider
  bool trigger = false;
  bool dynamic = false;
  Vec3 lastPosition;  // the node's pose as the world last saw or wrote it
  Quat lastRotation;
  Vec3 lastScale{1, 1, 1};
  btTransform moveFrom, moveTo;  // a kinematic body's motion across the substeps of a step
  int depth = 0;
  Vec3 dynamicInertia{1, 1, 1};
  bool needsPlacement = true;       // put at its node's pose on the next sync
  btVector3 substepStart{0, 0, 0};  // origin before the last substep
  float substepSeconds = 0;

  btRigidBody* Rigid() const { return static_cast<btRigidBody*>(object.get()); }
};

/// One rope's chain.
struct RopeRecord {
  Rope* rope = nullptr;
  std::unique_ptr<btSoftBody> soft;
  std::vector<btScalar> restLengths;
  float nodeMass = 0;
  bool inWorld = false;
  struct Pin {
    bool active = false;
    ObjectRecord* body = nullptr;  // pinned to this body's anchor; else a fixed point on `node`
    Node* node = nullptr;
    btVector3 from{0, 0, 0}, to{0, 0, 0};  // a fixed point's motion across the substeps
  } pins[2];
  int NodeIndex(int end) const { return end == 0 ? 0 : soft->m_nodes.size() - 1; }
};

class PairFilter : public btOverlapFilterCallback {
 public:
  bool needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const override;
};

/// The world's dispatcher. A trigger's manifold is read only once a step has ended, and it is started
/// afresh in every substep: while `triggersIdle` (the substeps before the last, whose findings would
/// be cleared unread), pairs with a trigger skip the narrow phase. A pair met for the first time
/// still gets it, so that every manifold is made in the same substep as without the skip (their
/// order decides the order in which the solver meets the contacts).
class StepDispatcher : public btCollisionDispatcher {
 public:
  explicit StepDispatcher(btCollisionConfiguration* config);
  bool triggersIdle = false;

 private:
  static void NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info);
};

/// A pair of colliders touching at the end of a step; `a` has the lower serial.
struct TouchPair {
  Collider* a = nullptr;
  Collider* b = nullptr;
  bool trigger = false;
  bool operator==(const TouchPair& o) const { return a == o.a && b == o.b && trigger == o.trigger; }
};

struct WorldImpl {
  explicit WorldImpl(Scene& s);
  ~WorldImpl();

  Scene& scene;
  btSoftBodyRigidBodyCollisionConfiguration config;
  StepDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btSoftRigidDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
  PairFilter filter;
  Vec3 gravity{0, -9.81f, 0};
  int substeps = 4;
  long long steps = 0;
  long long rebuilds = 0;  // bodies and colliders (re)built into the world
  uint64_t nextSerial = 1;

  // In creation order, so that the world is built the same way every run.
  std::vector<std::unique_ptr<ObjectRecord>> bodies;
  std::vector<std::unique_ptr<ObjectRecord>> freeColliders;
  std::vector<std::unique_ptr<RopeRecord>> ropes;
  std::unordered_map<const Node*, ObjectRecord*> bodyOf;  // the body record of each node that has one
  std::vector<ObjectRecord*> writeOrder;  // dynamic bodies, parents before children
  std::vector<Node*> dirtyNodes;          // to rebuild before the next step or query, in order marked
  std::unordered_set<const Node*> dirtySet;
  bool orderDirty = true;
  bool renewPending = false;
  std::vector<TouchPair> touching;
  Node* pointerNode = nullptr;

  // Registration (body_build.cpp, rope_build.cpp).
  ObjectRecord& AddBody(RigidBody& body);
  RopeRecord& AddRope(Rope& rope);
  void MarkDirty(Node& node);
  // A component destroyed, or gone with its node into another scene.
  void ForgetCollider(Collider& collider);
  void ForgetBody(RigidBody& body);
  void ForgetRope(Rope& rope);
  void ForgetRopeBody(ObjectRecord& rec);  // pins and ignore lists that name the body

  // Sync (pose_sync.cpp; rebuilds in body_build.cpp, ropes in rope_build.cpp).
  void Sync(bool forStep);
  /// Every object out and back in, in creation order, with a fresh search tree and no pairs.
  void Renew();
  void RebuildNode(Node& node);
  // The steps of `RebuildNode`.
  /// A live body: its shape from its first collider, its kind, mass and place; back in the world.
  void RebuildBody(ObjectRecord& rec, const std::vector<Collider*>& live);
  /// Mass, inertia and the collision flags of a body's kind (dynamic, kinematic, trigger).
  void SetBodyKind(ObjectRecord& rec);
  /// The node's stand-alone colliders: those in `keep` rebuilt, the others dropped.
  void RebuildFreeColliders(Node& node, const std::vector<Collider*>& keep);
  /// `collider` standing alone, unless it already does.
  void AddFreeCollider(Node& node, Collider& collider);
  /// A stand-alone collider's shape, flags and pose.
  void PlaceFreeCollider(ObjectRecord& rec);
  /// Freezes, damping and gravity, which change in place (no rebuild).
  void ApplySettings(ObjectRecord& rec);
  void BuildShape(ObjectRecord& rec, Collider* collider);
  void RemoveFromWorld(ObjectRecord& rec);
  void AddToWorld(ObjectRecord& rec);
  void FreeShape(ObjectRecord& rec);
  void SyncPoses(bool forStep);
  void SyncRopes(bool forStep);
  void BuildRope(RopeRecord& r);
  void LayStraight(RopeRecord& r);
  void Pin(RopeRecord& r, int end);
  void Unpin(RopeRecord& r, int end);
  void ApplyRestLengths(RopeRecord& r);
  ObjectRecord* BodyRecordFor(Node* node) const;

  // Step (substeps.cpp, pose_sync.cpp, contact_events.cpp).
  void Substep(int index, float seconds);
  void ClearForces();  // the step's forces and torques are spent
  void WriteBack();
  std::vector<TouchPair> CollectTouching();
  void Dispatch(const std::vector<TouchPair>& now);

  btTransform NodeTransform(const ObjectRecord& rec) const;
};

}  // namespace engine::physics_detail
