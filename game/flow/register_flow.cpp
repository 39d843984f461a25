/*
 * Binds the flow components to the names that scene data uses for them. Each block registers one
 * component type, then ties field names to members that a scene can set and operation names to
 * methods that a scene can call. The names are plain strings, separate from the C++ identifiers,
 * so renaming a member leaves them as they are, while changing a string also means changing the
 * scenes that use it.
 */
#include "game/flow/register_flow.h"

#include "engine/scene_data/registry.h"
#include "engine/ui/image.h"
#include "engine/ui/text_label.h"
#include "game/flow/end_screen_controller.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_controller.h"
#include "game/flow/level_manager.h"
#include "game/flow/multiply_manager.h"
#include "game/flow/ui_manager.h"
#include "game/rig/finish_controller.h"
#include "game/rig/glass_character_controller.h"

namespace game {

void RegisterFlowComponents(engine::ComponentRegistry& registry) {
  // `ResetLevel` is also an operation of `LevelManager`; each belongs to its own component type,
  // so a scene binding has to target the intended one.
  registry.Register<GameManager>("GameManager")
      .Field("levelManager", &GameManager::levelManager)
      .Field("multiplyManager", &GameManager::multiplyManager)
      .Field("twoStarWater", &GameManager::twoStarWater)
      .Field("threeStarWater", &GameManager::threeStarWater)
      .Operation("ResetLevel", &GameManager::ResetLevel)
      .Operation("RestartLevel", &GameManager::RestartLevel)
      .Operation("OnLevelSuccess", &GameManager::OnLevelSuccess)
      .Operation("OnLevelFailed", &GameManager::OnLevelFailed);

  // `levelControllers`, `levelID` and `game_context` are left out because the manager works them
  // out itself: the list from its child nodes, the other two as it loads.
  registry.Register<LevelManager>("LevelManager")
      .Field("finishController", &LevelManager::finishController)
      .Field("swichItem", &LevelManager::swichItem)
      .Field("charController", &LevelManager::charController)
      .Operation("LoadLevel", &LevelManager::LoadLevel)
      .Operation("ResetLevel", &LevelManager::ResetLevel);

  // Has fields only: a level is started and reset by `LevelManager` through `ILevelItem`, not by a
  // scene binding.
  registry.Register<LevelController>("LevelController")
      .Field("glassCharacter", &LevelController::glassCharacter)
      .Field("charPosition", &LevelController::charPosition)
      .Field("handlePositions", &LevelController::handlePositions)
      .Field("finishHolderPos", &LevelController::finishHolderPos)
      .Field("dragStartRot", &LevelController::dragStartRot)
      .Field("levelItems", &LevelController::levelItems);

  // The four button operations are the entry points for the result panels' buttons.
  registry.Register<UIManager>("UIManager")
      .Field("levelText", &UIManager::levelText)
      .Field("coinText", &UIManager::coinText)
      .Field("successPanel", &UIManager::successPanel)
      .Field("failPanel", &UIManager::failPanel)
      .Field("failReasonText", &UIManager::failReasonText)
      .Field("starImages", &UIManager::starImages)
      .Field("starOnColor", &UIManager::starOnColor)
      .Field("starOffColor", &UIManager::starOffColor)
      .Operation("Button_OnSuccessClaim", &UIManager::Button_OnSuccessClaim)
      .Operation("Button_OnSuccessMultiply", &UIManager::Button_OnSuccessMultiply)
      .Operation("Button_OnFailRetry", &UIManager::Button_OnFailRetry)
      .Operation("Button_OnFailSkip", &UIManager::Button_OnFailSkip);

  // `SetToX` takes the multiplier itself, not a zone number, so a binding passes 2, 3 or 5.
  registry.Register<MultiplyManager>("MultiplyManager")
      .Field("currentXMultiply", &MultiplyManager::currentXMultiply)
      .Field("animator", &MultiplyManager::animator)
      .Field("arrow", &MultiplyManager::arrow)
      .Field("ColorX2", &MultiplyManager::ColorX2)
      .Field("ColorX3", &MultiplyManager::ColorX3)
      .Field("ColorX5", &MultiplyManager::ColorX5)
      .Field("amountText", &MultiplyManager::amountText)
      .Field("moneyText", &MultiplyManager::moneyText)
      .Field("endGameAmount", &MultiplyManager::endGameAmount)
      .Operation("SetToX", &MultiplyManager::SetToX);

  registry.Register<EndScreenController>("EndScreenController")
      .Field("moneyText", &EndScreenController::moneyText)
      .Field("multiplyManager", &EndScreenController::multiplyManager)
      .Operation("OnLevelEnd", &EndScreenController::OnLevelEnd)
      .Operation("SetItemHolder", &EndScreenController::SetItemHolder);
}

}  // namespace game
