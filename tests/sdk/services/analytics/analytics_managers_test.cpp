// The analytics facades: each call becomes one event with its fixed name and parameters, in order
// and with their kinds; the ad context rides on the ad events; nothing goes before the start.

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "sdk/services/analytics/analytics_test_support.h"
#include "sdk/services/analytics/apps_flyer_ad_revenue_manager.h"
#include "sdk/services/analytics/facebook_manager.h"
#include "sdk/services/analytics/ga_manager.h"
#include "sdk/services/outside_services.h"

namespace sdk {
namespace {

using platform::EventParams;

// Adds nothing to the base fixture. Tests below lean on its fixed clock, which stands at 09:00 on
// the 23rd until a test advances it.
class AnalyticsManagersTest : public services_test::ServicesTest {};

TEST_F(AnalyticsManagersTest, EventAnalyticsSendsNothingBeforeInitSDK) {
  AmplitudeManager::SendBoostrapEvent(1, "get_sdk_config", 0);
  AmplitudeManager::SendResourceChangeEvent("coin", 50, 50, "level_success_ui");
  // Starting late does not bring earlier events back: they are dropped, not queued. Delivered asks
  // for an upload before reading, so a queued event would have shown up here.
  AmplitudeManager::InitSDK("key");
  Frames(1);
  EXPECT_TRUE(Delivered().empty());
}

TEST_F(AnalyticsManagersTest, EndOfSessionUploadsAtOnceThroughTheSharedInstance) {
  // Queued by the service itself; the facade has not been started, so it takes the shared instance.
  sdk::Outside().eventAnalytics->Init("key");
  sdk::Outside().eventAnalytics->LogEvent("queued", {});
  // The facade has no instance of its own yet at this point, so ending the session has to fetch
  // one before it can upload. The pointer comparison below confirms which one it took.
  AmplitudeManager::OnEndSession();
  EXPECT_EQ(AmplitudeManager::amplitude, sdk::Outside().eventAnalytics);
  // Passing false matters. By default the helper uploads the queue itself, which would deliver the
  // event and hide an OnEndSession that did nothing.
  const auto events = Delivered(false);
  ASSERT_EQ(events.size(), 1u) << "uploaded inside the call, without waiting for a frame or a batch";
  EXPECT_EQ(events[0].name, "queued");
}

TEST_F(AnalyticsManagersTest, EachOperationSendsItsEventWithTypedParamsInOrder) {
  AmplitudeManager::InitSDK("key");
  // The call is stored and not made while the table is built, which keeps each facade call beside
  // the event it must produce.
  struct Case {
    std::function<void()> send;
    const char* name;
    EventParams params;
  };
  // Number kinds count in the comparison: the step is a whole number and the duration a float.
  // Level events take a result in both directions, but the start leaves out the "win" it is given.
  // The level id is a fixed "-".
  const std::vector<Case> cases = {
      {[] { AmplitudeManager::SendBoostrapEvent(4, "pass_menu_completed", 1.5f); },
       "Bootstrap",
       {{"bootstrap_step_nb", 4}, {"bootstrap_step_name", "pass_menu_completed"}, {"duration", 1.5f}}},
      {[] { AmplitudeManager::SendResourceChangeEvent("coin", 150, 200, "level_success_ui"); },
       "ResourceChange",
       {{"resource_name", "coin"}, {"change_amount", 150}, {"balance", 200}, {"context", "level_success_ui"}}},
      {[] { AmplitudeManager::SendLevelEvent(true, 3, "normal", "gold", "win"); },
       "LevelStart",
       {{"level_id", "-"}, {"level_number", 3}, {"level_type", "normal"}, {"user_rank", "gold"}}},
      {[] { AmplitudeManager::SendLevelEvent(false, 3, "normal", "gold", "win"); },
       "LevelEnd",
       {{"level_id", "-"}, {"level_number", 3}, {"level_type", "normal"}, {"user_rank", "gold"}, {"result", "win"}}},
      {[] { AmplitudeManager::SendCrimeLevelEvent(false, 2, "t", "r", "lose"); },
       "CrimeLevelEnd",
       {{"level_id", "-"}, {"level_number", 2}, {"level_type", "t"}, {"user_rank", "r"}, {"result", "lose"}}},
      {[] { AmplitudeManager::SendAdSpecialEvent("Special", "count", 7); }, "Special", {{"count", 7}}},
      {[] {
         // The names are deliberately out of alphabetical order, so sorting the parameters on the
         // way would be noticed.
         AmplitudeManager::SendSessionEvent("Custom", {{"b", true}, {"a", "x"}});
       },
       "Custom",
       {{"b", true}, {"a", "x"}}},
  };
  // Everything is sent before anything is read, so the comparison by index also proves that events
  // keep their order across calls.
  for (const Case& c : cases) c.send();
  const auto events = DeliveredBy("event-analytics");
  // Stops the test on a count mismatch, since the loop below would otherwise index past the end of
  // the shorter list.
  ASSERT_EQ(events.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(events[i].name, cases[i].name);
    EXPECT_EQ(events[i].params, cases[i].params);
  }
}

TEST_F(AnalyticsManagersTest, AdEventsCarryTheLastAdContextFirst) {
  AmplitudeManager::InitSDK("key");
  // Without a context the event still goes out, with just its own parameters and no empty
  // placeholders for the missing three.
  AmplitudeManager::SendAdShowEvent("SimNet", "unit-0");  // no context yet
  AmplitudeManager::LogAdEvent("level_fail", "replay", "video");
  AmplitudeManager::SendAdShowEvent("SimNet", "unit-1");
  AmplitudeManager::SendAdFailedEvent("SimNet", -5);
  // Replaces the whole context, so nothing of level_fail remains in the two events that follow.
  AmplitudeManager::LogAdEvent("in_level", "-", "banner");
  // The first argument picks the event: true sends AdClick and false sends AdComplete. The
  // parameters are otherwise identical, so swapping the flag changes nothing but the name.
  AmplitudeManager::SendAdClickRCompleteEvent(true, "SimNet", 0.0005f, "banner-1");
  AmplitudeManager::SendAdClickRCompleteEvent(false, "SimNet", 0.0005f, "banner-1");

  const EventParams levelFail{{"context", "level_fail"}, {"reward", "replay"}, {"ad_type", "video"}};
  const EventParams inLevel{{"context", "in_level"}, {"reward", "-"}, {"ad_type", "banner"}};
  // Takes the context by value, so levelFail serves two expected rows without picking up the
  // parameters of the first. The own parameters are added after it, giving context, reward,
  // ad_type, provider and so on.
  auto with = [](EventParams context, const EventParams& own) {
    for (const auto& p : own) context.Set(p.name, p.value);
    return context;
  };
  // Two markers of different kinds: the impression id is the whole number -1, the duration the
  // float -1.0.
  const EventParams show{
      {"provider", "SimNet"}, {"ad_unit_id", "unit-1"}, {"ad_impression_id", -1}, {"duration", -1.0f}};
  const EventParams click{{"provider", "SimNet"},
                          {"revenue", 0.0005f},
                          {"ad_unit_id", "banner-1"},
                          {"ad_impression_id", -1},
                          {"duration", -1.0f}};
  const std::vector<std::pair<std::string, EventParams>> expected = {
      {"AdShow", {{"provider", "SimNet"}, {"ad_unit_id", "unit-0"}, {"ad_impression_id", -1}, {"duration", -1.0f}}},
      {"AdShow", with(levelFail, show)},
      {"AdFail", with(levelFail, {{"provider", "SimNet"}, {"duration", -1.0f}, {"reason", -5}})},
      {"AdClick", with(inLevel, click)},
      {"AdComplete", with(inLevel, click)},
  };
  const auto events = DeliveredBy("event-analytics");
  ASSERT_EQ(events.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(events[i].name, expected[i].first);
    EXPECT_EQ(events[i].params, expected[i].second);
  }
}

TEST_F(AnalyticsManagersTest, FirstSessionOfTheDayGoesByTheDayOfTheMonth) {
  struct Case {
    // A day of the month and not a date. The value -1 matches no day, so it counts as a first
    // session.
    int32_t stored;  // `PreviousDayIndex` before the call
    bool expected;
  };
  // Today is the 23rd; a last run on the 23rd of an earlier month counts as today.
  const Case cases[] = {{-1, true}, {22, true}, {23, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    DataModel::PreviousDayIndex().Value(c.stored);
    // The question also changes state: it stores today as the previous day. With 22 stored the
    // first call answers true and saves 23, so the second answers false. Code that needs the
    // answer twice has to keep it.
    EXPECT_EQ(AmplitudeManager::isFirstSessionOfDay(), c.expected);
    EXPECT_EQ(DataModel::PreviousDayIndex().Value(), 23);
    EXPECT_FALSE(AmplitudeManager::isFirstSessionOfDay()) << "a second call on the same day";
  }
}

TEST_F(AnalyticsManagersTest, AttributionAdEventsAndRevenue) {
  // The app id and key are needed before the events below. Attribution and revenue are both
  // started by this one call in the test.
  AppsFlyerManager::Init("ABCDEFGHIJKLMNOPQRSTUV", "com.example.app");
  AppsFlyerManager::SendAdEvent(AppsFlyerManager::AdsEvents::Interstitial_Show);
  AppsFlyerManager::SendAdEvent(AppsFlyerManager::AdsEvents::Rewarded_Completion);
  // The level is read from the data model and not passed in, so it has to be set before the call.
  // It ends up in the event name, level_completion_12, and again as the text "12".
  DataModel::CurrentLevel().Value(12);
  AppsFlyerManager::SendLevelEvent();
  AppsFlyerAdRevenueManager::LogRevenue("SimNet", 0.02f);
  Frames(1);

  // No upload is requested because these services do not go through the event analytics queue; one
  // frame is enough to deliver them.
  const auto events = Delivered(false);
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].service, "attribution");
  EXPECT_EQ(events[0].name, "ad_Interstitial_Show");
  // The parameter holds the bare token name, while the event name puts "ad_" in front of it.
  EXPECT_EQ(events[0].params, (EventParams{{"ad_type", "Interstitial_Show"}}));
  EXPECT_EQ(events[1].name, "ad_Rewarded_Completion");
  EXPECT_EQ(events[2].name, "level_completion_12");
  EXPECT_EQ(events[2].params, (EventParams{{"level", "12"}}));
  EXPECT_EQ(events[3].service, "ad-revenue");
  EXPECT_EQ(*events[3].params.Find("network"), platform::EventValue("SimNet"));
  EXPECT_EQ(*events[3].params.Find("mediation_network"), platform::EventValue("applovin_max"));
  EXPECT_EQ(*events[3].params.Find("revenue"), platform::EventValue(0.02f));
  EXPECT_EQ(*events[3].params.Find("currency"), platform::EventValue("USD"));
  // The quantity is sent as text, unlike the revenue, which stays a float.
  EXPECT_EQ(*events[3].params.Find("af_quantity"), platform::EventValue("1"));

