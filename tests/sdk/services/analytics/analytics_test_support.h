#pragma once
// A fresh data folder, fixed clock and fresh service state per test, as a new process would have,
// and a look at what the analytics services delivered.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/paths.h"
#include "engine/core/runtime.h"
#include "engine/store/store_test_support.h"
#include "platform/ads/ad_profile.h"
#include "platform/analytics/analytics_outbox.h"
#include "platform/analytics/analytics_services.h"
#include "platform/remote_config/remote_config.h"
#include "sdk/data/data_model.h"
#include "sdk/services/ads/ad_manager.h"
#include "sdk/services/analytics/amplitude_manager.h"
#include "sdk/services/analytics/apps_flyer_manager.h"
#include "sdk/services/config/brix_config.h"
#include "sdk/services/config/brix_sdk_manager.h"
#include "sdk/services/outside_services.h"
#include "sdk/services/remote/firebase_manager.h"
#include "support/test_run.h"

namespace platform {
/// Failure messages show parameters as the delivered lines hold them.
inline void PrintTo(const EventParams& params, std::ostream* out) { *out << params.ToJson().dump(); }
}  // namespace platform

namespace services_test {

/// Tuesday 23 December 2026, 09:00 local time.
inline const engine::DateTime kMorning = engine::DateTime::FromParts(2026, 12, 23, 9);

class ServicesTest : public testing::Test {
 protected:
  void SetUp() override {
    engine::Paths::SetDataDir(dir_.path());
    engine::Clock::Fix(kMorning);
    runtime_.emplace();
  }
  void TearDown() override {
    runtime_.reset();
    run_.End();
  }
  /// What a new process starts with: every service and stand-in afresh, on the same data folder
  /// and clock.
  void FreshProcess() { run_.Restart(); }

  engine::Runtime& Rt() { return *runtime_; }
  engine::Scene& Scene() { return runtime_->GetScene(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) runtime_->StepFrame(1.0f / 60);
  }
  /// Every event delivered so far, after asking event analytics to upload its queue.
  std::vector<platform::DeliveredEvent> Delivered(bool upload = true) {
    if (upload) sdk::Outside().eventAnalytics->UploadNow();
    return platform::ReadDeliveredEvents(dir_ / platform::AnalyticsOutbox::kEventsFileName);
  }
  /// The delivered events of one service, in order.
  std::vector<platform::DeliveredEvent> DeliveredBy(std::string_view service) {
    std::vector<platform::DeliveredEvent> out;
    for (auto& e : Delivered()) {
      if (e.service == service) out.push_back(std::move(e));
    }
    return out;
  }
  std::filesystem::path WriteFile(const std::string& name, const std::string& text) {
    store_test::WriteFile(dir_ / name, text);
    return dir_ / name;
  }

  store_test::TempDir dir_;
  test_support::TestRun run_;  // ends before its data folder goes
  std::optional<engine::Runtime> runtime_;
};

}  // namespace services_test
