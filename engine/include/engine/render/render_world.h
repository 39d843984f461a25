#pragma once
// The render data of one scene: every mesh renderer, particle emitter, drop spawner, animator and
// liquid volume, in the order they were created. The frame loop advances the moving parts in its
// routine phase; a renderer walks the lists at the end of the frame. Components join on creation
// and leave when destroyed; what is off (disabled, or on an inactive node) stays listed and is
// skipped by the renderer (`IsActiveAndEnabled`).

#include <vector>

#include "engine/core/scene.h"
#include "engine/math/vec.h"

namespace engine {

class Animator;
class Component;
class DropSpawner;
class LiquidVolume;
class Material;
class MeshRenderer;
class ParticleEmitter;

class RenderWorld : public SceneSystem {
 public:
  static constexpr SystemOrder kOrder = SystemOrder::Render;
  /// Made by `scene.System<RenderWorld>()`; its lists need nothing of the scene itself.
  explicit RenderWorld(Scene&) {}

  const std::vector<MeshRenderer*>& Renderers() const { return renderers_; }
  const std::vector<ParticleEmitter*>& Emitters() const { return emitters_; }
  const std::vector<DropSpawner*>& Spawners() const { return spawners_; }
  const std::vector<Animator*>& Animators() const { return animators_; }
  const std::vector<LiquidVolume*>& Liquids() const { return liquids_; }
  const std::vector<Material*>& Materials() const { return materials_; }

  /// Gravity of particles and drops (the physics world's default).
  Vec3 Gravity() const { return gravity_; }
  void SetGravity(Vec3 g) { gravity_ = g; }

  /// Adds a render component to its list (its own `OnCreate` does this).
  void Add(Component& component);
  void Remove(Component& component);

  void AfterRoutines(float seconds) override;
  void ComponentDestroyed(Component& component) override { Remove(component); }

 private:
  std::vector<MeshRenderer*> renderers_;
  std::vector<ParticleEmitter*> emitters_;
  std::vector<DropSpawner*> spawners_;
  std::vector<Animator*> animators_;
  std::vector<LiquidVolume*> liquids_;
  std::vector<Material*> materials_;
  Vec3 gravity_{0, -9.81f, 0};
};

/// Registers the render components for scene files.
class ComponentRegistry;
void RegisterRenderComponents(ComponentRegistry& registry);

}  // namespace engine
