// The service component in a scene, started as the game's start-up starts it: the start-up steps
// and the session start reach event analytics with their exact parameters, the quit sends the
// session end with the same id, the switches of the settings decide which services run, and the
// first component of a run stays the only one.

#include "sdk/services/config/brix_sdk_manager.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "sdk/services/ads/mediation_applovin_max.h"
#include "sdk/services/ads/mediation_ironsource.h"
#include "sdk/services/analytics/analytics_test_support.h"
#include "sdk/services/outside_services.h"

namespace sdk {
namespace {

using platform::EventParams;

/// Calls `Init` on its first frame, as the game's start-up does.
class StartUp : public engine::Component {
 public:
  // The vector belongs to the test and has to outlive the callback. While this is null, a response
  // is dropped.
  std::vector<FirebaseManager::RemoteConfigResponse>* answers = nullptr;
  void OnStart() override {
    // The vector's address is captured by value instead of `this`, so an answer that arrives after
    // the component is gone does not touch the component. `instance` is dereferenced unchecked, so
    // the service component must have registered itself before this runs.
    BrixSDKManager::instance->Init([a = answers](FirebaseManager::RemoteConfigResponse r) {
      if (a) a->push_back(std::move(r));
    });
  }
};

class BrixSDKManagerTest : public services_test::ServicesTest {
 protected:
  /// A scene with the service component and the start-up, built and run for its first frame.
  BrixSDKManager& Launch() {
    // The service node is created ahead of the start-up node because `StartUp` needs
    // `BrixSDKManager::instance` in its `OnStart`. The keys are set before the scene is built, so
    // they are in place when `Init` runs in the first frame.
    engine::Node& node = Scene().CreateNode("Services");
    auto& manager = node.AddComponent<BrixSDKManager>();
    manager.amplitude_DEVID = "dev-key";
    manager.amplitude_PRODUCTIONID = "production-key";
    Scene().CreateNode("Game").AddComponent<StartUp>().answers = &answers;
    Scene().Build();
    Frames(1);
    return manager;
  }
  // Matches the exact name and keeps the delivery order, so tests can compare the start-up steps
  // by position.
  std::vector<platform::DeliveredEvent> Named(std::string_view name) {
    std::vector<platform::DeliveredEvent> out;
    for (auto& e : DeliveredBy("event-analytics")) {
      if (e.name == name) out.push_back(std::move(e));
    }
    return out;
  }
  /// A new process over the same data folder, with nothing delivered yet.
  void NewProcess() {
    // The old runtime goes first and the events file is deleted afterwards, so nothing the old run
    // delivered is counted for the next one. The rest of the data folder stays, and the test of a
    // second launch on one day depends on that.
    runtime_.reset();
    FreshProcess();
    std::filesystem::remove(dir_ / platform::AnalyticsOutbox::kEventsFileName);
    answers.clear();
    runtime_.emplace();
  }
  std::vector<FirebaseManager::RemoteConfigResponse> answers;
};

/// Moves the fixed clock on whenever a log line contains one of the texts, so that time passes
/// inside `Init` between the steps that it measures.
class ClockMovesOnLogLines {
 public:
  // The log takes ownership of the sink. The raw pointer kept here serves only to name the sink
  // when it is removed.
  explicit ClockMovesOnLogLines(std::vector<std::pair<std::string, double>> triggers)
      : sink_(engine::Log::AddSink(std::make_unique<Sink>(std::move(triggers)))) {}
  ~ClockMovesOnLogLines() { engine::Log::RemoveSink(sink_); }
  // A copy would hold the same sink pointer and remove it a second time.
  ClockMovesOnLogLines(const ClockMovesOnLogLines&) = delete;
  ClockMovesOnLogLines& operator=(const ClockMovesOnLogLines&) = delete;

 private:
  class Sink : public engine::LogSink {
   public:
    explicit Sink(std::vector<std::pair<std::string, double>> triggers) : triggers_(std::move(triggers)) {}
    void Write(engine::LogLevel, std::string_view message) override {
      // Triggers add up: a line that contains two of the texts moves the clock by both amounts. A
      // trigger also fires again on each later line that matches, not just on the first.
      for (const auto& [text, seconds] : triggers_) {
        if (message.find(text) != std::string_view::npos) engine::Clock::Advance(seconds);
      }
    }

