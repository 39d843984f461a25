// Bodies and static colliders: built into the world from their components, and rebuilt only when a
// shape, mass, kind or on/off switch changed; which objects may meet.

#include <algorithm>
#include <cmath>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/rope.h"
#include "world_impl.h"

namespace engine::physics_detail {
namespace {

// Counts the ancestors, so a root node has depth 0.
int Depth(const Node* n) {
  int d = 0;
  for (const Node* p = n->Parent(); p; p = p->Parent()) ++d;
  return d;
}

// Bullet multiplies motion by these factors: 0 freezes an axis and 1 leaves it free.
btVector3 AxisFactor(AxisFlags frozen) {
  return {frozen.x ? 0.0f : 1.0f, frozen.y ? 0.0f : 1.0f, frozen.z ? 0.0f : 1.0f};
}

}  // namespace

// Bullet asks this when two bounding boxes begin to overlap, and a false answer keeps the pair out
// of the narrow phase. A missing record marks a rope.
bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* proxy0, btBroadphaseProxy* proxy1) const {
  const auto* o0 = static_cast<const btCollisionObject*>(proxy0->m_clientObject);
  const auto* o1 = static_cast<const btCollisionObject*>(proxy1->m_clientObject);
  const ObjectRecord* a = RecordOf(o0);
  const ObjectRecord* b = RecordOf(o1);
  if (a && !a->collidable) return false;
  if (b && !b->collidable) return false;
  if (!a && !b) return false;  // two ropes
  if (!a || !b) {
    // A rope and a collider: ropes rest on solid colliders only.
    const ObjectRecord* c = a ? a : b;
    return !c->trigger;
  }
  // Triggers report every overlap with a rigid body, kinematic ones included; solid pairs need a
  // dynamic body to push.
  if (a->trigger || b->trigger) return a->body || b->body;
  // Two static colliders, or a kinematic body and a static collider, stop here. If one of the
  // latter two were a trigger, the line above would have let them meet.
  return a->dynamic || b->dynamic;
}

// Creates the record and its Bullet body but leaves it out of the world. RebuildBody later
// supplies the real shape, mass and flags and then adds it.
ObjectRecord& WorldImpl::AddBody(RigidBody& body) {
  auto rec = std::make_unique<ObjectRecord>();
  rec->node = &body.GetNode();
  rec->body = &body;
  // Temporary shape for constructing the body; BuildShape replaces it.
  rec->shape = std::make_unique<btSphereShape>(0.05f);
  btRigidBody::btRigidBodyConstructionInfo info(std::max(body.Mass(), 1e-6f), nullptr, rec->shape.get());
  rec->object = std::make_unique<btRigidBody>(info);
  rec->object->setUserIndex(kColliderObject);
  // The record is held by unique_ptr, so this address stays valid when the bodies vector grows or
  // shifts.
  rec->object->setUserPointer(rec.get());
  rec->dynamic = !body.IsKinematic();
  rec->depth = 0;
  ObjectRecord& ref = *rec;
  bodies.push_back(std::move(rec));
  bodyOf[ref.node] = &ref;  // a second body on a node takes over, as the rebuild did
  body.SetRecord(&ref);
  return ref;
}

void WorldImpl::MarkDirty(Node& node) {
  // The set keeps a node from being queued twice, while the vector keeps the order in which nodes
  // were first marked.
  if (dirtySet.insert(&node).second) dirtyNodes.push_back(&node);
}

// Takes the object out but keeps its record, so AddToWorld can put it back after a rebuild. A
// second call does nothing. Rigid bodies need their own removal call because Bullet lists them
// separately from plain collision objects.
void WorldImpl::RemoveFromWorld(ObjectRecord& rec) {
  if (!rec.inWorld) return;
  if (rec.body) {
    world.removeRigidBody(rec.Rigid());
  } else {
    world.removeCollisionObject(rec.object.get());
  }
  rec.inWorld = false;
  orderDirty = true;
}

