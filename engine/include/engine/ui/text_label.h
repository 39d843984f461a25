#pragma once
// A line (or lines) of text on the UI layer, as plain data a renderer reads; it fills the node's
// `UiRect` (or, without one, sits at the screen centre).

#include <string>

#include "engine/core/component.h"
#include "engine/math/vec.h"

namespace engine {

class ComponentRegistry;

enum class TextAlign { Left, Center, Right };

class TextLabel : public Component {
 public:
  const std::string& Text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  /// Height of a line in reference pixels.
  float FontSize() const { return fontSize_; }
  void SetFontSize(float size) { fontSize_ = size; }
  Color GetColor() const { return color_; }
  void SetColor(Color c) { color_ = c; }
  TextAlign Align() const { return align_; }
  void SetAlign(TextAlign a) { align_ = a; }
  /// Shown: enabled and on an active node.
  bool IsVisible() const { return IsActiveAndEnabled(); }

  /// Bindable form of `SetText`.
  void SetTextOperation(std::string text) { SetText(std::move(text)); }

 private:
  friend void RegisterUiComponents(ComponentRegistry& registry);
  std::string text_;
  float fontSize_ = 48;
  Color color_ = Color::White();
  TextAlign align_ = TextAlign::Center;
};

}  // namespace engine