   private:
    std::vector<std::pair<std::string, double>> triggers_;
  };
  engine::LogSink* sink_;
};

TEST_F(BrixSDKManagerTest, ShippedSettingsReportStartUpAndSessionWithExactParameters) {
  BrixSDKManager& manager = Launch();
  ASSERT_EQ(BrixSDKManager::instance, &manager);
  ASSERT_NE(manager.config, nullptr);
  // `Init` ran in the first frame, which moved the clock by one frame first.
  EXPECT_EQ(manager.GetStartTime(), services_test::kMorning + engine::TimeSpan::FromSeconds(1.0 / 60));
  // This flag is what lets the component outlive the scene it was created in.
  EXPECT_TRUE(Scene().Find("Services")->KeepsOnSceneChange());

  const auto events = DeliveredBy("event-analytics");
  // The loop below indexes `events` by position, so a wrong count has to end the test here.
  ASSERT_EQ(events.size(), 4u);
  // The clock is fixed and moves only between frames, so no time passes inside `Init` and each
  // step reports exactly zero.
  const std::vector<std::pair<std::string, EventParams>> expected = {
      {"Bootstrap", {{"bootstrap_step_nb", 1}, {"bootstrap_step_name", "get_sdk_config"}, {"duration", 0.0f}}},
      {"Bootstrap", {{"bootstrap_step_nb", 2}, {"bootstrap_step_name", "intiliaze_sdk"}, {"duration", 0.0f}}},
      {"Bootstrap", {{"bootstrap_step_nb", 3}, {"bootstrap_step_name", "pass_to_menu"}, {"duration", 0.0f}}},
      {"SessionStart", {{"first_daily_session", true}, {"session_id", manager.sessionID}}},
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i].name, expected[i].first);
    EXPECT_EQ(events[i].params, expected[i].second);
  }
  // `std::stoll` stops at the first character that is not a digit, so "1234x" would pass the range
  // checks as 1234. Turning the number back into text and comparing rules out such tails, and
  // leading zeros as well.
  const long long id = std::stoll(manager.sessionID);
  EXPECT_GE(id, 1000);
  EXPECT_LT(id, 2147483647LL);
  EXPECT_EQ(std::to_string(id), manager.sessionID);

  // Every switch is on: each service has started and the remote configuration answers.
  Frames(60 * 5);
  EXPECT_TRUE(sdk::Outside().attribution->IsStarted());
  EXPECT_TRUE(sdk::Outside().adRevenue->IsStarted());
  EXPECT_TRUE(sdk::Outside().social->IsInitialized());
  EXPECT_TRUE(sdk::Outside().gameAnalytics->IsInitialized());
  EXPECT_TRUE(AdManager::IsInitialized());
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].isSuccess);

  // The quit ends the session with the same id, flushed at once; the duration is cut to whole
  // seconds (15.5 s after the start).
  Frames(60 * 10 + 30);
  Rt().Quit();
  const auto ends = Named("SessionEnd");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0].params, (EventParams{{"first_daily_session", true},
                                         {"session_id", manager.sessionID},
                                         {"session_duration", 15},
                                         {"session_end_reason", "-"},
                                         {"game_context", ""}}));
}

TEST_F(BrixSDKManagerTest, WithEverySwitchOffOnlyEventAnalyticsRuns) {
  // An empty object names no switch, and a switch that is not named counts as off. The override
  // has to be in place before `Launch`, which already runs `Init`.
  SetConfigOverride(WriteFile("off.json", "{}"));
  Launch();
  Frames(60 * 5);
  // Event analytics has no switch of its own here, so it must be the sole source of deliveries. An
  // event from another service would show that the service had started in spite of its switch.
  for (const auto& e : Delivered()) EXPECT_EQ(e.service, "event-analytics") << e.name;
  EXPECT_EQ(Named("Bootstrap").size(), 3u);
  EXPECT_EQ(Named("SessionStart").size(), 1u);
  EXPECT_TRUE(answers.empty()) << "the remote configuration never answers with its switch off";
  EXPECT_FALSE(AdManager::IsInitialized());
  EXPECT_FALSE(sdk::Outside().attribution->IsStarted());
}

