/*
 * Shows and hides one menu node, whose own active switch is the only record of whether the menu is
 * open.
 */
#include "game/flow/settings_menu.h"

#include "engine/core/node.h"
#include "engine/scene_data/registry.h"
#include "game/flow/ui_manager.h"

namespace game {

bool SettingsMenu::IsOpen() const { return menu && menu->IsActiveSelf(); }

void SettingsMenu::Toggle() {
  if (menu) menu->SetActive(!menu->IsActiveSelf());
}

void SettingsMenu::Close() {
  if (menu) menu->SetActive(false);
}

// Checked every frame while the menu is open, so a menu toggled open over a result panel is closed
// again at the next frame that runs this.
void SettingsMenu::OnFrame() {
  if (!IsOpen()) return;
  const UIManager* ui = UIManager::Instance;
  if (!ui) return;
  const bool panelOpen = (ui->successPanel && ui->successPanel->IsActiveSelf()) || (ui->failPanel && ui->failPanel->IsActiveSelf());
  if (panelOpen) Close();
}

void RegisterSettingsMenu(engine::ComponentRegistry& registry) {
  registry.Register<SettingsMenu>("SettingsMenu")
      .Field("menu", &SettingsMenu::menu)
      .Operation("Toggle", &SettingsMenu::Toggle)
      .Operation("Close", &SettingsMenu::Close);
}

}  // namespace game
