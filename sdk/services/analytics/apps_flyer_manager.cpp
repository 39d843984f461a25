/*
 * Turns game moments into attribution events, putting the varying value both into the event name
 * and into a parameter. Init records the start time that the quit-time event later measures from,
 * then starts the service and its revenue add-on, so it has to run before the sends.
 */
#include "sdk/services/analytics/apps_flyer_manager.h"

#include "engine/core/clock.h"
#include "platform/analytics/analytics_services.h"
#include "sdk/data/data_model.h"
#include "sdk/services/analytics/apps_flyer_ad_revenue_manager.h"
#include "sdk/services/outside_services.h"

namespace sdk {

std::string_view AppsFlyerManager::AdsEventsName(AdsEvents token) {
  switch (token) {
    case AdsEvents::Rewarded_Request:
      return "Rewarded_Request";
    case AdsEvents::Rewarded_Show:
      return "Rewarded_Show";
    case AdsEvents::Rewarded_Completion:
      return "Rewarded_Completion";
    case AdsEvents::Interstitial_Request:
      return "Interstitial_Request";
    case AdsEvents::Interstitial_Show:
      return "Interstitial_Show";
    case AdsEvents::Interstitial_Completion:
      return "Interstitial_Completion";
  }
  // Reached only by a number cast to the enum from outside its declared values.
  return "";
}

void AppsFlyerManager::Init(const std::string& key, const std::string& appID) {
  devKey = key;
  gameStartTime = engine::Clock::Now();
  platform::IAttribution& attribution = *Outside().attribution;
  attribution.Init(devKey.Get(), appID);
  attribution.Start();
  AppsFlyerAdRevenueManager::InitSDK();
}

void AppsFlyerManager::SendAdEvent(AdsEvents token) {
  // Copied into a string so that it can be joined with the prefix and reused as the parameter
  // value.
  const std::string name(AdsEventsName(token));
  Outside().attribution->SendEvent("ad_" + name, {{"ad_type", name}});
}

void AppsFlyerManager::SendLevelEvent() {
  const std::string level = std::to_string(DataModel::CurrentLevel().Value());
  Outside().attribution->SendEvent("level_completion_" + level, {{"level", level}});
}

std::string AppsFlyerManager::QuitTimeLabel(float t) {
  // The band from 30 to 45 seconds is "30_45", so that the ladder has no gap.
  struct Band {
    float upTo;
    int a, b;
  };
  // Upper bounds are inclusive and the first match wins, so the rows must stay in ascending order:
  // 45 gives "30_45", while 45.5 gives "45_60".
  static constexpr Band kBands[] = {{15, 0, 15},     {30, 15, 30},    {45, 30, 45},    {60, 45, 60},
                                    {90, 60, 90},    {120, 90, 120},  {180, 120, 180}, {240, 180, 240},
                                    {300, 240, 300}, {360, 300, 360}, {600, 360, 600}};
  // Written as a negation so that NaN lands here too, along with zero and negative times.
  if (!(t > 0)) return "0_0";
  for (const Band& band : kBands) {
    if (t <= band.upTo) return std::to_string(band.a) + "_" + std::to_string(band.b);
  }
  return "600_9999";
}

void AppsFlyerManager::SendQuitTimeEvent() {
  // Measured on the clock rather than a running timer, so a clock set back past the start gives a
  // negative span and the label "0_0".
  const float t = static_cast<float>((engine::Clock::Now() - gameStartTime.Get()).TotalSeconds());
  const std::string label = QuitTimeLabel(t);
  Outside().attribution->SendEvent("quittime_" + label, {{"time", label}});
}

void AppsFlyerManager::OnQuitHook() { SendQuitTimeEvent(); }

void AppsFlyerManager::Reset() {
  devKey = std::string();
  gameStartTime = engine::DateTime{};
}

}  // namespace sdk
