/*
 * Physics tests share this setup: Rig owns the runtime and creates nodes with bodies and
 * colliders, and EventLog turns physics and pointer callbacks into text the tests can compare. A
 * test makes its nodes, calls Build on the scene, and then alternates changes with Steps.
 */
#pragma once
// A runtime with one scene and helpers to build bodies and colliders in it.

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/rope.h"

namespace physics_test {

struct Rig {
  engine::Runtime rt;
  // Bound to the runtime's scene, so rt has to be declared, and so constructed, before it.
  engine::Scene& scene = rt.GetScene();

  engine::PhysicsWorld& World() { return scene.System<engine::PhysicsWorld>(); }
  /// Physics steps of 0.02 s, one frame each.
  void Steps(int n) {
    for (int i = 0; i < n; ++i) rt.StepFrame(0.02f);
  }
  engine::Node& Node(const std::string& name, engine::Vec3 position) {
    engine::Node& n = scene.CreateNode(name);
    n.SetPosition(position);
    return n;
  }
  // The default def gives a dynamic body that falls; pass another one to change mass, gravity or
  // kind.
  engine::Node& Ball(const std::string& name, engine::Vec3 position, float radius, engine::RigidBodyDef def = {}) {
    engine::Node& n = Node(name, position);
    n.AddComponent<engine::RigidBody>(def);
    n.AddComponent<engine::SphereCollider>(
        engine::SphereColliderDef{.center = {}, .radius = radius, .isTrigger = false});
    return n;
  }
  // Adds no RigidBody, so the box is static unless the caller adds one to the returned node.
  engine::Node& Box(const std::string& name, engine::Vec3 position, engine::Vec3 size, bool trigger = false) {
    engine::Node& n = Node(name, position);
    n.AddComponent<engine::BoxCollider>(engine::BoxColliderDef{.center = {}, .size = size, .isTrigger = trigger});
    return n;
  }
};

/// Writes every event its node receives to a shared log as "node: event other".
class EventLog : public engine::Component {
 public:
  // The log is borrowed, not copied. Several nodes can write to the same one, which puts their
  // events in a single order.
  explicit EventLog(std::vector<std::string>* log) : log_(log) {}
  void OnTriggerBegin(engine::Collider& o) override { Add("trigger begin", o); }
  void OnTriggerEnd(engine::Collider& o) override { Add("trigger end", o); }
  void OnContactBegin(engine::Collider& o) override { Add("contact begin", o); }
  void OnContactEnd(engine::Collider& o) override { Add("contact end", o); }
  void OnPointerDown() override { log_->push_back(GetNode().Name() + ": pointer down"); }
  void OnPointerUp() override { log_->push_back(GetNode().Name() + ": pointer up"); }

 private:
  // The receiving node comes first and the other collider's node last, as in "zone: trigger begin
  // ball". Tests compare these strings exactly.
  void Add(const char* what, engine::Collider& o) {
    log_->push_back(GetNode().Name() + ": " + what + " " + o.GetNode().Name());
  }
  std::vector<std::string>* log_;
};

}  // namespace physics_test
