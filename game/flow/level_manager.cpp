#include "game/flow/level_manager.h"

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/tween/tween_system.h"
#include "game/flow/level_controller.h"
#include "game/flow/ui_manager.h"
#include "game/rig/finish_controller.h"
#include "game/rig/glass_character_controller.h"
#include "sdk/data/data_model.h"
#include "sdk/services/ads/ad_manager.h"
#include "sdk/services/analytics/amplitude_manager.h"
#include "sdk/services/config/brix_sdk_manager.h"
#include "util/motion/zuvo_utils.h"

namespace game {

LevelManager* LevelManager::Instance = nullptr;

void LevelManager::OnDestroy() {
  if (Instance == this) {
    Instance = nullptr;
    sdk::BrixSDKManager::gameContextSource = nullptr;
  }
}

void LevelManager::OnLevelINIT() {
  if (!Instance) {
    Instance = this;
    // The session end reports the context of the level manager that is live at quit.
    sdk::BrixSDKManager::gameContextSource = []() -> std::optional<int32_t> {
      if (!Instance) return std::nullopt;
      return Instance->game_context;
    };
  }
  if (levelControllers.empty()) {
    engine::Node& node = GetNode();
    levelControllers.resize(node.ChildCount());
    for (size_t i = 0; i < node.ChildCount(); ++i) {
      levelControllers[i] = node.Child(i).GetComponent<LevelController>();
      node.Child(i).SetActive(false);
    }
  }
  double seconds = 0;
  if (sdk::BrixSDKManager::instance) {
    seconds = (engine::Clock::Now() - sdk::BrixSDKManager::instance->GetStartTime()).TotalSeconds();
  }
  sdk::AmplitudeManager::SendBoostrapEvent(4, "pass_menu_completed", static_cast<float>(seconds));
  LoadLevel();
}

LevelController* LevelManager::LoadedLevel() const {
  if (levelID < 0 || levelID >= static_cast<int32_t>(levelControllers.size())) return nullptr;
  return levelControllers[static_cast<size_t>(levelID)];
}

void LevelManager::LoadLevel() {
  ++loadCount_;
  // A level plays the same whichever level came before it, as when the game opens on it: its
  // physics steps fall on the same frames after the load, and a camera shake draws the same
  // offsets (a shaking camera decides where a finger lands in the world).
  GetScene().RestartPhysicsSteps();
  engine::TweenSystem::Of(GetNode()).Seed(engine::TweenSystem::kDefaultSeed);
  if (swichItem) swichItem->SetActive(true);
  // The glass and the finish zone register their `Instance` here, before the level reaches them.
  if (charController) charController->OnLevelINIT();
  const auto count = static_cast<int32_t>(levelControllers.size());
  if (count == 0) {
    // Nothing can be picked without levels: the HUD still shows the counter, and the game waits.
    engine::Log::Warning("LevelManager: no levels under \"" + GetNode().Path() + "\"; nothing to load");
  } else {
    const int32_t counter = sdk::DataModel::CurrentLevel().Value();
    // A negative counter (a hand-edited store) still picks a level in range.
    levelID = ((counter % count) + count) % count;
    // The session end reports where the player was: in a level from its load, then won (2) or
    // lost (3) once a result panel is due.
    game_context = 1;
    if (finishController) finishController->OnLevelINIT();
    if (LevelController* level = levelControllers[static_cast<size_t>(levelID)]) level->OnLevelINIT();
  }
  if (UIManager::Instance) UIManager::Instance->OnLevelStart();
  sdk::AdManager::ShowBanner();
  engine::Node* item = swichItem;
  // Each load switches the item off 1.25 s after itself; an earlier load's action is not cancelled.
  StartRoutine(MoreUtils::ZuvoUtils::RunAfter(&GetNode(), 1.25f, [item] {
    if (item) item->SetActive(false);
  }));
}

void LevelManager::ResetLevel() {
  if (LevelController* level = LoadedLevel()) level->OnLevelRESET();
}

}  // namespace game
