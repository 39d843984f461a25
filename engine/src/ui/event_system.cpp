/*
 * Turns pointer presses and releases into button clicks and tells other code whether the pointer
 * belongs to the UI. AfterInput stores what a press landed on and compares it with what lies under
 * the release, both found by ControlAt's walk of the scene tree. The two destruction hooks drop
 * stored pointers, so neither selected_ nor pressed_ outlives its object.
 */
#include "engine/ui/event_system.h"

#include "engine/core/input.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_rect.h"

namespace engine {

namespace {

// The control a node offers to the pointer at `screen`: its visible button, else its visible
// image that blocks the pointer; nullptr otherwise.
Component* ControlOn(const Node& node, Vec2 screen) {
  Component* control = nullptr;
  // Interactability is not asked: a disabled button still covers what is behind it, and Click then
  // refuses.
  if (auto* button = node.GetComponent<Button>(); button && button->IsVisible()) {
    control = button;
  } else if (auto* image = node.GetComponent<Image>(); image && image->IsVisible() && image->BlocksPointer()) {
    control = image;
  }
  if (!control) return nullptr;
  const auto* rect = node.GetComponent<UiRect>();
  return rect && rect->ScreenRectNow().Contains(screen) ? control : nullptr;
}

void Visit(const Node& node, Vec2 screen, Component*& front) {
  // An inactive node hides its whole subtree. A parent's rectangle does not clip: children outside
  // it are still tested.
  if (!node.IsActiveSelf()) return;
  if (Component* c = ControlOn(node, screen)) front = c;
  for (size_t i = 0; i < node.ChildCount(); ++i) Visit(node.Child(i), screen, front);
}

}  // namespace

Component* EventSystem::ControlAt(Vec2 screen) const {
  // Depth-first order is drawing order: the last control hit is the front-most.
  Component* front = nullptr;
  for (size_t i = 0; i < scene_.RootCount(); ++i) Visit(scene_.Root(i), screen, front);
  return front;
}

void EventSystem::AfterInput() {
  const Input& input = scene_.GetInput();
  if (!input.PointerDown() && !input.PointerUp()) return;
  const Vec2 at = input.PointerPosition();
  // Down comes before up, so a tap that begins and ends within one frame still clicks.
  if (input.PointerDown()) {
    Component* control = ControlAt(at);
    pressOnControl_ = control != nullptr;
    // A blocking image leaves pressed_ null, so the press counts as on a control yet clicks
    // nothing.
    pressed_ = dynamic_cast<Button*>(control);
    if (control) selected_ = &control->GetNode();
  }
  if (input.PointerUp()) {
    if (pressed_ && ControlAt(at) == pressed_) pressed_->Click();
    pressed_ = nullptr;
    pressOnControl_ = false;
  }
}

bool EventSystem::IsPointerOverControl() const {
  // The stored press keeps this true while the pointer is dragged off the control, until release.
  return pressOnControl_ || ControlAt(scene_.GetInput().PointerPosition()) != nullptr;
}

void EventSystem::NodeDestroyed(Node& node) {
  if (selected_ == &node) selected_ = nullptr;
}

void EventSystem::ComponentDestroyed(Component& component) {
  if (pressed_ == &component) pressed_ = nullptr;
}

}  // namespace engine
