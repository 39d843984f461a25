#pragma once
// The one service component: starts the service layer once (`Init`, from the game's start-up),
// reports the start-up steps, and opens and closes the analytics session. The first one made lives
// for the whole run and survives scene changes; a later copy removes its own node.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/datetime.h"
#include "engine/core/run_value.h"
#include "sdk/services/config/brix_config.h"
#include "sdk/services/remote/firebase_manager.h"

namespace engine {
class ComponentRegistry;
}

namespace sdk {

class BrixSDKManager : public engine::Component {
 public:
  /// The live component, or nullptr.
  static constexpr engine::RunValue<BrixSDKManager*, struct BrixSDKManagerInstance> instance{};

  /// The settings, set by `Init`.
  BrixConfig* config = nullptr;
  /// Event-analytics key for development builds (scene-set).
  std::string amplitude_DEVID;
  /// Event-analytics key for production (scene-set).
  std::string amplitude_PRODUCTIONID;
  /// Selects the development key (scene-set).
  bool isDevelopmentAmplitude = false;
  /// The session id of this run: decimal text of a random integer in [1000, 2147483647).
  std::string sessionID;
  /// When `Init` started (local clock).
  engine::DateTime startTime;
  /// First session of the calendar day.
  bool isFirstSession = false;

  /// Starts the services in order, each behind its settings switch; `remoteConfigCallback` gets the
  /// remote configuration later, on the main thread (never when the `Firebase` switch is off).
  void Init(FirebaseManager::ConfigCallback remoteConfigCallback);
  engine::DateTime GetStartTime() const { return startTime; }
  /// The version text of the game-analytics service.
  std::string GetGameAnalyticVersion() const;
  /// Does nothing.
  void SetPackageInfo() {}
  /// Does nothing.
  static void AttPermissionRequest() {}

  /// Where the session end finds the game context: the level manager's `game_context` value, or
  /// nothing when there is no level manager. Set by the game at start-up; unset means no level
  /// manager.
  static constexpr engine::RunValue<std::function<std::optional<int32_t>()>, struct GameContextSource> gameContextSource{};
  /// "main_menu", "in_level", "end_level_success", "end_level_fail" for 0 to 3; "" otherwise.
  static std::string GameContextText(std::optional<int32_t> context);

  void OnCreate() override;
  void OnQuit() override;
  void OnDestroy() override;

 private:
  void SendSessionEnd();
  bool sessionStarted_ = false;
};

/// Registers the service components (`BrixSDKManager`) for scene files.
void RegisterServiceComponents(engine::ComponentRegistry& registry);

}  // namespace sdk
