// The remote-configuration stand-in: the server file's outcomes, answers after the latency on the
// service queue, activation, value conversions, and clear errors for a bad server file.

#include "platform/remote_config/remote_config.h"

#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/paths.h"
#include "engine/core/runtime.h"
#include "engine/store/store_test_support.h"
#include "platform/stand_ins_test_support.h"

namespace platform {
namespace {

class RemoteConfigTest : public testing::Test {
 protected:
  void SetUp() override {
    // The clock stays at 09:00 unless a test advances it, six hours before the 15:00 throttle end
    // used further down.
    engine::Clock::Fix(engine::DateTime::FromParts(2026, 12, 23, 9));
    ResetRemoteConfig();
  }
  void TearDown() override {
    ResetRemoteConfig();
    engine::Clock::UseRealTime();
  }
  // Writes the JSON first and then hands over the path, because setting the path reads and checks
  // the file at once. Calling it again overwrites the same file, which is how a test changes the
  // server's answer between two fetches.
  void Server(const std::string& json) {
    store_test::WriteFile(dir_ / "server.json", json);
    SetRemoteServerFile(dir_ / "server.json");
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) runtime_.StepFrame(1.0f / 60);
  }
  /// Fetches and steps until the fetch completes; returns the frames it took.
  int FetchAndWait() {
    // An expiration of zero keeps earlier values from counting as fresh, so the fetch goes to the
    // server.
    FetchHandle fetch = platform_test::ThisRun().remoteConfig->FetchAsync(engine::TimeSpan{0});
    int frames = 0;
    bool continued = false;
    // The continuation runs while frames are stepped, so the loop below has to keep stepping for
    // the flag to turn true.
    fetch->ContinueOnMainThread([&](const FetchTask&) { continued = true; });
    // The cap of 600 frames is ten simulated seconds; a fetch that gives no answer then fails the
    // expectation instead of hanging the test.
    while (!continued && frames < 600) {
      Frames(1);
      ++frames;
    }
    EXPECT_TRUE(continued);
    return frames;
  }

  store_test::TempDir dir_;
  engine::Runtime runtime_;
};

TEST_F(RemoteConfigTest, SuccessfulFetchAnswersAfterTheLatencyAndActivates) {
  Server(R"({"latency_seconds": 0.5, "values": {"new_ads_time": 90, "name": "x", "on": true, "f": 1.5}})");
  IRemoteConfig& remote = *platform_test::ThisRun().remoteConfig;
  const int frames = FetchAndWait();
  // At 60 frames a second a latency of 0.5 s is 30 frames; the upper bound leaves room for an
  // answer that lands up to three frames later.
  EXPECT_GE(frames, 30);
  EXPECT_LE(frames, 33);
  EXPECT_EQ(remote.Info().status, LastFetchStatus::Success);
  EXPECT_TRUE(remote.AllValues().empty()) << "values are active only after activation";

  // The optional tells "not called yet" from "called with false"; the EXPECT_FALSE below tests for
  // emptiness, not for the bool.
  std::optional<bool> changed;
  remote.ActivateAsync([&](bool c) { changed = c; });
  EXPECT_FALSE(changed) << "answered inside the call";
  Frames(1);
  EXPECT_EQ(changed, true);
  const auto values = remote.AllValues();
  // Stops the test here if a value is missing, since the at() calls below would throw.
  ASSERT_EQ(values.size(), 4u);
  EXPECT_EQ(values.at("new_ads_time").LongValue(), 90);
  EXPECT_EQ(values.at("new_ads_time").Source(), ValueSource::Remote);
  EXPECT_EQ(values.at("name").StringValue(), "x");
  EXPECT_TRUE(values.at("on").BooleanValue());
  EXPECT_DOUBLE_EQ(values.at("f").DoubleValue(), 1.5);
  // Reading 1.5 as a long drops the fraction.
  EXPECT_EQ(values.at("f").LongValue(), 1);

  // An unknown key does not throw: it gives a Static value that reads as zero and as empty text.
  const ConfigValue missing = remote.GetValue("absent");
  EXPECT_EQ(missing.Source(), ValueSource::Static);
  EXPECT_EQ(missing.LongValue(), 0);
  EXPECT_EQ(missing.StringValue(), "");
}

TEST_F(RemoteConfigTest, ACacheExpirationOfZeroAlwaysAsksTheServer) {
  struct Case {
    double expirationSeconds;
    // The value active after the second fetch. That fetch comes at age 10 s: 10 is below 3600, so
    // 90 is kept, while 10 is past 5 and past 0, so the server is asked and 45 arrives.
    int64_t secondValue;
  };
  // The server changes its value 10 s after the first fetch.
  const Case cases[] = {{0, 45}, {3600, 90}, {5, 45}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expirationSeconds);
    // Without this the previous case's fetch would still count as cached and could answer this
    // case's first fetch.
    ResetRemoteConfig();
    IRemoteConfig& remote = *platform_test::ThisRun().remoteConfig;
    std::vector<int64_t> seen;
    for (const char* server : {R"({"values": {"new_ads_time": 90}})", R"({"values": {"new_ads_time": 45}})"}) {
      Server(server);
      FetchHandle fetch = remote.FetchAsync(engine::TimeSpan::FromSeconds(c.expirationSeconds));
      // The JSON gives no latency, so the default one has to fit into these 30 frames, half a
      // second.
      Frames(30);
      ASSERT_TRUE(fetch->IsCompleted());
      EXPECT_EQ(remote.Info().status, LastFetchStatus::Success);
      remote.ActivateAsync(nullptr);
      Frames(1);
      seen.push_back(remote.GetValue("new_ads_time").LongValue());
      // Advancing after the read puts ten seconds between the two fetches.
      engine::Clock::Advance(10);
    }
    EXPECT_EQ(seen, (std::vector<int64_t>{90, c.secondValue}));
  }
}

