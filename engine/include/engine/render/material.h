#pragma once
// Materials and per-renderer property blocks: colours and floats by property id, plain data that
// the desktop renderer reads and the headless build only keeps.

#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/vec.h"
#include "engine/render/property_id.h"

namespace engine {

/// Colours and floats by property id. Reading a property that was never set gives nothing.
class PropertyBlock {
 public:
  void SetColor(int id, Color color);
  void SetFloat(int id, float value);
  /// nullptr when the property is not set here.
  const Color* FindColor(int id) const;
  const float* FindFloat(int id) const;
  bool IsEmpty() const { return colors_.empty() && floats_.empty(); }
  void Clear();

  const std::vector<std::pair<int, Color>>& Colors() const { return colors_; }
  const std::vector<std::pair<int, float>>& Floats() const { return floats_; }

 private:
  std::vector<std::pair<int, Color>> colors_;
  std::vector<std::pair<int, float>> floats_;
};

/// What a surface looks like. A material lives on a node as a component and is shared by every
/// renderer that names it; changing it changes them all (the finish ring's "_Arc2").
///
/// `shader` names how the renderer draws the surface: "Lit" (default), "Unlit", "Glass"
/// (see-through), "RadialFill" (a ring whose remaining arc in degrees is "_Arc2"), "Liquid".
class Material : public Component {
 public:
  std::string shader = "Lit";

  /// "_Color", the main colour (white unless set).
  Color MainColor() const;
  void SetMainColor(Color color);

  void SetColor(int id, Color color) { properties_.SetColor(id, color); }
  void SetColor(std::string_view name, Color color) { SetColor(PropertyId(name), color); }
  /// The colour under `id`; `fallback` when unset.
  Color GetColor(int id, Color fallback = Color::White()) const;
  bool HasColor(int id) const { return properties_.FindColor(id) != nullptr; }

  void SetFloat(int id, float value) { properties_.SetFloat(id, value); }
  void SetFloat(std::string_view name, float value) { SetFloat(PropertyId(name), value); }
  /// The float under `id`; `fallback` when unset.
  float GetFloat(int id, float fallback = 0) const;
  bool HasFloat(int id) const { return properties_.FindFloat(id) != nullptr; }

  const PropertyBlock& Properties() const { return properties_; }
  PropertyBlock& MutableProperties() { return properties_; }

  void OnCreate() override;

 private:
  PropertyBlock properties_;
};

}  // namespace engine
