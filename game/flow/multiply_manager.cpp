/*
 * Keeps the chosen multiplier and redraws the arrow's colour and both reward texts from it.
 */
#include "game/flow/multiply_manager.h"

#include <string>

#include "engine/ui/image.h"
#include "engine/ui/text_label.h"

namespace game {

MultiplyManager* MultiplyManager::Instance = nullptr;

void MultiplyManager::INIT() {
  if (!Instance) Instance = this;
}

void MultiplyManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

// An index other than 2, 3 or 5 leaves the colour unchanged but still changes the amount. A base
// of 50 with index 3 shows "150" and "GET 150".
void MultiplyManager::SetToX(int32_t index) {
  currentXMultiply = index;
  if (arrow) {
    if (index == 5) {
      arrow->SetColor(ColorX5);
    } else if (index == 3) {
      arrow->SetColor(ColorX3);
    } else if (index == 2) {
      arrow->SetColor(ColorX2);
    }
  }
  const std::string amount = std::to_string(CurrentMultiplyAmount());
  if (moneyText) moneyText->SetText(amount);
  if (amountText) amountText->SetText("GET " + amount);
}

}  // namespace game