TEST_F(RemoteConfigTest, FailedAndPendingFetchesReportStatusAndReason) {
  struct Case {
    const char* fetch;
    LastFetchStatus status;
    // Compared for failures only; the value in the pending row is a filler.
    FetchFailureReason reason;
  };
  const Case cases[] = {{"throttled", LastFetchStatus::Failure, FetchFailureReason::Throttled},
                        {"error", LastFetchStatus::Failure, FetchFailureReason::Error},
                        {"invalid", LastFetchStatus::Failure, FetchFailureReason::Invalid},
                        {"pending", LastFetchStatus::Pending, FetchFailureReason::Error}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fetch);
    ResetRemoteConfig();
    Server(std::string(R"({"fetch": ")") + c.fetch +
           R"(", "throttled_until": "2026-12-23T15:00:00", "latency_seconds": 0, "values": {"k": 1}})");
    // The task completes even for the pending outcome; the status in Info is what tells that case
    // apart.
    FetchAndWait();
    const FetchInfo info = platform_test::ThisRun().remoteConfig->Info();
    EXPECT_EQ(info.status, c.status);
    if (c.status == LastFetchStatus::Failure) {
      EXPECT_EQ(info.reason, c.reason);
    }
    if (c.reason == FetchFailureReason::Throttled) {
      EXPECT_EQ(info.throttledEndTime, engine::DateTime::FromParts(2026, 12, 23, 15));
    }
    bool activated = false;
    // The flag turns true only if the callback ran and also reported that nothing changed, so one
    // expectation covers both.
    platform_test::ThisRun().remoteConfig->ActivateAsync([&](bool changed) { activated = !changed; });
    Frames(1);
    EXPECT_TRUE(activated);
    EXPECT_TRUE(platform_test::ThisRun().remoteConfig->AllValues().empty()) << "a failed fetch brings no values";
  }
}

TEST_F(RemoteConfigTest, DependencyCheckAnswersOnTheQueue) {
  for (const char* deps : {"available", "unavailable"}) {
    SCOPED_TRACE(deps);
    Server(std::string(R"({"dependencies": ")") + deps + "\"}");
    std::optional<DependencyStatus> status;
    platform_test::ThisRun().remoteConfig->CheckAndFixDependenciesAsync([&](DependencyStatus s) { status = s; });
    // Checks that the optional is still empty, so the answer did not come inside the call.
    EXPECT_FALSE(status);
    Frames(1);
    ASSERT_TRUE(status);
    EXPECT_EQ(*status, std::string(deps) == "available" ? DependencyStatus::Available : DependencyStatus::Unavailable);
  }
}

