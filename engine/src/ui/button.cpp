#include "engine/ui/button.h"

#include "engine/core/scene.h"
#include "engine/scene_data/registry.h"

namespace engine {

Button* Button::FindVisibleBoundTo(Scene& scene, std::string_view operation) {
  for (Button* b : scene.FindComponents<Button>()) {
    if (b->IsVisible() && b->onClick_.Binds(operation)) return b;
  }
  return nullptr;
}

Button* Button::FindBoundTo(Scene& scene, std::string_view operation) {
  for (Button* b : scene.FindComponents<Button>(true)) {
    if (b->onClick_.Binds(operation)) return b;
  }
  return nullptr;
}

bool Button::Click() {
  if (!IsVisible() || !interactable_) return false;
  onClick_.Invoke();
  return true;
}

void RegisterUiComponents(ComponentRegistry& registry) {
  registry.Register<Button>("Button")
      .Field("label", &Button::label_)
      .Field("onClick", &Button::onClick_)
      .Field("interactable", &Button::interactable_)
      .Operation("SetInteractable", &Button::SetInteractable);
}

}  // namespace engine
