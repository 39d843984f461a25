/*
 * Starts and tears down one level: the start poses the glass, switches the level's node on and
 * then passes the call on to the items, while the reset switches the node off before passing it
 * on.
 */
#include "game/flow/level_controller.h"

#include "engine/core/node.h"
#include "game/rig/finish_controller.h"
#include "game/rig/glass_character_controller.h"

namespace game {

void LevelController::OnLevelINIT() {
  GlassCharacterController* glass = GlassCharacterController::Instance;
  if (glass) glass->SetPositions(charPosition, handlePositions, dragStartRot, false);
  GetNode().SetActive(true);
  if (glass) glass->StartFillCup();
  if (FinishController* finish = FinishController::Instance) finish->GetNode().SetPosition(finishHolderPos);
  // Runs after the level's node is switched on; null entries and nodes without an `ILevelItem` are
  // skipped.
  for (engine::Node* item : levelItems) {
    if (!item) continue;
    if (auto* levelItem = item->GetComponent<ILevelItem>()) levelItem->OnLevelINIT();
  }
}

void LevelController::OnLevelRESET() {
  GetNode().SetActive(false);
  if (glassCharacter) glassCharacter->OnLevelRESET();
  for (engine::Node* item : levelItems) {
    if (!item) continue;
    if (auto* levelItem = item->GetComponent<ILevelItem>()) levelItem->OnLevelRESET();
  }
}

}  // namespace game
