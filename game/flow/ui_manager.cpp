#include "game/flow/ui_manager.h"

#include <string>

#include "engine/core/node.h"
#include "engine/ui/image.h"
#include "engine/ui/text_label.h"
#include "game/flow/counters.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_manager.h"
#include "game/flow/multiply_manager.h"
#include "game/rig/glass_character_controller.h"
#include "sdk/data/data_model.h"
#include "sdk/services/ads/ad_manager.h"
#include "sdk/services/ads/rewarded_response.h"
#include "sdk/services/analytics/amplitude_manager.h"

namespace game {

namespace {

void ReloadLevel() {
  if (!LevelManager::Instance) return;
  LevelManager::Instance->ResetLevel();
  LevelManager::Instance->LoadLevel();
}

void AdvanceCounter() { RaiseCounter(sdk::DataModel::CurrentLevel(), 1); }

// Adds `amount` coins and reports the change with the new balance. A balance at the limit of an
// int takes no more: the record carries what was paid, so that the changes add up to the balance.
void PayCoins(int32_t amount) {
  const int32_t paid = RaiseCounter(sdk::DataModel::GoldCount(), amount);
  sdk::AmplitudeManager::SendResourceChangeEvent("coin", paid, sdk::DataModel::GoldCount().Value(),
                                                 "level_success_ui");
}

}  // namespace

UIManager* UIManager::Instance = nullptr;

void UIManager::OnCreate() {
  if (!Instance) Instance = this;
}

void UIManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void UIManager::OnLevelStart() {
  // The number is counted past the int: the counter 2147483647 is the level 2147483648.
  if (levelText) levelText->SetText("LEVEL " + std::to_string(int64_t{sdk::DataModel::CurrentLevel().Value()} + 1));
  if (successPanel) successPanel->SetActive(false);
  if (failPanel) failPanel->SetActive(false);
  RefreshCoinText();
}

void UIManager::RefreshCoinText() {
  if (coinText) coinText->SetText(std::to_string(sdk::DataModel::GoldCount().Value()));
}

void UIManager::OnSuccess() {
  if (MultiplyManager::Instance) MultiplyManager::Instance->endGameAmount = 50;
  ShowStars(GameManager::Instance ? GameManager::Instance->lastStars : 0);
  if (successPanel) successPanel->SetActive(true);
}

void UIManager::ShowStars(int32_t stars) {
  for (size_t i = 0; i < starImages.size(); ++i) {
    if (starImages[i]) starImages[i]->SetColor(static_cast<int32_t>(i) < stars ? starOnColor : starOffColor);
  }
}

void UIManager::OnFail() {
  if (failReasonText) {
    const GlassCharacterController* glass = GlassCharacterController::Instance;
    failReasonText->SetText(glass ? glass->failReason : "");
  }
  if (failPanel) failPanel->SetActive(true);
}

// The continuations reach the UI through `Instance` when they run: an ad may close after a scene
// change.
void UIManager::Button_OnSuccessClaim() {
  sdk::AmplitudeManager::LogAdEvent("success_multiply", "coin", "interstitial");
  sdk::AdManager::ShowIntersititial([] {
    AdvanceCounter();
    ReloadLevel();
    PayCoins(50);
    if (Instance) Instance->RefreshCoinText();
  });
}

void UIManager::Button_OnSuccessMultiply() {
  sdk::AmplitudeManager::LogAdEvent("success_multiply", "coin", "video");
  sdk::AdManager::ShowRewarded([](const sdk::RewardedResponse& response) {
    if (!response.isRewardedCompleted) return;
    AdvanceCounter();
    ReloadLevel();
    // The amount the arrow shows when the reward arrives, not when the button was pressed.
    const int32_t amount = MultiplyManager::Instance ? MultiplyManager::Instance->CurrentMultiplyAmount() : 0;
    PayCoins(amount);
    if (Instance) Instance->RefreshCoinText();
  });
}

void UIManager::Button_OnFailRetry() {
  sdk::AmplitudeManager::LogAdEvent("level_fail", "replay", "interstitial");
  sdk::AdManager::ShowIntersititial([] { ReloadLevel(); });
}

void UIManager::Button_OnFailSkip() {
  sdk::AmplitudeManager::LogAdEvent("level_fail", "replay", "video");
  sdk::AdManager::ShowRewarded([](const sdk::RewardedResponse& response) {
    if (!response.isRewardedCompleted) return;
    AdvanceCounter();
    ReloadLevel();
  });
}

}  // namespace game
