#pragma once
// One level: the root node of a level under the level manager. Its load puts the glass and its
// handles at the level's start pose, fills the bowl, moves the finish zone and starts the level's
// items; its reset switches the level off and resets the glass and the items.

#include <vector>

#include "engine/core/component.h"
#include "engine/math/vec.h"
#include "game/flow/level_item.h"

namespace engine {
class Node;
}

namespace game {

class GlassCharacterController;

class LevelController : public engine::Component, public ILevelItem {
 public:
  /// The glass of the scene, reset with the level (scene-set).
  GlassCharacterController* glassCharacter = nullptr;
  /// World position of the glass at the start of the level.
  engine::Vec3 charPosition;
  /// World start position of each drag handle, in the glass's handle order.
  std::vector<engine::Vec3> handlePositions;
  /// World position of the finish zone in this level.
  engine::Vec3 finishHolderPos;
  /// Start rotation of each drag handle (Euler angles, degrees), in the same order.
  std::vector<engine::Vec3> dragStartRot;
  /// The level's items; each node carries an `ILevelItem`.
  std::vector<engine::Node*> levelItems;

  void OnLevelINIT() override;
  void OnLevelRESET() override;
};

}  // namespace game
