/*
 * Stores colours and floats by property id and resolves the value a renderer draws with. The
 * renderer's own block is asked first, then its effective material, then a default. Block and
 * material share the same lookup, in which a missing id gives null, so a stored zero still counts
 * as set.
 */
#include "engine/render/material.h"

#include <algorithm>

#include "engine/core/node.h"
#include "engine/render/mesh_renderer.h"

namespace engine {
namespace {

const int kColorId = PropertyId("_Color");

// Overwrites in place, so an id has at most one entry and the first match in Get is the only one.
template <class V>
void Put(std::vector<std::pair<int, V>>& list, int id, V value) {
  auto it = std::find_if(list.begin(), list.end(), [id](const auto& p) { return p.first == id; });
  if (it != list.end()) {
    it->second = value;
  } else {
    list.emplace_back(id, value);
  }
}

// The pointer goes into the vector: a Put that adds an entry, or a Clear, can invalidate it.
template <class V>
const V* Get(const std::vector<std::pair<int, V>>& list, int id) {
  auto it = std::find_if(list.begin(), list.end(), [id](const auto& p) { return p.first == id; });
  return it == list.end() ? nullptr : &it->second;
}

}  // namespace

void PropertyBlock::SetColor(int id, Color color) { Put(colors_, id, color); }
void PropertyBlock::SetFloat(int id, float value) { Put(floats_, id, value); }
const Color* PropertyBlock::FindColor(int id) const { return Get(colors_, id); }
const float* PropertyBlock::FindFloat(int id) const { return Get(floats_, id); }
void PropertyBlock::Clear() {
  colors_.clear();
  floats_.clear();
}

Color Material::MainColor() const { return GetColor(kColorId); }
void Material::SetMainColor(Color color) { SetColor(kColorId, color); }

Color Material::GetColor(int id, Color fallback) const {
  const Color* c = properties_.FindColor(id);
  return c ? *c : fallback;
}

float Material::GetFloat(int id, float fallback) const {
  const float* f = properties_.FindFloat(id);
  return f ? *f : fallback;
}

// An assigned material wins over a Material component on the renderer's node.
Material* MeshRenderer::EffectiveMaterial() const { return material ? material : GetNode().GetComponent<Material>(); }

Color MeshRenderer::ResolvedColor(int id) const {
  if (const Color* c = block_.FindColor(id)) return *c;
  // Once there is a material its answer is final, even for a property it lacks; white is for
  // renderers with no material.
  if (const Material* m = EffectiveMaterial()) return m->GetColor(id);
  return Color::White();
}

float MeshRenderer::ResolvedFloat(int id, float fallback) const {
  if (const float* f = block_.FindFloat(id)) return *f;
  if (const Material* m = EffectiveMaterial()) return m->GetFloat(id, fallback);
  return fallback;
}

}  // namespace engine
