#include "game/flow/level_controller.h"

#include "engine/core/node.h"

namespace game {

void LevelController::OnLevelINIT() {
  GetNode().SetActive(true);
  for (engine::Node* item : levelItems) {
    if (!item) continue;
    if (auto* levelItem = item->GetComponent<ILevelItem>()) levelItem->OnLevelINIT();
  }
}

void LevelController::OnLevelRESET() {
  GetNode().SetActive(false);
  for (engine::Node* item : levelItems) {
    if (!item) continue;
    if (auto* levelItem = item->GetComponent<ILevelItem>()) levelItem->OnLevelRESET();
  }
}

}  // namespace game
