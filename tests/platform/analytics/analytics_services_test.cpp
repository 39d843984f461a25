// The local analytics stand-ins: what each one delivers, that callbacks wait for the service queue,
// and that keys never reach the log, the outbox or the delivered events.

#include "platform/analytics/analytics_services.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/runtime.h"
#include "engine/store/store_test_support.h"
#include "platform/analytics/analytics_outbox.h"
#include "platform/stand_ins_test_support.h"

namespace platform {
namespace {

// Each test runs in its own data folder with a fixed clock and freshly reset services. Work the
// services queue runs only when a test steps runtime_, so a test can look at the state between a
// call and the frame that answers it.
class AnalyticsServicesTest : public testing::Test {
 protected:
  void SetUp() override {
    previous_ = engine::Paths::DataDir();
    engine::Paths::SetDataDir(dir_.path());
    engine::Clock::Fix(engine::DateTime::FromParts(2026, 12, 23, 9));
    // Comes after the folder and clock are set, so services made from here on start from the
    // test's folder and time.
    ResetAnalyticsServices();
  }
  void TearDown() override {
    // Goes before the data folder is restored: the reset closes the outbox, which still belongs to
    // this test's folder.
    ResetAnalyticsServices();
    engine::Clock::UseRealTime();
    engine::Paths::SetDataDir(previous_);
  }
  // Sixty frames make one second, so the 30 s batch limit is reached without sleeping.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) runtime_.StepFrame(1.0f / 60);
  }
  std::vector<DeliveredEvent> Delivered() { return ReadDeliveredEvents(dir_ / AnalyticsOutbox::kEventsFileName); }

  // Declared before runtime_, hence destroyed after it: the folder outlives the runtime.
  store_test::TempDir dir_;
  engine::Runtime runtime_;
  std::filesystem::path previous_;
};

TEST_F(AnalyticsServicesTest, EventAnalyticsBatchesByCountAndTimeAndUploadsOnRequest) {
  IEventAnalytics& analytics = *platform_test::ThisRun().eventAnalytics;
  analytics.LogEvent("before", {});
  analytics.Init("key");
  // One short of the 30 that make a batch due. The event logged before Init must not count, or the
  // batch would go here.
  for (int i = 0; i < 29; ++i) analytics.LogEvent("e", {{"i", i}});
  Frames(2);
  EXPECT_TRUE(Delivered().empty());
  analytics.LogEvent("e", {{"i", 29}});
  EXPECT_TRUE(Delivered().empty()) << "delivered inside the call";
  Frames(1);
  EXPECT_EQ(Delivered().size(), 30u) << "the event logged before Init is dropped";

  analytics.LogEvent("timed", {});
  // 1,740 frames are 29 s, still short of the limit. The 62 that follow bring the total to about
  // 30.03 s, the two extra frames leaving room for rounding of the 1/60 step.
  Frames(60 * 29);
  EXPECT_EQ(Delivered().size(), 30u);
  Frames(60 + 2);
  EXPECT_EQ(Delivered().size(), 31u) << "30 s of wall time sends the batch";

  analytics.LogEvent("quit", {});
  // No frame is stepped afterwards: the upload has to finish inside the call, whatever the batch's
  // count or age.
  analytics.UploadNow();
  ASSERT_EQ(Delivered().size(), 32u);
  EXPECT_EQ(Delivered().back().name, "quit");
}

TEST_F(AnalyticsServicesTest, AttributionAndAdRevenueSendTextValuesOnceStarted) {
  IAttribution& attribution = *platform_test::ThisRun().attribution;
  attribution.SendEvent("too_early", {{"x", "1"}});
  attribution.Init("dev-key", "app");
  attribution.Start();
  // The number 3 is passed as an int and expected back as the text "3". Ad revenue below differs:
  // its revenue value stays a float.
  attribution.SendEvent("ad_Rewarded_Show", {{"ad_type", "Rewarded_Show"}, {"n", 3}});
  platform_test::ThisRun().adRevenue->Start();
  platform_test::ThisRun().adRevenue->LogAdRevenue("SimNet", MediationNetwork::ApplovinMax, 0.02, "USD", {{"af_quantity", "1"}});
  EXPECT_TRUE(Delivered().empty());
  Frames(1);

  const auto events = Delivered();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].service, "attribution");
  EXPECT_EQ(events[0].name, "ad_Rewarded_Show");
  EXPECT_EQ(events[0].params, (EventParams{{"ad_type", "Rewarded_Show"}, {"n", "3"}}));
  EXPECT_EQ(events[1].service, "ad-revenue");
  EXPECT_EQ(events[1].params, (EventParams{{"network", "SimNet"},
                                           {"mediation_network", "applovin_max"},
                                           {"revenue", 0.02f},
                                           {"currency", "USD"},
                                           {"af_quantity", "1"}}));
}

