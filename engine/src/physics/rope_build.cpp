// Ropes: each one's chain built in the world, its ends pinned to their attachments and let go, its
// settings applied before every step.

#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/rope.h"
#include "world_impl.h"

namespace engine::physics_detail {

RopeRecord& WorldImpl::AddRope(Rope& rope) {
  auto rec = std::make_unique<RopeRecord>();
  rec->rope = &rope;
  RopeRecord& ref = *rec;
  ropes.push_back(std::move(rec));
  rope.SetRecord(&ref);
  return ref;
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
  // A rope that came along with a kept node takes up the shape it had in the old scene's world.
  std::vector<Vec3>& carried = r.rope->carriedPoints_;
  if (carried.size() == static_cast<size_t>(sb->m_nodes.size())) {
    for (int i = 0; i < sb->m_nodes.size(); ++i) {
      sb->m_nodes[i].m_x = sb->m_nodes[i].m_q = ToBt(carried[static_cast<size_t>(i)]);
    }
  }
  carried.clear();
  r.rope->layStraight_ = false;  // it is straight
  sb->setUserIndex(kRopeObject);
  sb->setUserPointer(&r);
}

void WorldImpl::LayStraight(RopeRecord& r) {
  // Built again from scratch: no point, link, tree or anchor of the old chain stays, so the rope
  // moves on as a new one would, whatever it went through.
  if (r.inWorld) world.removeSoftBody(r.soft.get());
  r.inWorld = false;
  r.soft.reset();
  for (RopeRecord::Pin& pin : r.pins) pin = {};  // their anchors went with the old chain
  BuildRope(r);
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
    if (rope.layStraight_) LayStraight(r);  // before it joins the world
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

void WorldImpl::ForgetRopeBody(ObjectRecord& rec) {
  for (auto& r : ropes) {
    for (int end = 0; end < 2; ++end) {
      if (r->pins[end].active && r->pins[end].body == &rec) Unpin(*r, end);
    }
    // A body made later at the same address must not be ignored by the rope.
    if (r->soft) r->soft->m_collisionDisabledObjects.remove(rec.Rigid());
  }
}

void WorldImpl::ForgetRope(Rope& rope) {
  for (size_t i = 0; i < ropes.size(); ++i) {
    if (ropes[i]->rope != &rope) continue;
    if (ropes[i]->inWorld) world.removeSoftBody(ropes[i]->soft.get());
    rope.SetRecord(nullptr);
    ropes.erase(ropes.begin() + static_cast<std::ptrdiff_t>(i));
    break;
  }
}

}  // namespace engine::physics_detail
