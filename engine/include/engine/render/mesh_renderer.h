#pragma once
// Draws a primitive mesh at its node with a material. The component's enabled flag is the
// renderer's on/off switch; an inactive node draws nothing either.

#include "engine/core/component.h"
#include "engine/math/vec.h"
#include "engine/render/material.h"

namespace engine {

enum class MeshKind {
  Box,       ///< `size` is the full edge lengths
  Sphere,    ///< `size.x` is the diameter
  Capsule,   ///< `size.x` the diameter, `size.y` the height end to end, along the node's y axis
  Cylinder,  ///< `size.x` the diameter, `size.y` the height, along y
  Quad,      ///< a flat rectangle `size.x` by `size.y` facing the camera (-z)
  Ring,      ///< a flat ring of outer diameter `size.x` and width `size.y`, facing -z
  Bowl,      ///< an open glass bowl of diameter `size.x` (its opening up, along +y)
  Fish,      ///< a small fish, `size.x` long, facing +x
  Cone,      ///< `size.x` the base diameter, `size.y` the height, its point along +y
  Spikes,    ///< a block of `size` edged with rows of sharp cones on its four sides (x and y)
  Boards,    ///< a block of `size` built of horizontal planks (a crate or a barricade)
};

class MeshRenderer : public Component {
 public:
  MeshKind mesh = MeshKind::Box;
  /// In the node's frame (the node's scale applies on top); see `MeshKind`.
  Vec3 size{1, 1, 1};
  /// Offset of the mesh's centre in the node's frame.
  Vec3 center;
  /// The shared material; nullptr: the `Material` on the renderer's own node, else plain white "Lit".
  Material* material = nullptr;

  /// The material in use (see `material`); may be nullptr.
  Material* EffectiveMaterial() const;

  /// Per-renderer overrides of the material's properties (the rope's or a handle's own colour).
  void SetPropertyColor(int id, Color color) { block_.SetColor(id, color); }
  void SetPropertyFloat(int id, float value) { block_.SetFloat(id, value); }
  const PropertyBlock& Block() const { return block_; }
  PropertyBlock& MutableBlock() { return block_; }
  void ClearBlock() { block_.Clear(); }

  /// The colour the renderer draws under `id`: the block's, else the material's, else white.
  Color ResolvedColor(int id) const;
  /// The float under `id`: the block's, else the material's, else `fallback`.
  float ResolvedFloat(int id, float fallback = 0) const;

  /// Enabled and on an active node.
  bool IsVisible() const { return IsActiveAndEnabled(); }

  void OnCreate() override;

 private:
  PropertyBlock block_;
};

}  // namespace engine
