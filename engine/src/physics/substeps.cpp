// The substeps of one physics step: kinematic bodies and fixed rope ends moved along their way,
// the step's forces applied again in each, the angular speed capped after each.

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/rope.h"
#include "world_impl.h"

namespace engine::physics_detail {

StepDispatcher::StepDispatcher(btCollisionConfiguration* config) : btCollisionDispatcher(config) {
  setNearCallback(NearCallback);
}

void StepDispatcher::NearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                                  const btDispatcherInfo& info) {
  if (static_cast<const StepDispatcher&>(dispatcher).triggersIdle && pair.m_algorithm) {
    const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    if (!a->hasContactResponse() || !b->hasContactResponse()) return;
  }
  btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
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
  // Only the last substep's trigger points are read (after the step); the earlier ones would be
  // cleared unread, and they cost as much as a rope's contacts.
  dispatcher.triggersIdle = index + 1 < substeps;
  world.stepSimulation(seconds, 0, seconds);
  dispatcher.triggersIdle = false;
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

void WorldImpl::ClearForces() {
  for (auto& b : bodies) b->body->ClearPending();
}

}  // namespace engine::physics_detail