TEST_F(AnalyticsServicesTest, SocialInitAnswersOnTheQueueAndDropsEventsBefore) {
  ISocialPlatform& social = *platform_test::ThisRun().social;
  int done = 0;
  std::vector<bool> shown;
  // The first callback reports completion, the second receives the inverse of the overlay flag:
  // overlay true gives false, then overlay false gives true.
  social.Init([&] { ++done; }, [&](bool s) { shown.push_back(s); });
  social.LogAppEvent("early", {});
  EXPECT_EQ(done, 0) << "answered inside Init";
  EXPECT_FALSE(social.IsInitialized());
  Frames(1);
  EXPECT_EQ(done, 1);
  ASSERT_TRUE(social.IsInitialized());
  social.LogAppEvent("level_completion", {{"level", 4}});
  SimulateSocialOverlay(true);
  SimulateSocialOverlay(false);
  EXPECT_TRUE(shown.empty());
  Frames(1);
  EXPECT_EQ(shown, (std::vector<bool>{false, true}));
  const auto events = Delivered();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].service, "social");
  EXPECT_EQ(events[0].params, (EventParams{{"level", 4}}));
}

// Completion is reported even when the start fails, so a caller must ask IsInitialized rather than
// take the callback as success.
TEST_F(AnalyticsServicesTest, FailingSocialStartCompletesUninitialised) {
  SetLocalAnalyticsBehaviour({.socialInitSucceeds = false});
  bool done = false;
  platform_test::ThisRun().social->Init([&] { done = true; }, nullptr);
  Frames(1);
  EXPECT_TRUE(done);
  EXPECT_FALSE(platform_test::ThisRun().social->IsInitialized());
}

TEST_F(AnalyticsServicesTest, KeysReachNeitherLogNorOutboxNorEvents) {
  engine::LogCapture log;
  const std::string secret = "SECRET-KEY-4f9a";
  platform_test::ThisRun().eventAnalytics->SetLogging(true);
  platform_test::ThisRun().eventAnalytics->Init(secret);
  // Built from the same secret, so one search finds either key.
  platform_test::ThisRun().attribution->Init(secret + "-dev", "app");
  platform_test::ThisRun().attribution->Start();
  platform_test::ThisRun().eventAnalytics->LogEvent("e", {});
  platform_test::ThisRun().attribution->SendEvent("a", {});
  Frames(1);
  ResetAnalyticsServices();  // closes the outbox, so that its file holds everything

  for (const auto& line : log.Lines()) EXPECT_EQ(line.message.find(secret), std::string::npos) << line.message;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    EXPECT_EQ(store_test::ReadFile(entry.path()).find(secret), std::string::npos) << entry.path();
  }
  // Guards against an empty pass: without delivered events the searches above would prove little.
  EXPECT_FALSE(Delivered().empty());
}

TEST_F(AnalyticsServicesTest, ACallbackQueuedBeforeAResetFindsNothing) {
  bool done = false;
  // The callback is queued but no frame has run it yet; the reset must cut it off, or it would act
  // for a service that has been reset.
  platform_test::ThisRun().social->Init([&] { done = true; }, nullptr);
  ResetAnalyticsServices();
  Frames(1);
  EXPECT_FALSE(done);
}

}  // namespace
}  // namespace platform
