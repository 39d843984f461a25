/*
 * Sorts render components into one list per type and advances the active emitters, spawners and
 * animators by the elapsed seconds. Materials, mesh renderers and liquid volumes add themselves on
 * creation. The lists hold plain pointers and own nothing, so a component has to be removed before
 * it is destroyed.
 */
#include "engine/render/render_world.h"

#include <algorithm>

#include "engine/render/animator.h"
#include "engine/render/drop_spawner.h"
#include "engine/render/liquid_volume.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"

namespace engine {
namespace {

template <class T>
bool AddTo(std::vector<T*>& list, Component& c) {
  auto* t = dynamic_cast<T*>(&c);
  if (!t) return false;
  // Adding a component twice leaves one entry, so it is not advanced twice in a step.
  if (std::find(list.begin(), list.end(), t) == list.end()) list.push_back(t);
  return true;
}

template <class T>
void RemoveFrom(std::vector<T*>& list, Component& c) {
  auto* t = dynamic_cast<T*>(&c);
  if (!t) return;
  list.erase(std::remove(list.begin(), list.end(), t), list.end());
}

}  // namespace

void RenderWorld::Add(Component& c) {
  // The || chain stops at the first list whose type fits, so a component enters at most one list
  // and the order decides for a type that would fit two.
  AddTo(renderers_, c) || AddTo(emitters_, c) || AddTo(spawners_, c) || AddTo(animators_, c) ||
      AddTo(liquids_, c) || AddTo(materials_, c);
}

void RenderWorld::Remove(Component& c) {
  RemoveFrom(renderers_, c);
  RemoveFrom(emitters_, c);
  RemoveFrom(spawners_, c);
  RemoveFrom(animators_, c);
  RemoveFrom(liquids_, c);
  RemoveFrom(materials_, c);
}

void RenderWorld::AfterRoutines(float seconds) {
  // Emitters and spawners that were switched off keep their state frozen; the renderer skips them.
  for (ParticleEmitter* e : emitters_) {
    if (e->IsActiveAndEnabled()) e->Advance(seconds, gravity_);
  }
  for (DropSpawner* s : spawners_) {
    if (s->IsActiveAndEnabled()) s->Advance(seconds, gravity_);
  }
  for (Animator* a : animators_) {
    if (a->IsActiveAndEnabled()) a->Advance(seconds);
  }
}

void Material::OnCreate() { GetScene().System<RenderWorld>().Add(*this); }
void MeshRenderer::OnCreate() { GetScene().System<RenderWorld>().Add(*this); }
void LiquidVolume::OnCreate() { GetScene().System<RenderWorld>().Add(*this); }
// Out-of-range levels are pulled to the nearest end: 1.5 becomes 1 and -0.2 becomes 0.
void LiquidVolume::SetLevel(float level) { level_ = std::clamp(level, 0.0f, 1.0f); }

}  // namespace engine