TEST_F(RemoteConfigTest, ShippedServerAnswersSuccessWithNoValues) {
  SetRemoteServerFile({});
  const RemoteServer server = ReadRemoteServerFile(RemoteServerFile());
  EXPECT_EQ(server.dependencies, DependencyStatus::Available);
  EXPECT_EQ(server.fetch, RemoteServer::Fetch::Success);
  EXPECT_TRUE(server.values.empty());
}

TEST_F(RemoteConfigTest, BadServerFileIsRefusedNamingFileAndKey) {
  struct Case {
    std::string json;
    std::string expected;
  };
  // Nesting this deep could exhaust the stack of a recursive reader, so the refusal has to come
  // from the depth limit, before the whole text is walked.
  const std::string deep = std::string(50000, '[') + std::string(50000, ']');
  // The expected text is a part of the message. For the cut-off fetch entry, the text before the
  // missing value is ten characters long, hence column 11. The last key has 65536 letters, and the
  // size check below proves that the message shortens it.
  const Case cases[] = {
      {R"({"fetch": "maybe"})", "key \"fetch\""},
      {R"({"dependencies": true})", "key \"dependencies\""},
      {R"({"throttled_until": "tomorrow"})", "key \"throttled_until\""},
      {R"({"latency_seconds": -1})", "key \"latency_seconds\""},
      {R"({"values": [1]})", "key \"values\""},
      {R"({"valeus": {}})", "unknown key \"valeus\""},
      {R"({"fetch": )", "expected valid JSON (at line 1, column 11"},
      // Deep or out-of-range input is refused with the file and the place.
      {R"({"values": {"tree": )" + deep + "}}",
       "bad.json: /values/tree/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0: expected at most 32 "
       "levels"},
      {deep, "bad.json: /0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0/0: expected at most 32 levels"},
      {R"({"latency_seconds": 1e309})", "bad.json: /latency_seconds: expected a number within the range of a double"},
      {R"({")" + std::string(1 << 16, 'k') + R"(": 1})", "unknown key \"kkkk"},
  };
  for (const Case& c : cases) {
    // Cut to 60 characters because the deep cases are over 100000 characters long.
    SCOPED_TRACE(c.json.substr(0, 60));
    store_test::WriteFile(dir_ / "bad.json", c.json);
    try {
      // The refusal comes when the path is set, not at the first fetch, and the path in use before
      // stays in force.
      SetRemoteServerFile(dir_ / "bad.json");
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("bad.json"), std::string::npos) << message;
      EXPECT_NE(message.find(c.expected), std::string::npos) << message;
      EXPECT_LT(message.size(), 400u);
    }
    EXPECT_NE(RemoteServerFile(), dir_ / "bad.json") << "a refused file must not be used";
  }
}

TEST(ConfigValue, ConvertsTheTextTheServerSent) {
  struct Case {
    const char* text;
    int64_t asLong;
    double asDouble;
    bool asBool;
  };
  // Text that is not a number reads as zero instead of throwing, "12.9" is cut to 12 as a long,
  // and 9000000000 needs more than 32 bits. Numbers other than zero are still false as a bool.
  const Case cases[] = {{"90", 90, 90, false},     {"-5", -5, -5, false},
                        {"12.9", 12, 12.9, false}, {"9000000000", 9'000'000'000, 9e9, false},
                        {"true", 0, 0, true},      {"abc", 0, 0, false},
                        {"", 0, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ConfigValue v(c.text, ValueSource::Remote);
    EXPECT_EQ(v.LongValue(), c.asLong);
    EXPECT_DOUBLE_EQ(v.DoubleValue(), c.asDouble);
    EXPECT_EQ(v.BooleanValue(), c.asBool);
  }
}

}  // namespace
}  // namespace platform
