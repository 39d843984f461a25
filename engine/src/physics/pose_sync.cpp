// The world's sync with the nodes: rebuilds what changed, node poses in before a step or query,
// dynamic poses back out after a step.

#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/rope.h"
#include "world_impl.h"

namespace engine::physics_detail {

void WorldImpl::Sync(bool forStep) {
  // A node whose scale changed needs its shapes again.
  auto checkScale = [&](const ObjectRecord& rec) {
    if (rec.inWorld && !(rec.node->LossyScale() == rec.lastScale)) {
      MarkDirty(*rec.node);
    }
  };
  for (const auto& b : bodies) checkScale(*b);
  for (const auto& c : freeColliders) checkScale(*c);
  // Rebuilding may find more to do (a body removed frees its colliders): loop until settled.
  while (!dirtyNodes.empty()) {
    std::vector<Node*> batch;
    batch.swap(dirtyNodes);
    dirtySet.clear();
    for (Node* n : batch) RebuildNode(*n);
  }
  SyncPoses(forStep);
  SyncRopes(forStep);
  // Last, with every object built and where it goes: whatever the world was before leaves nothing.
  if (renewPending) Renew();
}

void WorldImpl::Renew() {
  renewPending = false;
  std::vector<ObjectRecord*> in;
  for (auto& b : bodies) {
    if (b->inWorld) in.push_back(b.get());
  }
  for (auto& c : freeColliders) {
    if (c->inWorld) in.push_back(c.get());
  }
  for (auto& r : ropes) {
    if (r->inWorld) world.removeSoftBody(r->soft.get());
  }
  for (ObjectRecord* rec : in) RemoveFromWorld(*rec);
  // Empty, the search tree starts over: the same objects put back in the same order make the
  // same tree and find their pairs in the same order.
  broadphase.resetPool(&dispatcher);
  for (ObjectRecord* rec : in) AddToWorld(*rec);
  for (auto& r : ropes) {
    if (r->inWorld) world.addSoftBody(r->soft.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
  }
}

btTransform WorldImpl::NodeTransform(const ObjectRecord& rec) const {
  const btQuaternion q = ToBt(rec.node->Rotation());
  const btVector3 p = ToBt(rec.node->Position());
  return btTransform(q, p + quatRotate(q, rec.offset));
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

}  // namespace engine::physics_detail
