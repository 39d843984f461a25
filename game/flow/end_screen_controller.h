#pragma once
// An end-screen money label and item holder that the scene can bind to controls or animations;
// nothing in the game's own logic calls it.

#include "engine/core/component.h"

namespace engine {
class Node;
class TextLabel;
}  // namespace engine

namespace game {

class MultiplyManager;

class EndScreenController : public engine::Component {
 public:
  /// The end screen controller that was created first; nullptr when there is none.
  static EndScreenController* Instance;

  /// The money label (scene-set).
  engine::TextLabel* moneyText = nullptr;
  /// The multiplier bar (scene-set).
  MultiplyManager* multiplyManager = nullptr;
  /// Not read from the scene: on the first frame, if empty, the first child of this node.
  engine::Node* itemHolder = nullptr;

  /// Shows 100, raises the level counter, sets the multiplier base to 100, shows the item holder.
  void OnLevelEnd();
  void SetItemHolder(bool isActive);

  void OnCreate() override;
  void OnStart() override;
  void OnDestroy() override;
};

}  // namespace game