  // Every token in value order, with its name, which is part of its event's name.
  using Token = AppsFlyerManager::AdsEvents;
  // The array index stands for the numeric value, so the order here is part of the check.
  // Inserting a token in the middle of the enum would shift the later ones and fail this loop.
  const std::pair<Token, const char*> tokens[] = {
      {Token::Rewarded_Request, "Rewarded_Request"},       {Token::Rewarded_Show, "Rewarded_Show"},
      {Token::Rewarded_Completion, "Rewarded_Completion"}, {Token::Interstitial_Request, "Interstitial_Request"},
      {Token::Interstitial_Show, "Interstitial_Show"},     {Token::Interstitial_Completion, "Interstitial_Completion"}};
  for (int32_t value = 0; value < 6; ++value) {
    const auto& [token, name] = tokens[value];
    EXPECT_EQ(static_cast<int32_t>(token), value) << name;
    EXPECT_EQ(AppsFlyerManager::AdsEventsName(token), name);
  }
}

TEST_F(AnalyticsManagersTest, QuitTimeLabelsCoverEveryDuration) {
  struct Case {
    float seconds;
    const char* label;
  };
  // Upper bounds are inclusive: 15 still gives 0_15, while 15.5 moves on to 15_30. Zero and
  // negative times share 0_0, and anything above 600 falls into the open last range. The ranges
  // widen with time, from 15 seconds up to 240.
  const Case cases[] = {{-3, "0_0"},     {0, "0_0"},       {0.5f, "0_15"},   {15, "0_15"},     {15.5f, "15_30"},
                        {30, "15_30"},   {30.5f, "30_45"}, {45, "30_45"},    {45.5f, "45_60"}, {75, "60_90"},
                        {120, "90_120"}, {200, "180_240"}, {360, "300_360"}, {600, "360_600"}, {601, "600_9999"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(AppsFlyerManager::QuitTimeLabel(c.seconds), c.label);
  }
  AppsFlyerManager::Init("ABCDEFGHIJKLMNOPQRSTUV", "app");
  // With the clock fixed, this is the whole time since the start: 75 seconds lie between 60 and
  // 90, which gives the label in the event name and its parameter.
  engine::Clock::Advance(75);
  AppsFlyerManager::OnQuitHook();
  Frames(1);
  const auto events = DeliveredBy("attribution");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].name, "quittime_60_90");
  EXPECT_EQ(events[0].params, (EventParams{{"time", "60_90"}}));
}

