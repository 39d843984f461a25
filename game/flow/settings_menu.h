#pragma once
// A small menu behind a HUD button (the settings: sound and vibration): the button's click opens
// or closes it, and a result panel that opens closes it, so that it never shows through a panel.

#include "engine/core/component.h"

namespace engine {
class ComponentRegistry;
class Node;
}  // namespace engine

namespace game {

class SettingsMenu : public engine::Component {
 public:
  /// The node shown while the menu is open.
  engine::Node* menu = nullptr;

  /// Opens a closed menu, closes an open one.
  void Toggle();
  void Close();
  bool IsOpen() const;

  void OnStart() override { Close(); }
  void OnFrame() override;
};

/// Registers "SettingsMenu": field `menu`; operations "Toggle" and "Close".
void RegisterSettingsMenu(engine::ComponentRegistry& registry);

}  // namespace game
