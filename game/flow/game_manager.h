#pragma once
// The start of the game and the ends of a level: starts the services and the first level on its
// first frame, opens the result panels on success and failure, and reads the Z (next level) and
// R (reload) development keys.

#include <cstdint>

#include "engine/core/component.h"
#include "game/flow/level_stars.h"
#include "sdk/services/remote/firebase_manager.h"

namespace game {

class LevelManager;
class MultiplyManager;

class GameManager : public engine::Component {
 public:
  /// The game manager that was created first; nullptr when there is none.
  static GameManager* Instance;

  /// The level manager (scene-set).
  LevelManager* levelManager = nullptr;
  /// The multiplier bar of the success panel (scene-set).
  MultiplyManager* multiplyManager = nullptr;
  /// The water (0..1 of the bowl) a win must keep for two and for three stars (scene-set).
  float twoStarWater = StarThresholds{}.twoStars;
  float threeStarWater = StarThresholds{}.threeStars;
  /// The stars of the last win (0 before any).
  int32_t lastStars = 0;

  /// The level is won: the finish zone stops, the win's stars are kept as the level's best when
  /// they beat it, and the success panel opens 1.5 s of game time later.
  void OnLevelSuccess();
  /// The level is lost: the fail panel opens now.
  void OnLevelFailed();
  /// Tears down the loaded level (bindable; nothing in the game calls it).
  void ResetLevel();
  /// The loaded level starts again, as the R key does (the HUD's restart button).
  void RestartLevel();

  /// What the remote configuration hands back after start-up: "new_ads_time" becomes the
  /// seconds between interstitials.
  static void OnRemoteConfig(const sdk::FirebaseManager::RemoteConfigResponse& response);

  void OnCreate() override;
  void OnStart() override;
  void OnFrame() override;
  void OnDestroy() override;
};

}  // namespace game
