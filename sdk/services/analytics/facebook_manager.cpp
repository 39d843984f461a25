/*
 * Starts the social platform and forwards three kinds of app event to it. An SDK that is already
 * running is activated at once; otherwise `Init` hands over two callbacks, and activation waits
 * for `InitCallback`. Nothing is stored here: each send asks the platform again whether it is
 * initialised, so an event sent before the start has finished is lost, not queued.
 */
#include "sdk/services/analytics/facebook_manager.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "platform/analytics/analytics_services.h"
#include "sdk/services/outside_services.h"

namespace sdk {

void FacebookManager::Init() {
  platform::ISocialPlatform& social = *Outside().social;
  // No second `Init` is made for a running SDK, so `InitCallback` is not registered on this path
  // and its two steps are done here.
  if (social.IsInitialized()) {
    social.ActivateApp();
    social.SetAdvertiserTracking(true);
    return;
  }
  social.Init(&FacebookManager::InitCallback, &FacebookManager::OnHideGame);
}

void FacebookManager::InitCallback() {
  platform::ISocialPlatform& social = *Outside().social;
  if (social.IsInitialized()) {
    social.ActivateApp();
    social.SetAdvertiserTracking(true);
  } else {
    engine::Log::Warning("Failed to Initialize the Facebook SDK");
  }
}

void FacebookManager::OnHideGame(bool isGameShown) {
  // The game pauses behind the platform's own screens.
  if (engine::Runtime* runtime = engine::Runtime::Current()) runtime->GetTime().SetTimeScale(isGameShown ? 1.0f : 0.0f);
}

void FacebookManager::SendLevelEvent(int32_t level) {
  platform::ISocialPlatform& social = *Outside().social;
  if (!social.IsInitialized()) return;
  social.LogAppEvent("level_completion", {{"level", level}});
}

void FacebookManager::SendAdEvent(const std::string& adType) {
  platform::ISocialPlatform& social = *Outside().social;
  if (!social.IsInitialized()) return;
  social.LogAppEvent("ad_request", {{"ad_type", adType}});
}

void FacebookManager::SendQuitTimeEvent(int32_t start, int32_t end) {
  platform::ISocialPlatform& social = *Outside().social;
  if (!social.IsInitialized()) return;
  // Both numbers travel in one text: start 5 and end 65 give "5_65".
  social.LogAppEvent("game_quit_time", {{"time", std::to_string(start) + "_" + std::to_string(end)}});
}

}  // namespace sdk
