#pragma once
// The head-up display (level number, coins) and the two result panels with their buttons: the
// claim and the multiply of a won level, the retry and the skip of a lost one.

#include <cstdint>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/vec.h"

namespace engine {
class Image;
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
  /// The fail panel's line on why the level was lost (scene-set; may be empty).
  engine::TextLabel* failReasonText = nullptr;
  /// The success panel's stars, first to last (scene-set; may be empty).
  std::vector<engine::Image*> starImages;
  /// Colours of an earned and of a missed star (scene-set).
  engine::Color starOnColor = engine::Color{1.0f, 0.82f, 0.25f, 1.0f};
  engine::Color starOffColor = engine::Color{1, 1, 1, 0.19f};

  /// Every load: the level text, both panels closed, the coin text.
  void OnLevelStart();
  /// 1.5 s after a win: the multiplier base is set and the success panel opens with the win's stars.
  void OnSuccess();
  /// A loss: the fail panel opens and says why.
  void OnFail();
  /// Colours the first `stars` star images as earned and the rest as missed.
  void ShowStars(int32_t stars);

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
