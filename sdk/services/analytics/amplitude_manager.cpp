/*
 * Builds ordered parameter lists and passes them to the event-analytics service through one gate,
 * SendEvent, which drops events while no service is set. The ad context is shared state:
 * LogAdEvent replaces it, and the show, click, completion and failure events start from a copy of
 * it, so it has to be set before the ad they describe. The first-session check uses no service at
 * all, only the clock and a persistent value.
 */
#include "sdk/services/analytics/amplitude_manager.h"

#include "engine/core/clock.h"
#include "sdk/data/data_model.h"
#include "sdk/services/outside_services.h"

namespace sdk {

// The pointer is borrowed from the outside services and nothing here frees it. Both switches are
// set before Init so that the service starts with them in place.
void AmplitudeManager::InitSDK(const std::string& sdkKey) {
  amplitude = Outside().eventAnalytics;
  amplitude->SetLogging(true);
  amplitude->SetSessionTracking(true);
  amplitude->Init(sdkKey);
}

void AmplitudeManager::SendEvent(const std::string& name, const AnalyticsParams& params) {
  if (!amplitude) return;
  amplitude->LogEvent(name, params);
}

// Returns a copy, so each ad event can append its own parameters without changing the stored
// context. Before the first LogAdEvent, and again after Reset, the list starts empty.
AnalyticsParams AmplitudeManager::WithAdContext() {
  const std::optional<AnalyticsParams>& context = adEventLoggedParams;
  return context ? *context : AnalyticsParams{};
}

void AmplitudeManager::SendBoostrapEvent(int32_t stepNumber, const std::string& stepName, float duration) {
  AnalyticsParams params;
  params.Set("bootstrap_step_nb", stepNumber);
  params.Set("bootstrap_step_name", stepName);
  params.Set("duration", duration);
  SendEvent("Bootstrap", params);
}

void AmplitudeManager::SendSessionEvent(const std::string& name, const AnalyticsParams& params) {
  SendEvent(name, params);
}

void AmplitudeManager::OnEndSession() {
  // Keeps the upload from going through an unset pointer when InitSDK has not run; the instance
  // taken here stays stored afterwards.
  if (!amplitude) amplitude = Outside().eventAnalytics;
  amplitude->UploadNow();
}

bool AmplitudeManager::isFirstSessionOfDay() {
  // Only the day of the month is compared: the 5th after a last run on the 5th of an earlier month
  // counts as the same day.
  const int32_t today = engine::Clock::Now().Day();
  BrixInt& previous = DataModel::PreviousDayIndex();
  if (previous.Value() == today) return false;
  // The day is stored before returning, so the answer is used up by asking. With 5 stored, a first
  // call on the 6th stores 6 and returns true, and a second call that day returns false. A caller
  // that needs the answer twice must keep it.
  previous.Value(today);
  return true;
}

void AmplitudeManager::LogAdEvent(const AnalyticsValue& context, const AnalyticsValue& reward,
                                  const AnalyticsValue& adType) {
  AnalyticsParams params;
  params.Set("context", context);
  params.Set("reward", reward);
  params.Set("ad_type", adType);
  // Replaces the whole context instead of merging into it. Sending does not clear it, so one call
  // covers the show, click and completion of the same ad.
  adEventLoggedParams = std::move(params);
}

void AmplitudeManager::SendAdClickRCompleteEvent(bool isClick, const std::string& provider, float revenue,
                                                 const std::string& adUnit) {
  AnalyticsParams params = WithAdContext();
  params.Set("provider", provider);
  params.Set("revenue", revenue);
  params.Set("ad_unit_id", adUnit);
  // No impression id or duration reaches this method, so both go out as a fixed -1.
  params.Set("ad_impression_id", -1);
  params.Set("duration", -1.0f);
  SendEvent(isClick ? "AdClick" : "AdComplete", params);
}

void AmplitudeManager::SendAdFailedEvent(const std::string& provider, int32_t failureReason) {
  AnalyticsParams params = WithAdContext();
  params.Set("provider", provider);
  params.Set("duration", -1.0f);
  params.Set("reason", failureReason);
  SendEvent("AdFail", params);
}

void AmplitudeManager::SendAdShowEvent(const std::string& provider, const std::string& adUnit) {
  AnalyticsParams params = WithAdContext();
  params.Set("provider", provider);
  params.Set("ad_unit_id", adUnit);
  params.Set("ad_impression_id", -1);
  params.Set("duration", -1.0f);
  SendEvent("AdShow", params);
}

void AmplitudeManager::SendAdSpecialEvent(const std::string& name, const std::string& paramName,
                                          const AnalyticsValue& paramValue) {
  // Starts from an empty list, so this event carries no ad context, unlike the show, click,
  // completion and failure events.
  AnalyticsParams params;
  params.Set(paramName, paramValue);
  SendEvent(name, params);
}

namespace {

// Shared by the normal and the crime level events, which keeps their parameters identical. For a
// start, the result argument is ignored.
AnalyticsParams LevelParams(bool isStart, int32_t levelNumber, const std::string& levelType,
                            const std::string& userRank, const std::string& result) {
  AnalyticsParams params;
  params.Set("level_id", "-");
  params.Set("level_number", levelNumber);
  params.Set("level_type", levelType);
  params.Set("user_rank", userRank);
  if (!isStart) params.Set("result", result);
  return params;
}

}  // namespace

void AmplitudeManager::SendLevelEvent(bool isStart, int32_t levelNumber, const std::string& levelType,
                                      const std::string& userRank, const std::string& result) {
  SendEvent(isStart ? "LevelStart" : "LevelEnd", LevelParams(isStart, levelNumber, levelType, userRank, result));
}

void AmplitudeManager::SendCrimeLevelEvent(bool isStart, int32_t levelNumber, const std::string& levelType,
                                           const std::string& userRank, const std::string& result) {
  SendEvent(isStart ? "CrimeLevelStart" : "CrimeLevelEnd",
            LevelParams(isStart, levelNumber, levelType, userRank, result));
}

void AmplitudeManager::SendResourceChangeEvent(const std::string& resourceName, int32_t changeAmount, int32_t balance,
                                               const std::string& context) {
  AnalyticsParams params;
  params.Set("resource_name", resourceName);
  params.Set("change_amount", changeAmount);
  params.Set("balance", balance);
  params.Set("context", context);
  SendEvent("ResourceChange", params);
}

// Only forgets the pointer: the service is not stopped, and the persistent day used by
// isFirstSessionOfDay stays.
void AmplitudeManager::Reset() {
  amplitude = nullptr;
  adEventLoggedParams = std::nullopt;
}

}  // namespace sdk
