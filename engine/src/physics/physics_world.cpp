#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/rope.h"
#include "world_impl.h"

namespace engine {
namespace physics_detail {
namespace {

ObjectRecord* RecordOf(const btCollisionObject* o) {
  return o && o->getUserIndex() == kColliderObject ? static_cast<ObjectRecord*>(o->getUserPointer()) : nullptr;
}

bool Sorted(const TouchPair& x, const TouchPair& y) {
  if (x.a->Serial() != y.a->Serial()) return x.a->Serial() < y.a->Serial();
  if (x.b->Serial() != y.b->Serial()) return x.b->Serial() < y.b->Serial();
  return x.trigger < y.trigger;
}

int Depth(const Node* n) {
  int d = 0;
  for (const Node* p = n->Parent(); p; p = p->Parent()) ++d;
  return d;
}

btVector3 AxisFactor(AxisFlags frozen) {
  return {frozen.x ? 0.0f : 1.0f, frozen.y ? 0.0f : 1.0f, frozen.z ? 0.0f : 1.0f};
}

}  // namespace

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
  return a->dynamic || b->dynamic;
}

WorldImpl::WorldImpl(Scene& s) : scene(s) {
  broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&filter);
  world.setGravity(ToBt(gravity));
  btSoftBodyWorldInfo& info = world.getWorldInfo();
  info.m_broadphase = &broadphase;
  info.m_dispatcher = &dispatcher;
  info.m_gravity = ToBt(gravity);
  info.air_density = 0;
  info.water_density = 0;
  info.water_offset = 0;
  info.water_normal = btVector3(0, 0, 0);
  info.m_sparsesdf.Initialize();
  world.getSolverInfo().m_numIterations = 10;
}

WorldImpl::~WorldImpl() {
  for (auto& r : ropes) {
    if (r->inWorld) world.removeSoftBody(r->soft.get());
  }
  for (auto& rec : freeColliders) RemoveFromWorld(*rec);
  for (auto& rec : bodies) RemoveFromWorld(*rec);
}

btTransform WorldImpl::NodeTransform(const ObjectRecord& rec) const {
  const btQuaternion q = ToBt(rec.node->Rotation());
  const btVector3 p = ToBt(rec.node->Position());
  return btTransform(q, p + quatRotate(q, rec.offset));
}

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
  world.getWorldInfo().m_sparsesdf.RemoveReferences(rec.shape.get());
  rec.shape.reset();
}

void WorldImpl::BuildShape(ObjectRecord& rec, Collider* collider) {
  const Vec3 scale = rec.node->LossyScale();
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
  bt->setFlags(bt->getFlags() | BT_DISABLE_WORLD_GRAVITY);
  bt->setGravity(rb.UsesGravity() && !rb.IsKinematic() ? ToBt(gravity) : btVector3(0, 0, 0));
}

ObjectRecord* WorldImpl::BodyRecordFor(Node* node) const {
  for (Node* n = node; n; n = n->Parent()) {
    for (const auto& b : bodies) {
      if (b->node == n && b->inWorld) return b.get();
    }
  }
  return nullptr;
}

