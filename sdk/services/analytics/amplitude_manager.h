#pragma once
// Event analytics: the start-up steps, the session, ads shown, clicked, completed and failed, coins
// gained and the offered level events. Every call turns into one event of the event-analytics
// service with a fixed name and fixed parameter names, in the order listed at each operation.
// Fire and forget: nothing reports a failure, and every send before `InitSDK` is dropped.

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/run_value.h"
#include "platform/analytics/analytics_services.h"
#include "platform/analytics/event_params.h"

namespace sdk {

/// A parameter value of any of the four kinds (int, float, bool, text).
using AnalyticsValue = platform::EventValue;
/// Parameters in the order they were added.
using AnalyticsParams = platform::EventParams;

class AmplitudeManager {
 public:
  /// The service, set by `InitSDK`; while it is none, no event is sent.
  static constexpr engine::RunValue<platform::IEventAnalytics*, struct AmplitudeService> amplitude{};
  /// The ad context: "context", "reward", "ad_type" as `LogAdEvent` set them last; none before.
  static constexpr engine::RunValue<std::optional<AnalyticsParams>, struct AmplitudeAdContext> adEventLoggedParams{};

  /// Takes the service's shared instance, switches its logging and session tracking on and starts
  /// it with `sdkKey` (kept by the service only; never logged).
  static void InitSDK(const std::string& sdkKey);
  /// "Bootstrap": "bootstrap_step_nb" int, "bootstrap_step_name" text, "duration" float (seconds).
  static void SendBoostrapEvent(int32_t stepNumber, const std::string& stepName, float duration);
  /// Sends `name` with `params` unchanged.
  static void SendSessionEvent(const std::string& name, const AnalyticsParams& params);
  /// Asks the service to upload its queued events now (takes the shared instance if none is set).
  static void OnEndSession();
  /// True on the first call of a calendar day (by day of the month, local clock); stores the day in
  /// the persistent `PreviousDayIndex`.
  static bool isFirstSessionOfDay();

  /// Replaces the ad context with "context", "reward", "ad_type"; sends nothing.
  static void LogAdEvent(const AnalyticsValue& context, const AnalyticsValue& reward, const AnalyticsValue& adType);
  /// "AdClick" when `isClick`, else "AdComplete": the ad context, then "provider" text, "revenue"
  /// float, "ad_unit_id" text, "ad_impression_id" int -1, "duration" float -1.
  static void SendAdClickRCompleteEvent(bool isClick, const std::string& provider, float revenue,
                                        const std::string& adUnit);
  /// "AdFail": the ad context, then "provider" text, "duration" float -1, "reason" int.
  static void SendAdFailedEvent(const std::string& provider, int32_t failureReason);
  /// "AdShow": the ad context, then "provider" text, "ad_unit_id" text, "ad_impression_id" int -1,
  /// "duration" float -1.
  static void SendAdShowEvent(const std::string& provider, const std::string& adUnit);
  /// The event `name` with the one parameter `paramName` = `paramValue`.
  static void SendAdSpecialEvent(const std::string& name, const std::string& paramName,
                                 const AnalyticsValue& paramValue);
  /// "LevelStart" / "LevelEnd": "level_id" text "-", "level_number" int, "level_type" text,
  /// "user_rank" text, and for "LevelEnd" only "result" text.
  static void SendLevelEvent(bool isStart, int32_t levelNumber, const std::string& levelType,
                             const std::string& userRank, const std::string& result);
  /// "CrimeLevelStart" / "CrimeLevelEnd", with the parameters of `SendLevelEvent`.
  static void SendCrimeLevelEvent(bool isStart, int32_t levelNumber, const std::string& levelType,
                                  const std::string& userRank, const std::string& result);
  /// "ResourceChange": "resource_name" text, "change_amount" int, "balance" int, "context" text.
  static void SendResourceChangeEvent(const std::string& resourceName, int32_t changeAmount, int32_t balance,
                                      const std::string& context);

  /// Forgets the service and the ad context, as a new process would. For tests and tools.
  static void Reset();

 private:
  static void SendEvent(const std::string& name, const AnalyticsParams& params);
  static AnalyticsParams WithAdContext();
};

}  // namespace sdk
