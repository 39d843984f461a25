#pragma once
// A fresh data folder, catalogue, analytics services and ad manager per test, a scripted ad network
// profile, and a look at the analytics events the ad code sent.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/paths.h"
#include "engine/core/runtime.h"
#include "engine/store/store_test_support.h"
#include "platform/ads/ad_profile.h"
#include "platform/ads/simulated_mediation_network.h"
#include "platform/analytics/analytics_outbox.h"
#include "platform/analytics/analytics_services.h"
#include "sdk/data/data_model.h"
#include "sdk/services/ads/ad_manager.h"
#include "sdk/services/ads/mediation_applovin_max.h"
#include "sdk/services/analytics/amplitude_manager.h"
#include "sdk/services/analytics/apps_flyer_manager.h"
#include "support/test_run.h"

namespace ads_test {

inline constexpr const char* kSdkKey = "max-SDK-key-not-for-logs-0123456789";
inline constexpr const char* kBannerUnit = "banner-unit";
inline constexpr const char* kInterUnit = "inter-unit";
inline constexpr const char* kRewardedUnit = "rewarded-unit";

/// Init 0.5 s, loads 1 s, full-screen ads close after 2 s: everything is loaded 1.6 s after `Init`.
inline platform::ads::AdProfile Profile() {
  platform::ads::AdProfile p;
  p.initSeconds = 0.5;
  p.loadSeconds = 1.0;
  p.closeAfterSeconds = 2.0;
  return p;
}

/// "name=value" of each parameter, in order.
inline std::vector<std::string> Params(const platform::DeliveredEvent& e) {
  std::vector<std::string> out;
  for (const auto& p : e.params) out.push_back(p.name + "=" + p.value.ToText());
  return out;
}

class AdsTest : public testing::Test {
 protected:
  void SetUp() override {
    engine::Paths::SetDataDir(dir_.path());
    engine::Clock::Fix(engine::DateTime::FromParts(2026, 12, 23, 10, 0, 0));
    platform::ads::SetAdProfile(Profile());
    runtime_ = std::make_unique<engine::Runtime>();
  }
  void TearDown() override {
    sdk::AdManager::Reset();  // the adapter goes while the runtime it posts to is still there
    runtime_.reset();
    run_.End();
  }
  /// A new process on the same data folder and clock, keeping the ad profile.
  void Restart() {
    const platform::ads::AdProfile profile = platform::ads::CurrentAdProfile();
    run_.Restart();
    platform::ads::SetAdProfile(profile);
  }

  /// Frames of 1/60 s for `seconds` (the fixed clock moves with them).
  void Run(double seconds) {
    const int frames = static_cast<int>(std::lround(seconds * 60));
    for (int i = 0; i < frames; ++i) runtime_->StepFrame(1.0f / 60);
  }
  void Frame() { runtime_->StepFrame(1.0f / 60); }

  void StartAnalytics() {
    sdk::AmplitudeManager::InitSDK("amplitude-key");
    sdk::AppsFlyerManager::Init("attribution-key", "app-id");
  }
  /// The manager over AppLovin MAX with `profile`, run until the SDK started and the first loads ended.
  void InitMax(const platform::ads::AdProfile& profile = Profile()) {
    platform::ads::SetAdProfile(profile);
    sdk::AdManager::Init(kSdkKey, kBannerUnit, kInterUnit, kRewardedUnit);
    Run(profile.initSeconds + profile.loadSeconds + 0.1);
  }
  sdk::MediationApplovinMAX& Max() { return *dynamic_cast<sdk::MediationApplovinMAX*>(sdk::AdManager::GetMediation()); }
  platform::ads::SimulatedMediationNetwork& Net() {
    return dynamic_cast<platform::ads::SimulatedMediationNetwork&>(Max().Network());
  }

  /// Every event delivered so far (uploads what waits first).
  std::vector<platform::DeliveredEvent> Delivered() {
    sdk::AmplitudeManager::OnEndSession();
    const auto file = dir_ / platform::AnalyticsOutbox::kEventsFileName;
    if (!std::filesystem::exists(file)) return {};
    return platform::ReadDeliveredEvents(file);
  }
  /// Names of the delivered events after the first `skip`, as "service:name".
  std::vector<std::string> Names(size_t skip = 0) {
    std::vector<std::string> names;
    const auto events = Delivered();
    for (size_t i = skip; i < events.size(); ++i) names.push_back(events[i].service + ":" + events[i].name);
    return names;
  }
  size_t CountOf(const std::string& name) {
    const auto events = Delivered();
    return static_cast<size_t>(std::count_if(events.begin(), events.end(), [&](const auto& e) { return e.name == name; }));
  }

  store_test::TempDir dir_;
  test_support::TestRun run_;  // ends before its data folder goes
  std::unique_ptr<engine::Runtime> runtime_;
};

}  // namespace ads_test
