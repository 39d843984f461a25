#pragma once
// A coloured image on the UI layer, as plain data a renderer reads: a named picture (or a plain
// rectangle without one) tinted by its colour, filling the node's `UiRect`.

#include <string>

#include "engine/core/component.h"
#include "engine/math/vec.h"

namespace engine {

class ComponentRegistry;

class Image : public Component {
 public:
  Color GetColor() const { return color_; }
  void SetColor(Color c) { color_ = c; }
  /// Name of the picture under the content's resources; empty: a plain rectangle.
  const std::string& Picture() const { return picture_; }
  void SetPicture(std::string name) { picture_ = std::move(name); }
  /// Whether a press on it counts as a press on a control (it then never reaches the play field).
  bool BlocksPointer() const { return blocksPointer_; }
  void SetBlocksPointer(bool blocks) { blocksPointer_ = blocks; }
  bool IsVisible() const { return IsActiveAndEnabled(); }

 private:
  friend void RegisterUiComponents(ComponentRegistry& registry);
  Color color_ = Color::White();
  std::string picture_;
  bool blocksPointer_ = false;
};

}  // namespace engine