TEST_F(AnalyticsManagersTest, SocialEventsWaitForTheStartAndTheOverlayPausesTheGame) {
  FacebookManager::SendLevelEvent(1);  // dropped: not initialised
  FacebookManager::Init();
  // The start completes during a frame. Sending level 5 before it would lose that event just as
  // level 1 was lost.
  Frames(1);
  FacebookManager::SendLevelEvent(5);
  FacebookManager::SendAdEvent("video");
  FacebookManager::SendQuitTimeEvent(60, 90);
  Frames(1);
  const auto events = DeliveredBy("social");
  // The activation comes first, then the three sent events. Level 1 would have made it five.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].name, "activate_app");
  EXPECT_EQ(events[1].name, "level_completion");
  EXPECT_EQ(events[1].params, (EventParams{{"level", 5}}));
  EXPECT_EQ(events[2].params, (EventParams{{"ad_type", "video"}}));
  EXPECT_EQ(events[3].name, "game_quit_time");
  // The two bounds arrive as numbers and are joined into one text, in the same form as the
  // attribution labels.
  EXPECT_EQ(events[3].params, (EventParams{{"time", "60_90"}}));
  EXPECT_TRUE(sdk::Outside().social->AdvertiserTracking());

  // The overlay stops game time by setting the time scale to 0 and restores it to 1 when it goes.
  // A frame is run after each change before the scale is read.
  platform::SimulateSocialOverlay(true);
  Frames(1);
  EXPECT_EQ(Rt().GetTime().TimeScale(), 0.0f);
  platform::SimulateSocialOverlay(false);
  Frames(1);
  EXPECT_EQ(Rt().GetTime().TimeScale(), 1.0f);

  // A start once the SDK is up activates the app and switches tracking on again, at once.
  sdk::Outside().social->SetAdvertiserTracking(false);
  FacebookManager::Init();
  EXPECT_TRUE(sdk::Outside().social->AdvertiserTracking());
  Frames(1);
  const auto again = DeliveredBy("social");
  // Delivered events accumulate over the test: the four from before plus the new activation.
  ASSERT_EQ(again.size(), 5u);
  EXPECT_EQ(again.back().name, "activate_app");
}

