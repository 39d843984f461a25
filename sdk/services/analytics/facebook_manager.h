#pragma once
// App events of the social platform. Each send is dropped while the platform's SDK is not
// initialised; no value to sum is given with any event.

#include <cstdint>
#include <string>

namespace sdk {

class FacebookManager {
 public:
  /// Activates the app and switches advertiser tracking on when the SDK is initialised; otherwise
  /// starts it with `InitCallback` and the hide callback.
  static void Init();
  /// The SDK's start finished: activate and track, or log "Failed to Initialize the Facebook SDK".
  static void InitCallback();
  /// "level_completion" with "level" int.
  static void SendLevelEvent(int32_t level);
  /// "ad_request" with "ad_type" text.
  static void SendAdEvent(const std::string& adType);
  /// "game_quit_time" with "time" = "start_end".
  static void SendQuitTimeEvent(int32_t start, int32_t end);

 private:
  /// The SDK covers the game (`isGameShown` false: time scale 0) or gives it back (time scale 1).
  static void OnHideGame(bool isGameShown);
};

}  // namespace sdk