TEST_F(BrixSDKManagerTest, MissingOrBrokenSettingsAreLoggedAndTheStartUpStillReports) {
  struct Case {
    const char* name;
    const char* settings;  // nullptr: no settings file
    const char* error;
  };
  // The "wrong type" case also holds a valid `"Firebase": true`. Since no remote configuration
  // answer may arrive in that case either, one bad key makes the whole file count as off, not just
  // its own switch.
  const Case cases[] = {{"missing", nullptr, "SDK Config File.json\" not found"},
                        {"wrong type", R"({"Ad": 1, "Firebase": true})", "key \"Ad\": expected true or false"},
                        {"not JSON", R"({"Ad": tr)", "not valid JSON"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own content folder. For "missing" it stays empty, so the lookup fails on
    // the file itself.
    store_test::TempDir content;
    if (c.settings) {
      std::filesystem::create_directories(content / "resources");
      store_test::WriteFile(content / "resources" / "SDK Config File.json", c.settings);
    }
    engine::Paths::SetContentDir(content.path());
    engine::LogCapture log;
    Launch();
    // The settings are read during the first frame, so the content folder can be given up as soon
    // as `Launch` returns. It must be given up before `content` is deleted at the end of the case.
    engine::Paths::SetContentDir({});
    EXPECT_TRUE(log.Contains(c.error, engine::LogLevel::Error));
    EXPECT_EQ(Named("Bootstrap").size(), 3u);
    EXPECT_EQ(Named("SessionStart").size(), 1u);
    // Every switch counts as off.
    Frames(60 * 3);
    for (const auto& e : Delivered()) EXPECT_EQ(e.service, "event-analytics") << e.name;
    EXPECT_TRUE(answers.empty());
    EXPECT_FALSE(AdManager::IsInitialized());

    // Without this, the next case would also count this one's deliveries and find its component
    // still in place.
    NewProcess();
  }
}

TEST_F(BrixSDKManagerTest, SecondLaunchOnTheSameDayIsNotTheFirstDailySession) {
  std::vector<bool> firsts;
  for (int launch = 0; launch < 2; ++launch) {
    Launch();
    // Each launch adds one entry per session start, so comparing the whole vector also proves that
    // each launch started exactly one session.
    for (const auto& e : Named("SessionStart")) firsts.push_back(e.params.Find("first_daily_session")->AsBool());
    NewProcess();
  }
  EXPECT_EQ(firsts, (std::vector<bool>{true, false}));
}

TEST_F(BrixSDKManagerTest, SessionEndReportsTheGameContext) {
  struct Case {
    std::optional<int32_t> context;
    const char* text;
  };
  const Case cases[] = {{0, "main_menu"},      {1, "in_level"}, {2, "end_level_success"},
                        {3, "end_level_fail"}, {7, ""},         {std::nullopt, ""}};
  // Numbers outside 0 to 3 and a missing value both give an empty text, as 7 and `std::nullopt`
  // show.
  for (const Case& c : cases) EXPECT_EQ(BrixSDKManager::GameContextText(c.context), c.text);

  // The source is asked for the context when the session ends, so the value reported is the one
  // that holds at the quit.
  BrixSDKManager::gameContextSource = [] { return std::optional<int32_t>(0); };
  Launch();
  Rt().Quit();
  const auto ends = Named("SessionEnd");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(*ends[0].params.Find("game_context"), platform::EventValue("main_menu"));
}

TEST_F(BrixSDKManagerTest, TheFirstComponentSurvivesSceneChangesAndALaterCopyRemovesItself) {
  // The reference stays usable after the scene change only because the node is kept. If it were
  // destroyed with its scene, the checks below would read a dead object.
  BrixSDKManager& first = Launch();
  Rt().ChangeScene("next",
                   [](engine::Scene& scene) { scene.CreateNode("Services again").AddComponent<BrixSDKManager>(); });
  Frames(2);
  EXPECT_EQ(BrixSDKManager::instance, &first);
  EXPECT_NE(Scene().Find("Services"), nullptr);
  EXPECT_EQ(Scene().Find("Services again"), nullptr);
  EXPECT_EQ(Scene().FindComponents<BrixSDKManager>().size(), 1u);
  // The one that survived still closes the session, once.
  Rt().Quit();
  const auto ends = Named("SessionEnd");
  ASSERT_EQ(ends.size(), 1u);
  // Comparing the id shows that the end belongs to the session the first component opened, not to
  // one begun by the copy.
  EXPECT_EQ(*ends[0].params.Find("session_id"), platform::EventValue(first.sessionID));
}

TEST_F(BrixSDKManagerTest, DevelopmentSwitchPicksTheKeyAndNoKeyIsLogged) {
  engine::LogCapture log;
  engine::Node& node = Scene().CreateNode("Services");
  auto& manager = node.AddComponent<BrixSDKManager>();
  manager.amplitude_DEVID = "DEV-KEY-77";
  manager.amplitude_PRODUCTIONID = "PROD-KEY-88";
  manager.isDevelopmentAmplitude = true;
  Scene().Build();
  // `Init` is called directly here, without a `StartUp` component, and accepts a null callback.
  manager.Init(nullptr);
  Frames(60 * 3);
  Rt().Quit();
  EXPECT_TRUE(sdk::Outside().eventAnalytics->IsInitialized());
  const BrixConfig& config = *manager.config;
  // Both keys from the settings must be non-empty for this check to work, because searching for an
  // empty string succeeds at position 0 of any line.
  for (const auto& line : log.Lines()) {
    for (const std::string& secret :
         {std::string("DEV-KEY-77"), std::string("PROD-KEY-88"), config.AppLovinKey, config.AppsflyerDevKey}) {
      EXPECT_EQ(line.message.find(secret), std::string::npos) << line.message;
    }
  }
  const std::string events = store_test::ReadFile(dir_ / platform::AnalyticsOutbox::kEventsFileName);
  // Searching an empty file would find no key and prove nothing, so there must be events first.
  EXPECT_FALSE(events.empty());
  for (const std::string& secret : {config.AppLovinKey, config.AppsflyerDevKey, std::string("DEV-KEY-77")}) {
    EXPECT_EQ(events.find(secret), std::string::npos) << secret;
  }
}

TEST_F(BrixSDKManagerTest, StartUpStepsMeasureTheirDurationsFromTheStart) {
  // Step 1 is logged a quarter second into `Init`; the services (game analytics among them) take
  // one more second after step 2.
  const ClockMovesOnLogLines clock({{"logged \"Bootstrap\"", 0.25}, {"GA INIT Start!!!", 1.0}});
  Launch();
  std::vector<float> durations;
  for (const auto& e : Named("Bootstrap")) durations.push_back(e.params.Find("duration")->AsFloat());
  // Step 2 is the time up to itself (0.25 s), step 3 the time from step 2 on (1.5 s - 0.25 s).
  EXPECT_EQ(durations, (std::vector<float>{0.0f, 0.25f, 1.25f}));
}

TEST_F(BrixSDKManagerTest, DevelopmentSwitchPicksTheKeyThatStartsEventAnalytics) {
  SetConfigOverride(WriteFile("off.json", "{}"));
  engine::Node& node = Scene().CreateNode("Services");
  auto& manager = node.AddComponent<BrixSDKManager>();
  Scene().Build();
  struct Case {
    bool development;
    const char* devKey;
    const char* productionKey;
    bool startsWithEmptyKey;
  };
  // Exactly one key is empty in each case, so the warning reveals which one was used. With the
  // switch on and only the production key empty, for example, no warning may appear.
  const Case cases[] = {
      {true, "", "production-key", true},
      {true, "dev-key", "", false},
      {false, "dev-key", "", true},
      {false, "", "production-key", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.development << " " << c.devKey << " " << c.productionKey);
    manager.isDevelopmentAmplitude = c.development;
    manager.amplitude_DEVID = c.devKey;
    manager.amplitude_PRODUCTIONID = c.productionKey;
    // A new capture for each case keeps a warning from an earlier `Init` on the same component
    // from counting again.
    engine::LogCapture log;
    manager.Init(nullptr);
    EXPECT_EQ(log.Contains("Event analytics started with an empty key", engine::LogLevel::Warning),
              c.startsWithEmptyKey);
  }
}

TEST_F(BrixSDKManagerTest, AdSwitchStartsTheChosenAdapterWithItsUnitsInOrder) {
  SetConfigOverride(WriteFile("ironsource.json", R"({"Ad": true})"));
  Launch();
  Frames(60 * 3);
  EXPECT_NE(dynamic_cast<MediationIronsource*>(AdManager::GetMediation()), nullptr)
      << "the default mediation is the placeholder adapter";

  // The mediation is reached through a static call, so the second half starts from a new process
  // instead of calling `Init` again over the first adapter.
  NewProcess();
  SetConfigOverride(WriteFile("max.json", R"({"Ad": true, "whichMediation": "ApplovinMAX",
      "AppLovinKey": "sdk-key", "ANDROIDApplovinBannerUnitId": "banner-unit",
      "ANDROIDApplovinIntersititialUnitId": "interstitial-unit", "ANDROIDApplovinRewarded_UnitId": "rewarded-unit",
      "IronsourceiOSKey": "other-unit", "IronsourceAndroidKey": "other-unit"})"));
  Launch();
  Frames(60 * 3);
  // A different adapter gives null here, and the next lines dereference the pointer, so the test
  // must stop in that case.
  auto* max = dynamic_cast<MediationApplovinMAX*>(AdManager::GetMediation());
  ASSERT_NE(max, nullptr);
  platform::ads::IMediationNetwork& network = max->Network();
  EXPECT_TRUE(network.Banner("banner-unit").has_value());
  EXPECT_TRUE(network.IsInterstitialReady("interstitial-unit"));
  EXPECT_TRUE(network.IsRewardedReady("rewarded-unit"));
  // A banner under any of these names would mean that the units were passed in the wrong order or
  // that the other network's keys were used.
  for (const char* unit : {"interstitial-unit", "rewarded-unit", "other-unit"}) {
    EXPECT_FALSE(network.Banner(unit).has_value()) << unit;
  }
}

}  // namespace
}  // namespace sdk
