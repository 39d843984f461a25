#pragma once
// The levels of the game: every child of this node is a level (a `LevelController` on its root),
// switched off until played. The persistent level counter, modulo the number of levels, picks
// the level that `LoadLevel` loads; `ResetLevel` tears down the one loaded last.

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "game/flow/level_item.h"

namespace engine {
class Node;
}

namespace game {

class FinishController;
class GlassCharacterController;
class LevelController;

class LevelManager : public engine::Component, public ILevelItem {
 public:
  /// The level manager that initialised first; nullptr when there is none.
  static LevelManager* Instance;

  /// The finish zone (scene-set).
  FinishController* finishController = nullptr;
  /// Switched on at the start of every load and off 1.25 s of game time later (scene-set).
  engine::Node* swichItem = nullptr;
  /// The glass (scene-set).
  GlassCharacterController* charController = nullptr;
  /// One per child node, in child order; built by the first `OnLevelINIT`.
  std::vector<LevelController*> levelControllers;
  /// Child index of the level loaded last; -1 before the first load.
  int32_t levelID = -1;
  /// What the session end reports: 0 main menu, 1 in level, 2 level won, 3 level lost.
  int32_t game_context = 0;

  FinishController* GetFinishController() const { return finishController; }

  /// First-time set-up (the list of levels, the start-up report) and the first load.
  void OnLevelINIT() override;
  /// Does nothing.
  void OnLevelRESET() override {}
  /// Loads the level the counter picks.
  void LoadLevel();
  /// Tears down the level loaded last.
  void ResetLevel();

  /// The loaded level's controller, or nullptr before the first load.
  LevelController* LoadedLevel() const;
  /// How many times `LoadLevel` ran (drivers such as the autoplay see a new load by it).
  int64_t LoadCount() const { return loadCount_; }

  void OnDestroy() override;

 private:
  int64_t loadCount_ = 0;
};

}  // namespace game