void WorldImpl::AddToWorld(ObjectRecord& rec) {
  if (rec.inWorld) return;
  // The pair filter decides what meets what; group and mask let every query see the object.
  if (rec.body) {
    world.addRigidBody(rec.Rigid(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  } else {
    world.addCollisionObject(rec.object.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  }
  rec.inWorld = true;
  orderDirty = true;
}

void WorldImpl::FreeShape(ObjectRecord& rec) {
  if (!rec.shape) return;
  // The soft-body distance cache identifies cells by shape address. It must be purged before the
  // shape is freed, or a new shape allocated at the same address could pick up the old one's
  // distances.
  world.getWorldInfo().m_sparsesdf.RemoveReferences(rec.shape.get());
  rec.shape.reset();
}

// Bakes the node's world scale into a new Bullet shape; a null collider gives a small sphere. The
// object must be out of the world during the call, because its old shape is freed before it is
// pointed at the new one. RebuildNode and RebuildFreeColliders remove it first.
void WorldImpl::BuildShape(ObjectRecord& rec, Collider* collider) {
  const Vec3 scale = rec.node->LossyScale();
  // Sizes must be positive even on a mirrored node, but the centre keeps its sign. Scale (-2, 1,
  // 1) with size (1, 1, 1) and centre (1, 0, 0) gives half extents (1, 0.5, 0.5) and offset (-2,
  // 0, 0).
  const Vec3 s{std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)};
  std::unique_ptr<btCollisionShape> shape;
  btVector3 offset(0, 0, 0);
  if (collider) {
    offset = ToBt(Vec3::Scale(collider->Center(), scale));
    switch (collider->Shape()) {
      case ColliderShape::Box: {
        const Vec3 half = Vec3::Scale(static_cast<BoxCollider*>(collider)->Size(), s) * 0.5f;
        auto box = std::make_unique<btBoxShape>(ToBt(half));
        // Rounded edges would make overlaps and triggers miss by the margin.
        box->setMargin(0);
        shape = std::move(box);
        break;
      }
      case ColliderShape::Sphere:
        shape = std::make_unique<btSphereShape>(std::max(static_cast<SphereCollider*>(collider)->WorldRadius(), 1e-4f));
        break;
      case ColliderShape::Capsule: {
        auto* cap = static_cast<CapsuleCollider*>(collider);
        Vec3 a, b;
        float radius = 0;
        cap->WorldSegment(a, b, radius);
        radius = std::max(radius, 1e-4f);
        // Bullet's capsule length runs between the cap centres, without the caps: at scale 1,
        // height 2 and radius 0.5 give length 1.
        const float length = (b - a).Length();
        switch (cap->Direction()) {
          case 0:
            shape = std::make_unique<btCapsuleShapeX>(radius, length);
            break;
          case 2:
            shape = std::make_unique<btCapsuleShapeZ>(radius, length);
            break;
          default:
            shape = std::make_unique<btCapsuleShape>(radius, length);
            break;
        }
        break;
      }
    }
  } else {
    shape = std::make_unique<btSphereShape>(0.05f);  // a body without a collider: mass only
  }
  FreeShape(rec);
  rec.shape = std::move(shape);
  rec.offset = offset;
  rec.collider = collider;
  rec.object->setCollisionShape(rec.shape.get());
  rec.lastScale = scale;
}

void WorldImpl::ApplySettings(ObjectRecord& rec) {
  const RigidBody& rb = *rec.body;
  btRigidBody* bt = rec.Rigid();
  bt->setLinearFactor(AxisFactor(rb.FrozenPosition()));
  bt->setAngularFactor(AxisFactor(rb.FrozenRotation()));
  bt->setDamping(rb.LinearDamping(), rb.AngularDamping());
  // Without this flag, addRigidBody would replace the gravity set on the next line with the
  // world's own, undoing the per-body switch.
  bt->setFlags(bt->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  bt->setGravity(rb.UsesGravity() && !rb.IsKinematic() ? ToBt(gravity) : btVector3(0, 0, 0));
}

// Returns the nearest body at or above the node. Bodies outside the world, such as switched-off
// ones, are passed over in favour of one further up.
ObjectRecord* WorldImpl::BodyRecordFor(Node* node) const {
  for (Node* n = node; n; n = n->Parent()) {
    auto it = bodyOf.find(n);
    if (it != bodyOf.end() && it->second->inWorld) return it->second;
  }
  return nullptr;
}

// Brings one node's records in line with its components. A live body takes over the node's
// colliders, so their standalone records are dropped; without one, each live collider gets or
// keeps a record of its own. The body leaves the world first and returns only if it is live.
void WorldImpl::RebuildNode(Node& node) {
  if (&node.GetScene() != &scene) return;  // kept across a scene change: its components left this world
  auto found = bodyOf.find(&node);
  ObjectRecord* bodyRec = found == bodyOf.end() ? nullptr : found->second;
  const bool bodyLive = bodyRec && bodyRec->body->IsActiveAndEnabled();
  std::vector<Collider*> live;
  for (Collider* c : node.GetComponents<Collider>()) {
    if (c->IsCreated() && c->IsActiveAndEnabled()) live.push_back(c);
  }

  if (bodyRec) {
    RemoveFromWorld(*bodyRec);
    if (bodyLive) RebuildBody(*bodyRec, live);
  }
  // Colliders of a node without a live body stand alone.
  RebuildFreeColliders(node, bodyLive ? std::vector<Collider*>{} : live);
  // Records that already existed were refreshed just above and AddFreeCollider skips them, so this
  // adds the new ones.
  if (!bodyLive) {
    for (Collider* c : live) AddFreeCollider(node, *c);
  }
}

// The order matters: the shape comes first because the inertia is computed from it, then the kind
// and flags, then the pose, and the world last, since adding the body uses all of them.
void WorldImpl::RebuildBody(ObjectRecord& rec, const std::vector<Collider*>& live) {
  Node& node = *rec.node;
  Collider* shapeCollider = nullptr;
  for (Collider* c : node.GetComponents<Collider>()) {
    if (c->IsCreated()) {
      shapeCollider = c;  // the body keeps the first collider's shape while it is switched off
      break;
    }
  }
  BuildShape(rec, shapeCollider);
  // A body whose collider is switched off keeps that shape for its mass but meets nothing.
  rec.collidable = shapeCollider && shapeCollider->IsActiveAndEnabled();
  rec.trigger = shapeCollider && shapeCollider->IsTrigger();
  // The second test covers a switched-off first collider with a live second one: the body still
  // takes the first, so the live one has no effect.
  if (live.size() > 1 || (live.size() == 1 && live.front() != shapeCollider)) {
    Log::Warning("node \"" + node.Path() + "\": a rigid body uses its first collider only");
  }
  SetBodyKind(rec);
  rec.depth = Depth(&node);
  if (rec.needsPlacement) {
    // Added where its node is: added at the origin first, every new body would pair with every
    // other one in the broadphase until the pose sync moved it away.
    const btTransform tf = NodeTransform(rec);
    rec.Rigid()->setWorldTransform(tf);
    rec.Rigid()->setInterpolationWorldTransform(tf);
  }
  ++rebuilds;
  AddToWorld(rec);
}

// Sets mass, inertia and flags for a dynamic or kinematic body. rec.shape must already be the
// final one.
void WorldImpl::SetBodyKind(ObjectRecord& rec) {
  const RigidBody& rb = *rec.body;
  btRigidBody* bt = rec.Rigid();
  // Read now because rec.dynamic is overwritten at the end.
  const bool wasDynamic = rec.dynamic;
  const bool kinematic = rb.IsKinematic();
  // Bullet treats zero mass as immovable, so a tiny minimum keeps a dynamic body dynamic.
  const float mass = std::max(rb.Mass(), 1e-6f);
  btVector3 inertia(0, 0, 0);
  rec.shape->calculateLocalInertia(mass, inertia);
  rec.dynamicInertia = rb.HasInertiaOverride() ? rb.InertiaOverride() : FromBt(inertia);
  // Starts from cleared kind bits, so a body that was kinematic or a trigger does not stay so.
  int flags = bt->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT |
                                          btCollisionObject::CF_NO_CONTACT_RESPONSE);
  if (kinematic) {
    bt->setMassProps(0, btVector3(0, 0, 0));
    flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
  } else {
    bt->setMassProps(mass, ToBt(rec.dynamicInertia));
  }
  if (rec.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  // Must follow setMassProps, which marks a zero-mass body as static. Writing the flags gathered
  // earlier removes that mark and leaves a kinematic body purely kinematic.
  bt->setCollisionFlags(flags);
  bt->updateInertiaTensor();
  ApplySettings(rec);
  bt->forceActivationState(DISABLE_DEACTIVATION);
  // Bullet derives a kinematic body's velocity from the gap between its interpolation and current
  // transforms, so a gap left from dynamic motion would count as movement.
  if (kinematic && wasDynamic) {
    // Still where it was: no velocity from the switch.
    bt->setInterpolationWorldTransform(bt->getWorldTransform());
    bt->setLinearVelocity(btVector3(0, 0, 0));
    bt->setAngularVelocity(btVector3(0, 0, 0));
  }
  rec.dynamic = !kinematic;
}

// Refreshes the node's standalone records that are in keep and deletes the others. With an empty
// keep it clears the node.
void WorldImpl::RebuildFreeColliders(Node& node, const std::vector<Collider*>& keep) {
  for (size_t i = 0; i < freeColliders.size();) {
    ObjectRecord& rec = *freeColliders[i];
    if (rec.node != &node) {
      ++i;
      continue;
    }
    RemoveFromWorld(rec);
    if (std::find(keep.begin(), keep.end(), rec.collider) != keep.end()) {
      ++rebuilds;
      PlaceFreeCollider(rec);
      AddToWorld(rec);
      ++i;
    } else {
      FreeShape(rec);
      // The next record slides into slot i, so i is not advanced here.
      freeColliders.erase(freeColliders.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
}

void WorldImpl::AddFreeCollider(Node& node, Collider& collider) {
  Collider* c = &collider;
  // One record per collider at most; ForgetCollider relies on this when it stops at the first
  // match.
  if (std::any_of(freeColliders.begin(), freeColliders.end(), [c](const auto& r) { return r->collider == c; })) return;
  auto rec = std::make_unique<ObjectRecord>();
  rec->node = &node;
  rec->collider = c;
  rec->object = std::make_unique<btCollisionObject>();
  rec->object->setUserIndex(kColliderObject);
  rec->object->setUserPointer(rec.get());
  rec->object->forceActivationState(DISABLE_DEACTIVATION);
  rec->collidable = true;
  ++rebuilds;
  PlaceFreeCollider(*rec);
  rec->lastPosition = node.Position();
  rec->lastRotation = node.Rotation();
  AddToWorld(*rec);
  // Keep creation order: insert by the collider's serial.
  auto at = std::find_if(freeColliders.begin(), freeColliders.end(),
                         [c](const auto& r) { return r->collider->Serial() > c->Serial(); });
  // With serials 1 and 4 present, a new 3 stops the search at 4 and goes in before it.
  freeColliders.insert(at, std::move(rec));
}

// Rereads the trigger switch, shape and pose, so it serves both new and kept records.
void WorldImpl::PlaceFreeCollider(ObjectRecord& rec) {
  rec.trigger = rec.collider->IsTrigger();
  BuildShape(rec, rec.collider);
  int flags = btCollisionObject::CF_STATIC_OBJECT;
  if (rec.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
  rec.object->setCollisionFlags(flags);
  rec.object->setWorldTransform(NodeTransform(rec));
}

// Removes the pointers to a collider that is going away. A standalone record goes with it, but a
// body's record outlives it: the node is marked so a rebuild can choose another collider.
void WorldImpl::ForgetCollider(Collider& collider) {
  std::erase_if(touching, [&collider](const auto& p) { return p.a == &collider || p.b == &collider; });
  for (size_t i = 0; i < freeColliders.size(); ++i) {
    if (freeColliders[i]->collider != &collider) continue;
    RemoveFromWorld(*freeColliders[i]);
    FreeShape(*freeColliders[i]);
    freeColliders.erase(freeColliders.begin() + static_cast<std::ptrdiff_t>(i));
    break;
  }
  for (auto& b : bodies) {
    if (b->collider != &collider) continue;
    b->collider = nullptr;
    // The old shape stays until that rebuild; meanwhile the pair filter turns down new pairs.
    b->collidable = false;
    MarkDirty(*b->node);
  }
}

// Ropes, the world, the shape cache and the body's back pointer must let go of the record before
// the erase below destroys it.
void WorldImpl::ForgetBody(RigidBody& body) {
  for (size_t i = 0; i < bodies.size(); ++i) {
    ObjectRecord* rec = bodies[i].get();
    if (rec->body != &body) continue;
    ForgetRopeBody(*rec);
    RemoveFromWorld(*rec);
    FreeShape(*rec);
    MarkDirty(*rec->node);  // its colliders stand alone now
    body.SetRecord(nullptr);
    // An older body that was already replaced in the map leaves the newer entry alone.
    if (auto it = bodyOf.find(rec->node); it != bodyOf.end() && it->second == rec) {
      bodyOf.erase(it);
      // An older body on the same node, if any, is the node's body again.
      for (auto& b : bodies) {
        // There is no break, so the last match wins: the most recently added of the remaining
        // bodies, matching AddBody.
        if (b.get() != rec && b->node == rec->node) bodyOf[rec->node] = b.get();
      }
    }
    bodies.erase(bodies.begin() + static_cast<std::ptrdiff_t>(i));
    break;
  }
}

}  // namespace engine::physics_detail
