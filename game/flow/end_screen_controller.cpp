/*
 * Keeps the first end screen controller reachable through Instance and, on OnLevelEnd, updates the
 * money label, level counter and multiplier before showing the item holder.
 */
#include "game/flow/end_screen_controller.h"

#include "engine/core/node.h"
#include "engine/ui/text_label.h"
#include "game/flow/counters.h"
#include "game/flow/multiply_manager.h"
#include "sdk/data/data_model.h"

namespace game {

EndScreenController* EndScreenController::Instance = nullptr;

void EndScreenController::OnCreate() {
  if (!Instance) Instance = this;
}

void EndScreenController::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void EndScreenController::OnStart() {
  // An item holder assigned before the start is kept; with no children it stays null and
  // SetItemHolder does nothing.
  if (!itemHolder && GetNode().ChildCount() > 0) itemHolder = &GetNode().Child(0);
}

void EndScreenController::OnLevelEnd() {
  if (moneyText) moneyText->SetText("100");
  RaiseCounter(sdk::DataModel::CurrentLevel(), 1);
  if (multiplyManager) multiplyManager->endGameAmount = 100;
  SetItemHolder(true);
}

void EndScreenController::SetItemHolder(bool isActive) {
  if (itemHolder) itemHolder->SetActive(isActive);
}

}  // namespace game
