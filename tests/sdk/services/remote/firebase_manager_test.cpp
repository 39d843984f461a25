// Remote configuration at start-up: one answer per start, on the main thread after the service's
// work, with every value only after activation; failures answered without values and logged.

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "sdk/services/analytics/analytics_test_support.h"
#include "sdk/services/outside_services.h"

namespace sdk {
namespace {

class FirebaseManagerTest : public services_test::ServicesTest {
 protected:
  // Call this before `Init`, so that the fetch finds the new contents.
  void Server(const std::string& json) { platform::SetRemoteServerFile(WriteFile("server.json", json)); }
  /// Starts with a callback that records its answers, then runs two seconds of frames.
  void InitAndRun() {
    FirebaseManager::Init([this](FirebaseManager::RemoteConfigResponse r) { answers.push_back(std::move(r)); });
    // The answer must come in a later frame, so a caller can finish its own setup after `Init`
    // returns.
    EXPECT_TRUE(answers.empty()) << "answered inside Init";
    Frames(120);
  }
  std::vector<FirebaseManager::RemoteConfigResponse> answers;
};

TEST_F(FirebaseManagerTest, SuccessAnswersEveryValueAfterActivation) {
  // A latency of 0.3 s is about 18 frames, well within the 120 that `InitAndRun` steps through.
  Server(R"({"latency_seconds": 0.3, "values": {"new_ads_time": 90, "other": "x"}})");
  InitAndRun();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].isSuccess);
  ASSERT_TRUE(answers[0].remoteConfig);
  // The values come from the active set, which is filled by the activation.
  ASSERT_EQ(answers[0].remoteConfig->size(), 2u);
  EXPECT_EQ(answers[0].remoteConfig->at("new_ads_time").LongValue(), 90);
  EXPECT_TRUE(FirebaseManager::initialized);
  EXPECT_TRUE(sdk::Outside().remoteConfig->AnalyticsCollectionEnabled());
  EXPECT_EQ(FirebaseManager::GetValue("other").StringValue(), "x");
  // A key that the server did not send still yields a value, and its source is the only sign that
  // nothing was configured.
  EXPECT_EQ(FirebaseManager::GetValue("absent").Source(), platform::ValueSource::Static)
      << "no in-app defaults are registered";
}

TEST_F(FirebaseManagerTest, ShippedServerAnswersSuccessWithoutValues) {
  InitAndRun();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].isSuccess);
  ASSERT_TRUE(answers[0].remoteConfig);
  // An empty map is still a success. A failure is told apart by having no map at all.
  EXPECT_TRUE(answers[0].remoteConfig->empty());
}

TEST_F(FirebaseManagerTest, FailedFetchAnswersOnceWithoutValuesAndLogsWhy) {
  struct Case {
    const char* fetch;
    const char* error;  // nullptr: no error line
  };
  const Case cases[] = {{"throttled", "Fetch throttled until 12/23/2026 3:30:00 PM"},
                        {"error", "Fetch failed for unknown reason"},
                        {"invalid", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fetch);
    // Clears the callback and state of the previous case, so each failure is seen from a first
    // start.
    FreshProcess();
    answers.clear();
    // All three cases carry the throttle time, but just the "throttled" one reports it: 15:30
    // appears in its message as 3:30:00 PM.
    Server(std::string(R"({"fetch": ")") + c.fetch + R"(", "throttled_until": "2026-12-23T15:30:00"})");
    engine::LogCapture log;
    bool loggedBeforeTheAnswer = false;
    FirebaseManager::Init([&](FirebaseManager::RemoteConfigResponse r) {
      // Samples the log at the moment of the answer. The flag must stay false, because the error
      // line is written only after the callback has run.
      loggedBeforeTheAnswer = c.error && log.Contains(c.error);
      answers.push_back(std::move(r));
    });
    Frames(120);
    EXPECT_FALSE(loggedBeforeTheAnswer) << "the caller hears of the failure first";
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].isSuccess);
    EXPECT_FALSE(answers[0].remoteConfig);
    EXPECT_FALSE(FirebaseManager::initialized);
    std::vector<std::string> errors;
    for (const auto& line : log.Lines()) {
      if (line.level == engine::LogLevel::Error) errors.push_back(line.message);
    }
    if (c.error) {
      // Comparing the whole list also rules out a second error line for the same failure.
      EXPECT_EQ(errors, std::vector<std::string>{c.error});
    } else {
      EXPECT_TRUE(errors.empty());
    }
  }
}

TEST_F(FirebaseManagerTest, PendingFetchIsNeverAnswered) {
  Server(R"({"fetch": "pending"})");
  InitAndRun();
  // With the two seconds from `InitAndRun` this makes 12 seconds without an answer, so callers
  // cannot count on a time-out.
  Frames(600);
  EXPECT_TRUE(answers.empty());
}

TEST_F(FirebaseManagerTest, UnavailableServiceAnswersFailureAndFetchesNothing) {
  Server(R"({"dependencies": "unavailable", "values": {"new_ads_time": 90}})");
  InitAndRun();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].isSuccess);
  EXPECT_FALSE(answers[0].remoteConfig);
  EXPECT_FALSE(sdk::Outside().remoteConfig->AnalyticsCollectionEnabled());
  // The server file does hold a value, so the untouched fetch status is what shows that the failed
  // dependency check stopped the start before any fetch.
  EXPECT_EQ(sdk::Outside().remoteConfig->Info().status, platform::LastFetchStatus::Pending) << "no fetch ran";
}

TEST_F(FirebaseManagerTest, InitWithoutCallbackKeepsTheEarlierOneAndAsksTheServerAgain) {
  Server(R"({"values": {"new_ads_time": 90}})");
  InitAndRun();
  ASSERT_EQ(answers.size(), 1u);
  // The fetch never answers from a cache: a second start sees what the server says now.
  Server(R"({"values": {"new_ads_time": 45}})");
  // Without an argument the callback registered by `InitAndRun` stays in force, so the second
  // answer lands in the same vector at index 1. Reading 45 instead of 90 there proves a new fetch.
  FirebaseManager::Init();
  Frames(120);
  ASSERT_EQ(answers.size(), 2u);
  ASSERT_TRUE(answers[1].remoteConfig);
  EXPECT_EQ(answers[1].remoteConfig->at("new_ads_time").LongValue(), 45);
}

}  // namespace
}  // namespace sdk
