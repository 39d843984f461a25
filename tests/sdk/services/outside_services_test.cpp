// The service layer talks to the outside services its run was handed, and to no other run's.

#include "sdk/services/outside_services.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/paths.h"
#include "engine/core/run_context.h"
#include "engine/store/store_test_support.h"
#include "platform/analytics/analytics_outbox.h"
#include "platform/analytics/analytics_services.h"
#include "platform/haptics/haptics.h"
#include "sdk/data/helper.h"
#include "sdk/services/analytics/amplitude_manager.h"
#include "support/test_run.h"

namespace sdk {
namespace {

// Records the patterns in order and does nothing else, so a test can tell whether a vibration
// reached this object or another run's service.
class FakeHaptics final : public platform::IHaptics {
 public:
  void Play(platform::HapticPattern pattern) override { played.push_back(pattern); }
  std::vector<platform::HapticPattern> played;
};

class FakeEventAnalytics final : public platform::IEventAnalytics {
 public:
  void SetLogging(bool) override {}
  void SetSessionTracking(bool) override {}
  void Init(std::string_view) override { initialized = true; }
  bool IsInitialized() const override { return initialized; }
  void LogEvent(std::string_view name, const platform::EventParams&) override { logged.emplace_back(name); }
  void UploadNow() override { ++uploads; }
  bool initialized = false;
  std::vector<std::string> logged;
  int uploads = 0;
};

// A run on a data folder of its own, handed the local stand-ins with `haptics` and `analytics` in
// place of theirs where given.
struct HandedRun {
  HandedRun(const std::filesystem::path& dir, FakeHaptics* haptics, FakeEventAnalytics* analytics) {
    platform::OutsideServices services = platform::LocalStandIns(context);
    if (haptics) services.haptics = haptics;
    if (analytics) services.eventAnalytics = analytics;
    UseOutsideServices(context, services);
    engine::Paths::SetDataDir(dir);
    engine::Clock::Fix(engine::DateTime::FromParts(2026, 12, 23, 9));
  }
  // Static because the service layer is reached through static calls: it acts on whichever run is
  // current, not on a particular `HandedRun`.
  static void Use() {
    Helper::Vibrate(VibrationType::Hard);
    AmplitudeManager::InitSDK("key");
    AmplitudeManager::SendSessionEvent("played", {});
    AmplitudeManager::OnEndSession();
  }
  engine::RunContext context;
};

TEST(OutsideServices, TheServiceLayerUsesWhatItsRunWasHandedAndNoOtherRunsServices) {
  store_test::TempDir outerDir, innerDir;
  FakeHaptics haptics;
  FakeEventAnalytics analytics;
  HandedRun outer(outerDir.path(), &haptics, &analytics);
  HandedRun::Use();
  EXPECT_EQ(haptics.played, (std::vector<platform::HapticPattern>{platform::HapticPattern::HeavyImpact}));
  EXPECT_TRUE(analytics.initialized);
  EXPECT_EQ(analytics.logged, (std::vector<std::string>{"played"}));
  // Ending the session is what asks for the upload, once per `Use`.
  EXPECT_EQ(analytics.uploads, 1);
  EXPECT_EQ(Outside().haptics, &haptics);
  EXPECT_TRUE(platform::RecordedHaptics().empty()) << "the run's own stand-in was passed by";

  {
    // A second run, made inside the first, is handed real stand-ins of its own.
    HandedRun inner(innerDir.path(), nullptr, nullptr);
    HandedRun::Use();
    EXPECT_EQ(platform::RecordedHaptics(),
              (std::vector<platform::HapticPattern>{platform::HapticPattern::HeavyImpact}));
    EXPECT_EQ(AmplitudeManager::amplitude.Get(), platform::LocalStandIns(inner.context).eventAnalytics);
    EXPECT_TRUE(std::filesystem::exists(innerDir.path() / platform::AnalyticsOutbox::kEventsFileName));
  }
  EXPECT_EQ(haptics.played.size(), 1u) << "the inner run's vibration reached the outer run's fake";
  EXPECT_EQ(analytics.logged.size(), 1u);
  // The inner run has ended with its block, so these calls must reach the outer run's fakes again
  // and raise both counts from 1 to 2.
  HandedRun::Use();
  EXPECT_EQ(haptics.played.size(), 2u) << "the outer run has its fakes back";
  EXPECT_EQ(analytics.logged.size(), 2u);
  EXPECT_FALSE(std::filesystem::exists(outerDir.path() / platform::AnalyticsOutbox::kEventsFileName));
}

TEST(OutsideServices, ARunHandedNoneOrAnIncompleteSetIsToldWhatIsMissing) {
  // Constructing the context is enough to make it the current run, here without any services.
  engine::RunContext bare;
  EXPECT_THROW(AmplitudeManager::InitSDK("key"), std::logic_error);
  try {
    Outside();
    // `FAIL` returns from the test instead of throwing, so the handler below cannot swallow it.
    FAIL() << "no services were handed in";
  } catch (const std::logic_error& e) {
    EXPECT_NE(std::string(e.what()).find("no outside services"), std::string::npos) << e.what();
  }

  platform::OutsideServices services = platform::LocalStandIns(bare);
  services.social = nullptr;
  try {
    UseOutsideServices(bare, services);
    FAIL() << "a set without the social platform was taken";
  } catch (const std::invalid_argument& e) {
    // `std::invalid_argument` derives from `std::logic_error`, so the message is checked too: it
    // must name the missing service.
    EXPECT_NE(std::string(e.what()).find("`social`"), std::string::npos) << e.what();
  }
  // A refused set must leave nothing behind, not even the services that were present in it.
  EXPECT_THROW(Outside(), std::logic_error) << "the refused set was kept";
}

}  // namespace
}  // namespace sdk
