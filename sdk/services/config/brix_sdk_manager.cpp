/*
 * Runs the start-up of the service layer and brackets the analytics session. `OnCreate` settles
 * which component is the live one; `Init` starts event analytics, loads the settings, starts the
 * services they switch on and sends the start event; `OnQuit` sends the matching end event. The
 * session id, start time and first-session flag are set in `Init` and read again at the end, so
 * both events describe the same session.
 */
#include "sdk/services/config/brix_sdk_manager.h"

#include <random>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/run_context.h"
#include "engine/core/scene.h"
#include "engine/scene_data/registry.h"
#include "platform/analytics/analytics_services.h"
#include "sdk/services/ads/ad_manager.h"
#include "sdk/services/analytics/amplitude_manager.h"
#include "sdk/services/analytics/apps_flyer_manager.h"
#include "sdk/services/analytics/facebook_manager.h"
#include "sdk/services/analytics/ga_manager.h"
#include "sdk/services/outside_services.h"

namespace sdk {

namespace {

double SecondsSince(engine::DateTime start) { return (engine::Clock::Now() - start).TotalSeconds(); }

// The run's source of session ids.
struct SessionIds {
  std::mt19937 random{std::random_device{}()};
};

// Both bounds of `uniform_int_distribution` are included, so the greatest id is 2147483646. The
// generator is kept with the run and not made anew for each draw.
std::string DrawSessionId() {
  std::uniform_int_distribution<int32_t> range(1000, 2147483646);
  return std::to_string(range(engine::RunContext::Current().Get<SessionIds>().random));
}

}  // namespace

void BrixSDKManager::OnCreate() {
  if (instance && instance != this) {
    GetScene().Destroy(GetNode());
    return;
  }
  instance = this;
  GetNode().SetKeepOnSceneChange(true);
}

// The comparison keeps a discarded copy from clearing the pointer to the live component.
void BrixSDKManager::OnDestroy() {
  if (instance == this) instance = nullptr;
}

void BrixSDKManager::Init(FirebaseManager::ConfigCallback remoteConfigCallback) {
  // Comes before everything else because the first-session query and the step events below go
  // through this manager.
  AmplitudeManager::InitSDK(isDevelopmentAmplitude ? amplitude_DEVID : amplitude_PRODUCTIONID);
  isFirstSession = AmplitudeManager::isFirstSessionOfDay();
  sessionID = DrawSessionId();
  startTime = engine::Clock::Now();
  sessionStarted_ = true;

  AmplitudeManager::SendBoostrapEvent(1, "get_sdk_config", 0.0f);
  // A missing file gives a null pointer and an unusable one an exception. Both end in a logged
  // error and a null `config`, and the start-up goes on.
  try {
    config = BrixConfig::GetInstance();
    if (!config) engine::Log::Error("Settings \"" + BrixConfig::ResourceFile().string() + "\" not found");
  } catch (const BrixConfigError& e) {
    engine::Log::Error(e.what());
    config = nullptr;
  }
  // Without usable settings every switch counts as off: only event analytics runs, and the start-up
  // and session events are still sent.
  static const BrixConfig allOff{};
  const BrixConfig& settings = config ? *config : allOff;

  // Step 2 reports the time from `startTime` to here, step 3 only what has passed since: with `d`
  // = 0.5 and `e` = 2.0 it sends 1.5.
  const float d = static_cast<float>(SecondsSince(startTime));
  AmplitudeManager::SendBoostrapEvent(2, "intiliaze_sdk", d);

  if (settings.Appsflyer) AppsFlyerManager::Init(settings.AppsflyerDevKey, settings.AppStoreAppId);
  if (settings.Facebook) FacebookManager::Init();
  if (settings.Firebase) FirebaseManager::Init(std::move(remoteConfigCallback));
  if (settings.Ad) {
    if (settings.whichMediation == Mediation::ApplovinMAX) {
      AdManager::Init(settings.AppLovinKey, settings.ANDROIDApplovinBannerUnitId,
                      settings.ANDROIDApplovinIntersititialUnitId, settings.ANDROIDApplovinRewarded_UnitId);
    } else {
      AdManager::Init(settings.IronsourceiOSKey, settings.IronsourceAndroidKey);
    }
  }
  if (settings.GameAnalytic) GAManager::Init();

  const float e = static_cast<float>(SecondsSince(startTime));
  AmplitudeManager::SendBoostrapEvent(3, "pass_to_menu", e - d);

  AnalyticsParams start;
  start.Set("first_daily_session", isFirstSession);
  start.Set("session_id", sessionID);
  AmplitudeManager::SendSessionEvent("SessionStart", start);
}

std::string BrixSDKManager::GetGameAnalyticVersion() const { return Outside().gameAnalytics->Version(); }

std::string BrixSDKManager::GameContextText(std::optional<int32_t> context) {
  if (!context) return "";
  switch (*context) {
    case 0:
      return "main_menu";
    case 1:
      return "in_level";
    case 2:
      return "end_level_success";
    case 3:
      return "end_level_fail";
    default:
      return "";
  }
}

void BrixSDKManager::OnQuit() {
  // A copy that is not the live component has no session to close, and before `Init` there is
  // neither an id nor a start time to report.
  if (instance != this || !sessionStarted_) return;
  SendSessionEnd();
}

void BrixSDKManager::SendSessionEnd() {
  // The cast cuts off the fraction: 125.9 seconds are sent as 125.
  const auto duration = static_cast<int32_t>(SecondsSince(startTime));
  const auto& source = gameContextSource.Get();
  // An unset source is an empty function, and calling it would throw. It counts as no context,
  // which `GameContextText` turns into "", the same text as for a number outside 0 to 3.
  const std::optional<int32_t> context = source ? source() : std::nullopt;
  AnalyticsParams end;
  end.Set("first_daily_session", isFirstSession);
  end.Set("session_id", sessionID);
  end.Set("session_duration", duration);
  end.Set("session_end_reason", "-");
  end.Set("game_context", GameContextText(context));
  AmplitudeManager::SendSessionEvent("SessionEnd", end);
  AmplitudeManager::OnEndSession();
}

void RegisterServiceComponents(engine::ComponentRegistry& registry) {
  registry.Register<BrixSDKManager>("BrixSDKManager")
      .Field("amplitude_DEVID", &BrixSDKManager::amplitude_DEVID)
      .Field("amplitude_PRODUCTIONID", &BrixSDKManager::amplitude_PRODUCTIONID)
      .Field("isDevelopmentAmplitude", &BrixSDKManager::isDevelopmentAmplitude);
}

}  // namespace sdk
