/*
 * Finds buttons by the operation their click is bound to, carries out clicks, and registers the UI
 * components' fields and operations under string names. EventSystem calls Click once a press and
 * its release land on the same button. Click checks visibility and interactable_ itself, so every
 * other caller is held to the same conditions.
 */
#include "engine/ui/button.h"

#include "engine/core/scene.h"
#include "engine/scene_data/action_list.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/swing.h"
#include "engine/ui/text_label.h"
#include "engine/ui/ui_rect.h"
#include "engine/scene_data/registry.h"

namespace engine {

// Stands ahead of RegisterUiComponents because a specialisation must be declared before the first
// use that would instantiate the template.
template <>
struct EnumNames<SwingMotion> {
  static constexpr std::array<std::pair<std::string_view, SwingMotion>, 2> kValues{
      {{"Rotate", SwingMotion::Rotate}, {"Slide", SwingMotion::Slide}}};
};

template <>
struct EnumNames<TextAlign> {
  static constexpr std::array<std::pair<std::string_view, TextAlign>, 3> kValues{
      {{"Left", TextAlign::Left}, {"Center", TextAlign::Center}, {"Right", TextAlign::Right}}};
};

Button* Button::FindVisibleBoundTo(Scene& scene, std::string_view operation) {
  for (Button* b : scene.FindComponents<Button>()) {
    if (b->IsVisible() && b->onClick_.Binds(operation)) return b;
  }
  return nullptr;
}

Button* Button::FindBoundTo(Scene& scene, std::string_view operation) {
  // Visibility is not tested here, unlike in FindVisibleBoundTo, so Click on the button returned
  // may still refuse.
  for (Button* b : scene.FindComponents<Button>(true)) {
    if (b->onClick_.Binds(operation)) return b;
  }
  return nullptr;
}

void Button::OnCreate() {
  // A scene with buttons has an event system that turns presses on them into clicks.
  EventSystem::Of(GetScene());
}

bool Button::Click() {
  // A refused click returns false and runs nothing; true means only that onClick_ was invoked.
  if (!IsVisible() || !interactable_) return false;
  onClick_.Invoke();
  return true;
}

void RegisterUiComponents(ComponentRegistry& registry) {
  // The strings are independent of the member names: a member can be renamed freely, but data that
  // uses a string stops matching if the string changes.
  registry.Register<Button>("Button")
      .Field("label", &Button::label_)
      .Field("onClick", &Button::onClick_)
      .Field("interactable", &Button::interactable_)
      .Operation("SetInteractable", &Button::SetInteractable);

  registry.Register<UiRect>("UiRect")
      .Field("anchor", &UiRect::anchor)
      .Field("pivot", &UiRect::pivot)
      .Field("position", &UiRect::position)
      .Field("size", &UiRect::size);

  registry.Register<TextLabel>("TextLabel")
      .Field("text", &TextLabel::text_)
      .Field("fontSize", &TextLabel::fontSize_)
      .Field("color", &TextLabel::color_)
      .Field("align", &TextLabel::align_)
      .Operation("SetText", &TextLabel::SetTextOperation);

  registry.Register<Image>("Image")
      .Field("color", &Image::color_)
      .Field("picture", &Image::picture_)
      .Field("blocksPointer", &Image::blocksPointer_);

  registry.Register<Swing>("Swing")
      .Field("motion", &Swing::motion)
      .Field("amplitude", &Swing::amplitude)
      .Field("period", &Swing::period)
      .Field("zoneEdges", &Swing::zoneEdges)
      .Field("onZoneEnter", &Swing::onZoneEnter);
}

}  // namespace engine