TEST_F(AnalyticsManagersTest, FailedSocialStartIsLogged) {
  // Has to be in place before Init, which is where the service begins its start.
  platform::SetLocalAnalyticsBehaviour({.socialInitSucceeds = false});
  engine::LogCapture log;
  FacebookManager::Init();
  // The failure is reported by a later callback and not by Init itself, so a caller cannot tell
  // from Init returning that the start worked.
  EXPECT_FALSE(log.Contains("Failed to Initialize the Facebook SDK"));
  Frames(1);
  EXPECT_TRUE(log.Contains("Failed to Initialize the Facebook SDK"));
  // A failed start leaves the facade in the same state as no start: events are dropped and no
  // activation is sent.
  FacebookManager::SendLevelEvent(5);
  Frames(1);
  EXPECT_TRUE(DeliveredBy("social").empty());
}

TEST_F(AnalyticsManagersTest, GameAnalyticsStartLogsAndSwallowsAFailure) {
  {
    // Lives in its own block, so this capture has ended before the failing run begins with a new
    // one.
    engine::LogCapture log;
    GAManager::Init();
    EXPECT_TRUE(log.Contains("GA INIT Start!!!"));
    EXPECT_TRUE(log.Contains("GA INIT End!!!"));
    EXPECT_TRUE(sdk::Outside().gameAnalytics->IsInitialized());
  }
  // Returns the service to its unstarted state, so that the second Init really attempts a start
  // and meets the configured exception.
  platform::ResetAnalyticsServices();
  platform::SetLocalAnalyticsBehaviour({.gameAnalyticsInitThrows = true});
  engine::LogCapture log;
  EXPECT_NO_THROW(GAManager::Init());
  EXPECT_TRUE(log.Contains("GA INIT Start!!!"));
  EXPECT_FALSE(log.Contains("GA INIT End!!!"));
  // The single line is the start message. The exception skips the end message, so its absence from
  // the log is the one sign of a failed start.
  EXPECT_EQ(log.Lines().size(), 1u) << "the failure is swallowed without a message";
}

}  // namespace
}  // namespace sdk
