#pragma once
// The physics of one scene: rigid bodies, colliders and ropes, stepped by the frame loop's physics
// step, with trigger and contact events, queries by layer mask and pointer calls on colliders.
//
// A step: node poses go in (kinematic bodies, moved static colliders, and dynamic bodies whose node
// pose code has set since the last step), the world runs `Substeps()` substeps with the forces that
// components added re-applied in each, dynamic poses come back to their nodes, then begin and end
// events go to the components of both nodes, sorted by the colliders' creation order. No body sleeps.

#include <memory>
#include <optional>
#include <vector>

#include "engine/core/scene.h"
#include "engine/math/vec.h"
#include "engine/physics/physics_types.h"

namespace engine {

class Collider;
class Node;
class RigidBody;
class Rope;
namespace physics_detail {
struct WorldImpl;
}

class PhysicsWorld : public SceneSystem {
 public:
  static constexpr SystemOrder kOrder = SystemOrder::Physics;
  explicit PhysicsWorld(Scene& scene);
  ~PhysicsWorld() override;

  Vec3 Gravity() const;
  void SetGravity(Vec3 gravity);
  /// Substeps of each physics step (4 by default: 0.005 s in a 0.02 s step).
  int Substeps() const;
  void SetSubsteps(int substeps);
  /// Steps run so far.
  long long StepCount() const;
  /// Bodies and static colliders built into the world so far: once each, and again only when a
  /// shape, mass, kind or on/off switch changed.
  long long RebuildCount() const;

  /// Colliders overlapping a sphere (touching counts), nearest first.
  std::vector<Collider*> OverlapSphere(Vec3 center, float radius, int layerMask = kAllLayers,
                                       bool includeTriggers = true);
  /// Every collider that a sphere moved from `origin` along `direction` for `maxDistance` touches,
  /// nearest first (colliders overlapping the start at distance 0).
  std::vector<RaycastHit> SphereCastAll(Vec3 origin, float radius, Vec3 direction, float maxDistance,
                                        int layerMask = kAllLayers, bool includeTriggers = true);
  /// The first collider along a ray.
  std::optional<RaycastHit> Raycast(Vec3 origin, Vec3 direction, float maxDistance, int layerMask = kAllLayers,
                                    bool includeTriggers = true);

  /// Brings the simulation up to date with the components and node poses (done before every step and
  /// query; components call it implicitly).
  void Sync();
  /// The bodies of `node` and of every node under it jump to where their nodes stand at the next
  /// sync, instead of being carried there over the next step's substeps. A kinematic body moved by
  /// code sweeps across the substeps, pushing and touching whatever lies on its way: right for a
  /// motion, wrong for a placement (a rig put at a level's start). A teleported kinematic body also
  /// starts that step at rest. Dynamic bodies always jump to a pose set by code and keep their
  /// velocity, as without it.
  void Teleport(Node& node);
  /// At the next sync, takes every object out of the simulation and puts it back in creation order
  /// with nothing kept of its past there (touching pairs and their contact points, the search tree),
  /// so that the steps after it depend only on where things are and how they move: the same world
  /// reached by two histories steps the same from here. Poses, velocities and the begin/end events
  /// owed stay as they are.
  void Renew();

  // Frame loop hooks.
  void AfterInput() override;
  void PhysicsStep(float seconds) override;
  void NodeDestroyed(Node& node) override;
  void ComponentDestroyed(Component& component) override;


 private:
  friend class Collider;
  friend class RigidBody;
  friend class Rope;
  physics_detail::WorldImpl& Impl() { return *impl_; }
  void MarkDirty(Node& node);  // rebuilt before the next step or query
  void PointerCalls();

  std::unique_ptr<physics_detail::WorldImpl> impl_;
};

/// Registers the physics components for scene files.
class ComponentRegistry;
void RegisterPhysicsComponents(ComponentRegistry& registry);

}  // namespace engine