void WorldImpl::RebuildNode(Node& node) {
  if (&node.GetScene() != &scene) return;  // kept across a scene change: its components left this world
  ObjectRecord* bodyRec = nullptr;
  for (auto& b : bodies) {
    if (b->node == &node) bodyRec = b.get();
  }
  const bool bodyLive = bodyRec && bodyRec->body->IsActiveAndEnabled();
  std::vector<Collider*> live;
  for (Collider* c : node.GetComponents<Collider>()) {
    if (c->IsCreated() && c->IsActiveAndEnabled()) live.push_back(c);
  }

  if (bodyRec) {
    RemoveFromWorld(*bodyRec);
    if (bodyLive) {
      ObjectRecord& rec = *bodyRec;
      const RigidBody& rb = *rec.body;
      btRigidBody* bt = rec.Rigid();
      Collider* shapeCollider = nullptr;
      for (Collider* c : node.GetComponents<Collider>()) {
        if (c->IsCreated()) {
          shapeCollider = c;  // the body keeps the first collider's shape while it is switched off
          break;
        }
      }
      BuildShape(rec, shapeCollider);
      rec.collidable = shapeCollider && shapeCollider->IsActiveAndEnabled();
      rec.trigger = shapeCollider && shapeCollider->IsTrigger();
      if (live.size() > 1 || (live.size() == 1 && live.front() != shapeCollider)) {
        Log::Warning("node \"" + node.Path() + "\": a rigid body uses its first collider only");
      }
      const bool wasDynamic = rec.dynamic;
      const bool kinematic = rb.IsKinematic();
      const float mass = std::max(rb.Mass(), 1e-6f);
      btVector3 inertia(0, 0, 0);
      rec.shape->calculateLocalInertia(mass, inertia);
      rec.dynamicInertia = rb.HasInertiaOverride() ? rb.InertiaOverride() : FromBt(inertia);
      int flags =
          bt->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT |
                                      btCollisionObject::CF_NO_CONTACT_RESPONSE);
      if (kinematic) {
        bt->setMassProps(0, btVector3(0, 0, 0));
        flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
      } else {
        bt->setMassProps(mass, ToBt(rec.dynamicInertia));
      }
      if (rec.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
      bt->setCollisionFlags(flags);
      bt->updateInertiaTensor();
      ApplySettings(rec);
      bt->forceActivationState(DISABLE_DEACTIVATION);
      if (kinematic && wasDynamic) {
        // Still where it was: no velocity from the switch.
        bt->setInterpolationWorldTransform(bt->getWorldTransform());
        bt->setLinearVelocity(btVector3(0, 0, 0));
        bt->setAngularVelocity(btVector3(0, 0, 0));
      }
      rec.dynamic = !kinematic;
      rec.depth = Depth(&node);
      if (rec.needsPlacement) {
        // Added where its node is: added at the origin first, every new body would pair with every
        // other one in the broadphase until the pose sync moved it away.
        const btTransform tf = NodeTransform(rec);
        bt->setWorldTransform(tf);
        bt->setInterpolationWorldTransform(tf);
      }
      ++rebuilds;
      AddToWorld(rec);
    }
  }

  // Colliders of a node without a live body stand alone.
  for (size_t i = 0; i < freeColliders.size();) {
    ObjectRecord& rec = *freeColliders[i];
    if (rec.node != &node) {
      ++i;
      continue;
    }
    RemoveFromWorld(rec);
    const bool keep = !bodyLive && std::find(live.begin(), live.end(), rec.collider) != live.end();
    if (keep) {
      ++rebuilds;
      BuildShape(rec, rec.collider);
      rec.trigger = rec.collider->IsTrigger();
      int flags = btCollisionObject::CF_STATIC_OBJECT;
      if (rec.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
      rec.object->setCollisionFlags(flags);
      rec.object->setWorldTransform(NodeTransform(rec));
      AddToWorld(rec);
      ++i;
    } else {
      FreeShape(rec);
      freeColliders.erase(freeColliders.begin() + static_cast<std::ptrdiff_t>(i));
    }
  }
  if (!bodyLive) {
    for (Collider* c : live) {
      const bool has =
          std::any_of(freeColliders.begin(), freeColliders.end(), [c](const auto& r) { return r->collider == c; });
      if (has) continue;
      auto rec = std::make_unique<ObjectRecord>();
      rec->node = &node;
      rec->collider = c;
      rec->object = std::make_unique<btCollisionObject>();
      rec->object->setUserIndex(kColliderObject);
      rec->object->setUserPointer(rec.get());
      rec->object->forceActivationState(DISABLE_DEACTIVATION);
      rec->collidable = true;
      ++rebuilds;
      rec->trigger = c->IsTrigger();
      BuildShape(*rec, c);
      int flags = btCollisionObject::CF_STATIC_OBJECT;
      if (rec->trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
      rec->object->setCollisionFlags(flags);
      rec->object->setWorldTransform(NodeTransform(*rec));
      rec->lastPosition = node.Position();
      rec->lastRotation = node.Rotation();
      AddToWorld(*rec);
      // Keep creation order: insert by the collider's serial.
      auto at = std::find_if(freeColliders.begin(), freeColliders.end(),
                             [c](const auto& r) { return r->collider->Serial() > c->Serial(); });
      freeColliders.insert(at, std::move(rec));
    }
  }
}

void WorldImpl::SyncPoses(bool forStep) {
  for (auto& recPtr : bodies) {
    ObjectRecord& rec = *recPtr;
    if (!rec.inWorld) continue;
    btRigidBody* bt = rec.Rigid();
    const Vec3 p = rec.node->Position();
    const Quat q = rec.node->Rotation();
    const bool moved = rec.needsPlacement || !(p == rec.lastPosition) || !(q == rec.lastRotation);
    const btTransform tf = NodeTransform(rec);
    if (rec.needsPlacement) {
      bt->setWorldTransform(tf);
      bt->setInterpolationWorldTransform(tf);
    }
    if (rec.dynamic) {
      if (moved) {
        // Code placed the body: it goes there, keeping its velocity.
        bt->setWorldTransform(tf);
        bt->setInterpolationWorldTransform(tf);
        // Bullet turns the inertia into world axes only as it integrates: without this a body
        // placed or turned by code takes its next substep with the inertia of its old orientation.
        bt->updateInertiaTensor();
      }
    } else if (forStep) {
      // Moved over the substeps, so that what it pushes sees a steady velocity.
      rec.moveFrom = bt->getInterpolationWorldTransform();
      rec.moveTo = tf;
    } else if (moved) {
      bt->setWorldTransform(tf);  // queries see it where its node is
    }
    if (moved) world.updateSingleAabb(bt);  // queries before the next step find it there
    rec.lastPosition = p;
    rec.lastRotation = q;
    rec.needsPlacement = false;
  }
  for (auto& recPtr : freeColliders) {
    ObjectRecord& rec = *recPtr;
    const Vec3 p = rec.node->Position();
    const Quat q = rec.node->Rotation();
    if (p == rec.lastPosition && q == rec.lastRotation) continue;
    rec.object->setWorldTransform(NodeTransform(rec));
    world.updateSingleAabb(rec.object.get());
    rec.lastPosition = p;
    rec.lastRotation = q;
  }
}

void WorldImpl::ApplyRestLengths(RopeRecord& r) {
  btSoftBody& sb = *r.soft;
  sb.updateConstants();
  for (int i = 0; i < sb.m_links.size(); ++i) {
    sb.m_links[i].m_rl = r.restLengths[static_cast<size_t>(i)];
    sb.m_links[i].m_c1 = r.restLengths[static_cast<size_t>(i)] * r.restLengths[static_cast<size_t>(i)];
  }
  // Else the next step measures the rest lengths again from the present shape.
  sb.m_bUpdateRtCst = false;
}

void WorldImpl::BuildRope(RopeRecord& r) {
  const Rope& rope = *r.rope;
  const RopeDef& d = rope.Def();
  const Vec3 a = d.start ? d.start->Position() : rope.GetNode().Position();
  const Vec3 b = d.end ? d.end->Position() : rope.GetNode().Position();
  const int segments = std::max(1, d.segments);
  btSoftBody* sb = btSoftBodyHelpers::CreateRope(world.getWorldInfo(), ToBt(a), ToBt(b), segments - 1, 0);
  r.soft.reset(sb);
  sb->m_cfg.piterations = std::max(1, d.iterations);
  sb->m_cfg.kAHR = math::Clamp01(d.anchorHardness);
  sb->m_materials[0]->m_kLST = math::Clamp01(d.stiffness);
  sb->getCollisionShape()->setMargin(d.margin);
  sb->setTotalMass(std::max(d.mass, 1e-4f));
  r.nodeMass = std::max(d.mass, 1e-4f) / static_cast<float>(sb->m_nodes.size());
  float total = d.restLength > 0 ? d.restLength : d.slack * (b - a).Length();
  total = std::max(total, 1e-4f);
  r.restLengths.assign(static_cast<size_t>(sb->m_links.size()), total / static_cast<float>(segments));
  ApplyRestLengths(r);
  // Pinned or not, the rope leaves alone the attachment bodies it is told not to collide with (its
  // end starts inside them).
  for (auto [n, collides] : {std::pair{d.start, d.collideWithStartBody}, std::pair{d.end, d.collideWithEndBody}}) {
    if (collides) {
      // Points held inside a body they collide with fight its surface every substep (jitter, and
      // several times the cost of the rope).
      const ObjectRecord* body = n ? BodyRecordFor(n) : nullptr;
      if (body && body->collider && body->collidable &&
          (body->collider->ClosestPoint(n->Position()) - n->Position()).SqrLength() == 0.0f) {
        Log::Warning("rope on \"" + rope.GetNode().Path() + "\": its attachment \"" + n->Path() +
                     "\" lies inside a body the rope collides with; put it on the surface");
      }
      continue;
    }
    if (ObjectRecord* body = n ? BodyRecordFor(n) : nullptr) {
      if (sb->m_collisionDisabledObjects.findLinearSearch(body->Rigid()) == sb->m_collisionDisabledObjects.size()) {
        sb->m_collisionDisabledObjects.push_back(body->Rigid());
      }
    }
  }
  sb->setUserIndex(kRopeObject);
  sb->setUserPointer(&r);
}

void WorldImpl::Pin(RopeRecord& r, int end) {
  Node* target = r.rope->Attachment(end == 0 ? RopeEnd::Start : RopeEnd::End);
  btSoftBody& sb = *r.soft;
  const int idx = r.NodeIndex(end);
  btSoftBody::Node& n = sb.m_nodes[idx];
  const btVector3 pos = ToBt(target->Position());
  n.m_x = n.m_q = pos;
  n.m_v = btVector3(0, 0, 0);
  RopeRecord::Pin& pin = r.pins[end];
  pin = {};
  pin.active = true;
  pin.node = target;
  pin.body = BodyRecordFor(target);
  if (pin.body) {
    // The pivot is taken where the body's node is: a kinematic body gets there during this step.
    btRigidBody* body = pin.body->Rigid();
    // A pinned point itself never collides; `collideWith...Body` decides for the rest of the rope.
    const bool collides = end == 0 ? r.rope->Def().collideWithStartBody : r.rope->Def().collideWithEndBody;
    sb.appendAnchor(idx, body, NodeTransform(*pin.body).inverse() * pos, !collides, 1);
  } else {
    sb.setMass(idx, 0);
    pin.from = pin.to = pos;
  }
  ApplyRestLengths(r);
}

void WorldImpl::Unpin(RopeRecord& r, int end) {
  btSoftBody& sb = *r.soft;
  const int idx = r.NodeIndex(end);
  RopeRecord::Pin& pin = r.pins[end];
  if (pin.body) {
    // The anchor leaves an impulse in the body's velocity that its motion never showed; let go, the
    // body keeps the velocity it was really moving with.
    ObjectRecord& held = *pin.body;
    if (held.dynamic && held.substepSeconds > 0) {
      held.Rigid()->setLinearVelocity((held.Rigid()->getWorldTransform().getOrigin() - held.substepStart) /
                                      held.substepSeconds * held.Rigid()->getLinearFactor());
    }
    for (int i = sb.m_anchors.size() - 1; i >= 0; --i) {
      if (sb.m_anchors[i].m_node == &sb.m_nodes[idx]) {
        sb.m_anchors.swap(i, sb.m_anchors.size() - 1);
        sb.m_anchors.pop_back();
      }
    }
    // The body stays in the rope's collision-disabled list: the end sat at its centre, and a body
    // let go (a severed handle) must not drag its own rope's end along from inside.
  } else {
    sb.setMass(idx, r.nodeMass);
  }
  sb.m_nodes[idx].m_battach = 0;
  pin = {};
  ApplyRestLengths(r);
}

void WorldImpl::SyncRopes(bool forStep) {
  for (auto& rp : ropes) {
    RopeRecord& r = *rp;
    Rope& rope = *r.rope;
    if (!rope.IsCreated() || !rope.IsActiveAndEnabled()) {
      if (r.inWorld) world.removeSoftBody(r.soft.get());
      r.inWorld = false;
      continue;
    }
    if (!r.soft) BuildRope(r);
    if (!r.inWorld) {
      world.addSoftBody(r.soft.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
      r.inWorld = true;
    }
    r.soft->m_cfg.collisions = rope.Collisions() ? btSoftBody::fCollision::SDF_RS : 0;
    r.soft->m_cfg.kDP = math::Clamp01(rope.Damping());
    for (int end = 0; end < 2; ++end) {
      const RopeEnd e = end == 0 ? RopeEnd::Start : RopeEnd::End;
      Node* target = rope.Attachment(e);
      const bool want = rope.IsPinned(e) && target && target->IsActiveInHierarchy();
      ObjectRecord* body = want ? BodyRecordFor(target) : nullptr;
      RopeRecord::Pin& pin = r.pins[end];
      if (pin.active && (!want || pin.body != body || pin.node != target)) Unpin(r, end);
      if (want && !pin.active) Pin(r, end);
      if (pin.active && !pin.body && forStep) {
        pin.from = pin.to;
        pin.to = ToBt(target->Position());
      }
    }
  }
}

void WorldImpl::Substep(int index, float seconds) {
  const float t = static_cast<float>(index + 1) / static_cast<float>(substeps);
  for (auto& recPtr : bodies) {
    ObjectRecord& rec = *recPtr;
    if (!rec.inWorld) continue;
    btRigidBody* bt = rec.Rigid();
    if (!rec.dynamic) {
      btTransform tf;
      tf.setOrigin(rec.moveFrom.getOrigin().lerp(rec.moveTo.getOrigin(), t));
      tf.setRotation(rec.moveFrom.getRotation().slerp(rec.moveTo.getRotation(), t));
      bt->setWorldTransform(tf);
    } else {
      rec.substepStart = bt->getWorldTransform().getOrigin();
      rec.substepSeconds = seconds;
      // Bullet clears forces after every call: the step's forces act in each substep.
      bt->applyCentralForce(ToBt(rec.body->PendingForce()));
      bt->applyTorque(ToBt(rec.body->PendingTorque()));
    }
  }
  for (auto& rp : ropes) {
    if (!rp->inWorld) continue;
    for (int end = 0; end < 2; ++end) {
      const RopeRecord::Pin& pin = rp->pins[end];
      if (!pin.active || pin.body) continue;
      btSoftBody::Node& n = rp->soft->m_nodes[rp->NodeIndex(end)];
      n.m_x = pin.from.lerp(pin.to, t);
      n.m_v = btVector3(0, 0, 0);
    }
  }
  // Trigger manifolds keep stale points; start them afresh so that ends are seen in the step they happen.
  for (int i = dispatcher.getNumManifolds() - 1; i >= 0; --i) {
    btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    if (!m->getBody0()->hasContactResponse() || !m->getBody1()->hasContactResponse()) dispatcher.clearManifold(m);
  }
  world.stepSimulation(seconds, 0, seconds);
  for (auto& recPtr : bodies) {
    ObjectRecord& rec = *recPtr;
    if (!rec.inWorld || !rec.dynamic) continue;
    btRigidBody* bt = rec.Rigid();
    const float cap = rec.body->MaxAngularVelocity();
    const btVector3 w = bt->getAngularVelocity();
    const float len = w.length();
    if (len > cap && len > 0) bt->setAngularVelocity(w * (cap / len));
  }
}

void WorldImpl::WriteBack() {
  if (orderDirty) {
    writeOrder.clear();
    for (auto& b : bodies) {
      if (b->inWorld && b->dynamic) writeOrder.push_back(b.get());
    }
    std::stable_sort(writeOrder.begin(), writeOrder.end(),
                     [](const ObjectRecord* x, const ObjectRecord* y) { return x->depth < y->depth; });
    orderDirty = false;
  }
  for (ObjectRecord* rec : writeOrder) {
    const btTransform& tf = rec->Rigid()->getWorldTransform();
    const btQuaternion q = tf.getRotation();
    rec->node->SetPositionAndRotation(FromBt(tf.getOrigin() - quatRotate(q, rec->offset)), FromBt(q));
    rec->lastPosition = rec->node->Position();
    rec->lastRotation = rec->node->Rotation();
  }
}

std::vector<TouchPair> WorldImpl::CollectTouching() {
  std::vector<TouchPair> now;
  for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
    const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
    const ObjectRecord* ra = RecordOf(m->getBody0());
    const ObjectRecord* rb = RecordOf(m->getBody1());
    if (!ra || !rb || !ra->collider || !rb->collider || !ra->collidable || !rb->collidable) continue;
    bool touching = false;
    for (int p = 0; p < m->getNumContacts() && !touching; ++p) touching = m->getContactPoint(p).getDistance() <= 0;
    if (!touching) continue;
    TouchPair pair{ra->collider, rb->collider, ra->trigger || rb->trigger};
    if (pair.b->Serial() < pair.a->Serial()) std::swap(pair.a, pair.b);
    now.push_back(pair);
  }
  std::sort(now.begin(), now.end(), Sorted);
  now.erase(std::unique(now.begin(), now.end()), now.end());
  return now;
}

namespace {

template <class F>
void CallNode(Node& node, F&& call) {
  std::vector<Component*> list;
  for (const auto& c : node.Components()) list.push_back(c.get());
  for (Component* c : list) {
    if (c->IsCreated() && c->IsActiveAndEnabled()) call(*c);
  }
}

void Send(const TouchPair& p, bool begin) {
  auto one = [&](Collider& self, Collider& other) {
    CallNode(self.GetNode(), [&](Component& c) {
      if (p.trigger) {
        begin ? c.OnTriggerBegin(other) : c.OnTriggerEnd(other);
      } else {
        begin ? c.OnContactBegin(other) : c.OnContactEnd(other);
      }
    });
  };
  one(*p.a, *p.b);
  one(*p.b, *p.a);
}

}  // namespace

void WorldImpl::Dispatch(const std::vector<TouchPair>& now) {
  std::vector<TouchPair> ended, begun;
  std::set_difference(touching.begin(), touching.end(), now.begin(), now.end(), std::back_inserter(ended), Sorted);
  std::set_difference(now.begin(), now.end(), touching.begin(), touching.end(), std::back_inserter(begun), Sorted);
  touching = now;
  for (const TouchPair& p : ended) Send(p, false);
  for (const TouchPair& p : begun) Send(p, true);
}

}  // namespace physics_detail

using physics_detail::WorldImpl;

PhysicsWorld::PhysicsWorld(Scene& scene) : impl_(std::make_unique<WorldImpl>(scene)) {}

PhysicsWorld::~PhysicsWorld() = default;

Vec3 PhysicsWorld::Gravity() const { return impl_->gravity; }

void PhysicsWorld::SetGravity(Vec3 gravity) {
  impl_->gravity = gravity;
  impl_->world.setGravity(physics_detail::ToBt(gravity));
  impl_->world.getWorldInfo().m_gravity = physics_detail::ToBt(gravity);
  for (auto& b : impl_->bodies) impl_->ApplySettings(*b);
}

long long PhysicsWorld::RebuildCount() const { return impl_->rebuilds; }

int PhysicsWorld::Substeps() const { return impl_->substeps; }
void PhysicsWorld::SetSubsteps(int substeps) { impl_->substeps = std::max(1, substeps); }
long long PhysicsWorld::StepCount() const { return impl_->steps; }

void PhysicsWorld::MarkDirty(Node& node) {
  auto& d = impl_->dirtyNodes;
  if (std::find(d.begin(), d.end(), &node) == d.end()) d.push_back(&node);
}

void PhysicsWorld::MarkRopesDirty() { impl_->ropesDirty = true; }

void PhysicsWorld::Sync() { impl_->Sync(false); }

void PhysicsWorld::PhysicsStep(float seconds) {
  WorldImpl& w = *impl_;
  w.Sync(true);
  const float sub = seconds / static_cast<float>(w.substeps);
  for (int i = 0; i < w.substeps; ++i) w.Substep(i, sub);
  w.WriteBack();
  for (auto& b : w.bodies) b->body->ClearPending();
  ++w.steps;
  if (w.steps % 64 == 0) w.world.getWorldInfo().m_sparsesdf.GarbageCollect();
  w.Dispatch(w.CollectTouching());
}

void PhysicsWorld::NodeDestroyed(Node& node) {
  std::erase(impl_->dirtyNodes, &node);
  for (auto& r : impl_->ropes) {
    for (int end = 0; end < 2; ++end) {
      if (r->pins[end].active && r->pins[end].node == &node) impl_->Unpin(*r, end);
    }
    r->rope->ForgetAttachment(node);
  }
  if (impl_->pointerNode == &node) impl_->pointerNode = nullptr;
}

void PhysicsWorld::ComponentDestroyed(Component& component) {
  WorldImpl& w = *impl_;
  if (auto* collider = dynamic_cast<Collider*>(&component)) {
    std::erase_if(w.touching, [collider](const auto& p) { return p.a == collider || p.b == collider; });
    for (size_t i = 0; i < w.freeColliders.size(); ++i) {
      if (w.freeColliders[i]->collider != collider) continue;
      w.RemoveFromWorld(*w.freeColliders[i]);
      w.FreeShape(*w.freeColliders[i]);
      w.freeColliders.erase(w.freeColliders.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
    for (auto& b : w.bodies) {
      if (b->collider != collider) continue;
      b->collider = nullptr;
      b->collidable = false;
      MarkDirty(*b->node);
    }
  } else if (auto* body = dynamic_cast<RigidBody*>(&component)) {
    for (size_t i = 0; i < w.bodies.size(); ++i) {
      physics_detail::ObjectRecord* rec = w.bodies[i].get();
      if (rec->body != body) continue;
      for (auto& r : w.ropes) {
        for (int end = 0; end < 2; ++end) {
          if (r->pins[end].active && r->pins[end].body == rec) w.Unpin(*r, end);
        }
        // A body made later at the same address must not be ignored by the rope.
        if (r->soft) r->soft->m_collisionDisabledObjects.remove(rec->Rigid());
      }
      w.RemoveFromWorld(*rec);
      w.FreeShape(*rec);
      MarkDirty(*rec->node);  // its colliders stand alone now
      body->SetRecord(nullptr);
      w.bodies.erase(w.bodies.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  } else if (auto* rope = dynamic_cast<Rope*>(&component)) {
    for (size_t i = 0; i < w.ropes.size(); ++i) {
      if (w.ropes[i]->rope != rope) continue;
      if (w.ropes[i]->inWorld) w.world.removeSoftBody(w.ropes[i]->soft.get());
      rope->SetRecord(nullptr);
      w.ropes.erase(w.ropes.begin() + static_cast<std::ptrdiff_t>(i));
      break;
    }
  }
}

}  // namespace engine
