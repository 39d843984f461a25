/*
 * Starts the services, multiplier bar and first level in OnStart, then routes a level's end to the
 * finish zone, star record and UI panels. The other managers are reached through pointers or
 * Instance values tested before use, so a scene lacking one skips that step. Level changes go
 * through LevelManager, with ResetLevel called before LoadLevel.
 */
#include "game/flow/game_manager.h"

#include "engine/core/input.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"
#include "game/flow/counters.h"
#include "game/flow/level_manager.h"
#include "game/flow/multiply_manager.h"
#include "game/flow/ui_manager.h"
#include "game/rig/finish_controller.h"
#include "game/rig/glass_character_controller.h"
#include "sdk/data/data_model.h"
#include "sdk/services/config/brix_sdk_manager.h"
#include "util/motion/accumulating_delay.h"

namespace game {

GameManager* GameManager::Instance = nullptr;

void GameManager::OnCreate() {
  if (!Instance) Instance = this;
}

void GameManager::OnDestroy() {
  if (Instance == this) Instance = nullptr;
}

void GameManager::OnStart() {
  GetRuntime().GetTime().SetTargetFrameRate(60);
  if (sdk::BrixSDKManager::instance) sdk::BrixSDKManager::instance->Init(&GameManager::OnRemoteConfig);
  if (multiplyManager) multiplyManager->INIT();
  if (levelManager) levelManager->OnLevelINIT();
}

void GameManager::OnRemoteConfig(const sdk::FirebaseManager::RemoteConfigResponse& response) {
  // A failed fetch or a missing key leaves the stored ads time as it was.
  if (!response.isSuccess || !response.remoteConfig) return;
  auto it = response.remoteConfig->find("new_ads_time");
  if (it == response.remoteConfig->end()) return;
  sdk::DataModel::AdsTime().Value(static_cast<float>(it->second.LongValue()));
}

void GameManager::OnFrame() {
  const engine::Input& input = GetInput();
  if (!levelManager) return;
  if (input.KeyDown(engine::Key::Z)) {
    // Raised before the reload, so LoadLevel runs with the new count already stored; RestartLevel
    // does the same reload without raising it.
    RaiseCounter(sdk::DataModel::CurrentLevel(), 1);
    levelManager->ResetLevel();
    levelManager->LoadLevel();
  }
  if (input.KeyDown(engine::Key::R)) RestartLevel();
}

void GameManager::RestartLevel() {
  if (!levelManager) return;
  levelManager->ResetLevel();
  levelManager->LoadLevel();
}

void GameManager::OnLevelSuccess() {
  // game_context is set to 2 for a win here and to 3 for a loss in OnLevelFailed.
  if (levelManager) levelManager->game_context = 2;
  if (FinishController* finish = FinishController::Instance) finish->OnLevelEnd();
  // Stars count the water the bowl holds as it finishes; the glass keeps it from here on.
  const GlassCharacterController* glass = GlassCharacterController::Instance;
  // Without a glass the win is rated as zero water.
  lastStars = StarsForWater(glass ? glass->liquidFillAmount : 0, StarThresholds{twoStarWater, threeStarWater});
  if (levelManager) RecordStars(levelManager->levelID, lastStars);
  // The panel opens on the UI manager registered now; one that is gone by then opens nothing.
  UIManager* ui = UIManager::Instance;
  StartRoutine(util::AccumulatingDelay(GetTime(), 1.5f, [ui] {
    // The test for null matters: with no UI manager at either moment the two pointers would
    // compare equal. The captured pointer is only compared until it is known to match Instance.
    if (ui && UIManager::Instance == ui) ui->OnSuccess();
  }));
}

void GameManager::OnLevelFailed() {
  if (levelManager) levelManager->game_context = 3;
  if (UIManager::Instance) UIManager::Instance->OnFail();
}

void GameManager::ResetLevel() {
  if (levelManager) levelManager->ResetLevel();
}

}  // namespace game
