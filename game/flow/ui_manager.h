#pragma once
// The head-up display (level number, coins) and the two result panels with their buttons: the
// claim and the multiply of a won level, the retry and the skip of a lost one.

#include "engine/core/component.h"

namespace engine {
class Node;
class TextLabel;
}  // namespace engine

namespace game {

class UIManager : public engine::Component {
 public:
  /// The UI manager that was created first; nullptr when there is none.
  static UIManager* Instance;

  /// "LEVEL " and the level number (scene-set).
  engine::TextLabel* levelText = nullptr;
  /// The coin count (scene-set).
  engine::TextLabel* coinText = nullptr;
  /// The success panel (scene-set).
  engine::Node* successPanel = nullptr;
  /// The fail panel (scene-set).
  engine::Node* failPanel = nullptr;

  /// Every load: the level text, both panels closed, the coin text.
  void OnLevelStart();
  /// 1.5 s after a win: the multiplier base is set and the success panel opens.
  void OnSuccess();
  /// A loss: the fail panel opens.
  void OnFail();

  /// Pays 50 coins and goes to the next level, after an interstitial when one is due.
  void Button_OnSuccessClaim();
  /// After a watched rewarded ad: pays the multiplied amount and goes to the next level.
  void Button_OnSuccessMultiply();
  /// Plays the same level again, after an interstitial when one is due.
  void Button_OnFailRetry();
  /// After a watched rewarded ad: goes to the next level without coins.
  void Button_OnFailSkip();

  /// Shows the stored coin count.
  void RefreshCoinText();

  void OnCreate() override;
  void OnDestroy() override;
};

}  // namespace game
