#pragma once
// Install attribution: the ad events, the offered level and quit-time events. All values are text.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/datetime.h"
#include "engine/core/run_value.h"

namespace sdk {

class AppsFlyerManager {
 public:
  /// The attribution ad events; the name of a value is part of the event name.
  enum class AdsEvents : int32_t {
    Rewarded_Request = 0,
    Rewarded_Show = 1,
    Rewarded_Completion = 2,
    Interstitial_Request = 3,
    Interstitial_Show = 4,
    Interstitial_Completion = 5,
  };
  /// "Rewarded_Request", ... as declared.
  static std::string_view AdsEventsName(AdsEvents token);

  /// Developer key of the attribution service; kept in memory only, never logged.
  static constexpr engine::RunValue<std::string, struct AppsFlyerDevKey> devKey{};
  /// When `Init` ran (local clock); the start of the quit-time measure. Unset before.
  static constexpr engine::RunValue<engine::DateTime, struct AppsFlyerStart> gameStartTime{};

  /// Starts the attribution service with the developer key and the app id, then its ad-revenue add-on.
  static void Init(const std::string& key, const std::string& appID);
  /// "ad_" followed by the token's name, with "ad_type" = the token's name.
  static void SendAdEvent(AdsEvents token);
  /// "level_completion_" followed by the persistent `CurrentLevel`, with "level" = the same number.
  static void SendLevelEvent();
  /// "quittime_a_b" with "time" = "a_b", from the seconds since `Init` (see `QuitTimeLabel`).
  static void SendQuitTimeEvent();
  /// Only calls `SendQuitTimeEvent`; nothing in the game calls it.
  static void OnQuitHook();

  /// The "a_b" label of a time since start in seconds.
  static std::string QuitTimeLabel(float seconds);

  /// Forgets the key and the start time. For tests and tools.
  static void Reset();
};

}  // namespace sdk
