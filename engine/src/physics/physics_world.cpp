// The physics world's public class and its step; the rest lives by concept beside it: bodies and
// colliders (body_build.cpp), the sync with the nodes (pose_sync.cpp), ropes (rope_build.cpp), the
// substeps (substeps.cpp), trigger and contact events (contact_events.cpp), queries
// (physics_queries.cpp) and pointer calls (pointer_calls.cpp).

#include "engine/physics/physics_world.h"

#include <algorithm>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/rope.h"
#include "world_impl.h"

namespace engine {
namespace physics_detail {

// Gravity is kept in two places, since Bullet's soft bodies read it from their own world info and
// not from the dynamics world. With air and water density at zero, ropes get no drag or lift from
// a medium. The sparse distance field has to be initialized before soft bodies collide through it.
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

// Bullet's world holds plain pointers to these objects, so they are taken out while both the world
// and the objects still exist.
WorldImpl::~WorldImpl() {
  for (auto& r : ropes) {
    if (r->inWorld) world.removeSoftBody(r->soft.get());
  }
  for (auto& rec : freeColliders) RemoveFromWorld(*rec);
  for (auto& rec : bodies) RemoveFromWorld(*rec);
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
  // Bullet copies world gravity into its bodies, which would give it back to one that has it
  // switched off; applying each body's settings again restores its own choice.
  for (auto& b : impl_->bodies) impl_->ApplySettings(*b);
}

long long PhysicsWorld::RebuildCount() const { return impl_->rebuilds; }

int PhysicsWorld::Substeps() const { return impl_->substeps; }
// Held at 1 or more because PhysicsStep divides by it; 0 or a negative count becomes 1.
void PhysicsWorld::SetSubsteps(int substeps) { impl_->substeps = std::max(1, substeps); }
long long PhysicsWorld::StepCount() const { return impl_->steps; }

void PhysicsWorld::MarkDirty(Node& node) { impl_->MarkDirty(node); }

void PhysicsWorld::Sync() { impl_->Sync(false); }

// Only marks the bodies on the node and below it; the next sync places them. Placing also resets
// the interpolation transform, from which a kinematic body's move starts, so it jumps without
// sweeping through what lies between.
void PhysicsWorld::Teleport(Node& node) {
  for (auto& rec : impl_->bodies) {
    if (rec->node == &node || rec->node->IsDescendantOf(node)) rec->needsPlacement = true;
  }
}

// Takes effect at the end of the next sync, whether a step or a query brings it about.
void PhysicsWorld::Renew() { impl_->renewPending = true; }

// Node poses go in, the substeps run, and dynamic poses come back out. A step of 0.02 s with 4
// substeps runs four of 0.005 s. Forces are cleared only after the last substep, so one added
// before the step lasts through all of them.
void PhysicsWorld::PhysicsStep(float seconds) {
  WorldImpl& w = *impl_;
  w.Sync(true);
  const float sub = seconds / static_cast<float>(w.substeps);
  for (int i = 0; i < w.substeps; ++i) w.Substep(i, sub);
  w.WriteBack();
  w.ClearForces();
  ++w.steps;
  // The distance field caches cells as soft bodies meet shapes; dropping stale ones every 64 steps
  // keeps it from growing without end.
  if (w.steps % 64 == 0) w.world.getWorldInfo().m_sparsesdf.GarbageCollect();
  w.Dispatch(w.CollectTouching());
}

// Clears the plain pointers to the node held in the dirty list, the rope pins and the pointer
// press, so that no later sync or pointer release reaches a dead node.
void PhysicsWorld::NodeDestroyed(Node& node) {
  WorldImpl& w = *impl_;
  if (w.dirtySet.erase(&node) > 0) std::erase(w.dirtyNodes, &node);
  for (auto& r : w.ropes) {
    for (int end = 0; end < 2; ++end) {
      if (r->pins[end].active && r->pins[end].node == &node) w.Unpin(*r, end);
    }
    r->rope->ForgetAttachment(node);
  }
  if (w.pointerNode == &node) w.pointerNode = nullptr;
}

// Has to be called while the object is still at least a Collider, RigidBody or Rope, as from
// ~RigidBody: once destruction has reached Component, the casts no longer match and nothing is
// forgotten.
void PhysicsWorld::ComponentDestroyed(Component& component) {
  if (auto* collider = dynamic_cast<Collider*>(&component)) {
    impl_->ForgetCollider(*collider);
  } else if (auto* body = dynamic_cast<RigidBody*>(&component)) {
    impl_->ForgetBody(*body);
  } else if (auto* rope = dynamic_cast<Rope*>(&component)) {
    impl_->ForgetRope(*rope);
  }
}

}  // namespace engine
