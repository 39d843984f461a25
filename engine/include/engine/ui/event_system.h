#pragma once
// Pointer events of the UI layer. In the input phase of each frame it tests the pointer against
// the visible controls (buttons, and images that block the pointer), front-most first; a press
// that starts on a control belongs to the UI until the pointer goes up, and a release on the same
// button clicks it. Game code asks `IsPointerOverControl()` before treating a press as a touch on
// the play field.

#include "engine/core/scene.h"
#include "engine/math/vec.h"

namespace engine {

class Button;
class Component;

class EventSystem : public SceneSystem {
 public:
  static constexpr SystemOrder kOrder = SystemOrder::Ui;
  explicit EventSystem(Scene& scene) : scene_(scene) {}

  /// The event system of the scene (made on first use).
  static EventSystem& Of(Scene& scene) { return scene.System<EventSystem>(); }

  /// The pointer is over a visible control now, or a press that began on one is still held.
  bool IsPointerOverControl() const;
  /// The front-most visible control at a screen point, or nullptr. Controls later in the scene
  /// (depth first) draw over earlier ones.
  Component* ControlAt(Vec2 screen) const;
  /// The node of the control last pressed (the selected object), or nullptr.
  Node* Selected() const { return selected_; }
  void SetSelected(Node* node) { selected_ = node; }

  void AfterInput() override;
  void NodeDestroyed(Node& node) override;
  void ComponentDestroyed(Component& component) override;

 private:
  Scene& scene_;
  Node* selected_ = nullptr;
  Button* pressed_ = nullptr;
  bool pressOnControl_ = false;
};

}  // namespace engine
