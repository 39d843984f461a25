#pragma once
// An on-screen button: a label and the operations a click calls. Visible while its node is
// active and the component enabled; clicks do something only while it is also interactable.

#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/scene_data/action_list.h"

namespace engine {

class ComponentRegistry;
class Scene;

class Button : public Component {
 public:
  /// The visible button whose click calls an operation named `operation`, depth first over the
  /// scene; nullptr when none is visible now.
  static Button* FindVisibleBoundTo(Scene& scene, std::string_view operation);
  /// Any button bound to `operation`, visible or not.
  static Button* FindBoundTo(Scene& scene, std::string_view operation);

  const std::string& Label() const { return label_; }
  void SetLabel(std::string label) { label_ = std::move(label); }
  bool IsInteractable() const { return interactable_; }
  void SetInteractable(bool interactable) { interactable_ = interactable; }
  bool IsVisible() const { return IsActiveAndEnabled(); }

  /// Called on a click.
  ActionList& OnClick() { return onClick_; }
  const ActionList& OnClick() const { return onClick_; }
  /// A click: calls `OnClick()` when visible and interactable; returns whether it did.
  bool Click();

  void OnCreate() override;

 private:
  friend void RegisterUiComponents(ComponentRegistry& registry);
  std::string label_;
  ActionList onClick_;
  bool interactable_ = true;
};

/// Registers the UI types for scene files: "Button" (fields `label`, `onClick`, `interactable`;
/// operation "SetInteractable" (bool)), "UiRect", "TextLabel", "Image" and "Swing".
void RegisterUiComponents(ComponentRegistry& registry);

}  // namespace engine
