/*
 * Drives the AppLovin MAX mediation adapter over a simulated ad network and checks what comes out:
 * load requests, callback answers, analytics, attribution and revenue events. A test usually
 * starts the adapter with a profile that fixes fill, clicks, rewards and failures, sets an ad
 * context, shows an ad and then runs simulated time until it closes. Start remembers how many
 * events were already delivered, and the Since helpers look past that mark, so start-up traffic
 * stays out of the expectations. Time has to be run between steps, because loads, closes and their
 * answers arrive as it passes. A last test covers the ironSource adapter, which answers nothing.
 */
#include "sdk/services/ads/mediation_applovin_max.h"

#include <any>
#include <fstream>
#include <sstream>

#include "ads_test_support.h"
#include "engine/core/log.h"
#include "sdk/services/ads/mediation_ironsource.h"

namespace {

using ads_test::AdsTest;
using platform::DeliveredEvent;
using platform::ads::AdProfile;
using platform::ads::SimulatedMediationNetwork;
using sdk::AmplitudeManager;
using sdk::DataModel;
using sdk::MediationApplovinMAX;
using sdk::RewardedResponse;
using Strings = std::vector<std::string>;

class MaxAdapterTest : public AdsTest {
 protected:
  // The base has to be set up before StartAnalytics. Analytics start before an adapter exists, so
  // events from its very first load requests can be delivered and checked.
  void SetUp() override {
    AdsTest::SetUp();
    StartAnalytics();
  }
  void TearDown() override {
    // The adapter holds callbacks that write into the result vectors. Those are declared after
    // adapter_ and would be destroyed before it, so it is ended here, while they and the base
    // environment still exist.
    adapter_.reset();
    AdsTest::TearDown();
  }

  /// The adapter over its own network with `profile`, run until the SDK started and the first loads ended.
  void Start(const AdProfile& profile, const std::string& bannerUnit = ads_test::kBannerUnit) {
    // A test may call this repeatedly. The new adapter is fully constructed before the assignment
    // destroys the old one, so both exist for a moment. The result vectors are not cleared here,
    // so a looping test that compares them has to clear them itself.
    adapter_ = std::make_unique<MediationApplovinMAX>(
        std::make_unique<SimulatedMediationNetwork>(profile), ads_test::kSdkKey, bannerUnit, ads_test::kInterUnit,
        ads_test::kRewardedUnit, [this](int32_t r) { interResults_.push_back(r); },
        [this](int32_t r) { rewardedResults_.push_back(r); });
    Run(profile.initSeconds + profile.loadSeconds + 0.1);
    // The mark counts events of all services together, so it is an index into the unfiltered list
    // and has to be taken after the run above. Otherwise the first two request events would show
    // up in later expectations.
    skip_ = Delivered().size();
  }
  // Needs a constructed adapter. The cast throws std::bad_cast for another kind of network, and
  // the reference dies with the adapter, so it must be fetched again after another Start.
  SimulatedMediationNetwork& Net() { return dynamic_cast<SimulatedMediationNetwork&>(adapter_->Network()); }

  /// Events delivered since `Start`, of one service.
  std::vector<DeliveredEvent> Since(const std::string& service) {
    // Skips by position first and filters by service second. Filtering first would make skip_ drop
    // too many events, since it also counts those of other services. The delivered events are read
    // anew on each call.
    std::vector<DeliveredEvent> out;
    const auto events = Delivered();
    for (size_t i = skip_; i < events.size(); ++i) {
      if (events[i].service == service) out.push_back(events[i]);
    }
    return out;
  }
  Strings NamesSince(const std::string& service) {
    Strings names;
    for (const auto& e : Since(service)) names.push_back(e.name);
    return names;
  }
  // Names without values, for events whose parameter order matters but whose values are checked
  // one by one.
  static Strings ParamNames(const DeliveredEvent& e) {
    Strings names;
    for (const auto& p : e.params) names.push_back(p.name);
    return names;
  }

  std::unique_ptr<MediationApplovinMAX> adapter_;
  std::vector<int32_t> interResults_;
  std::vector<int32_t> rewardedResults_;
  size_t skip_ = 0;
};

// The order shared by AdClick and AdComplete. AdShow uses the same sequence without revenue, so
// the two shapes are not interchangeable.
const Strings kAdClickParams = {"context", "reward", "ad_type", "provider", "revenue", "ad_unit_id",
                                "ad_impression_id", "duration"};

TEST_F(MaxAdapterTest, SubscribesEveryHandlerOnceTheSdkIsInitialisedAndLoadsWhatAdsActiveAllows) {
  // Built by hand instead of through Start, because Start would already have run past
  // initialisation and the empty handler lists could not be observed. It also shows that null
  // load-result callbacks are accepted.
  adapter_ = std::make_unique<MediationApplovinMAX>(std::make_unique<SimulatedMediationNetwork>(ads_test::Profile()),
                                                    ads_test::kSdkKey, ads_test::kBannerUnit, ads_test::kInterUnit,
                                                    ads_test::kRewardedUnit, nullptr, nullptr);
  // The reference is kept across the run, so the same handler lists are read before and after
  // initialisation. Exact counts also catch a double subscription, which would report an ad twice.
  auto& e = Net().Events();
  EXPECT_EQ(e.interstitial.loaded.HandlerCount(), 0u) << "nothing before the SDK is initialised";
  EXPECT_EQ(Net().Stats().rewarded.loadRequests, 0);
  Run(0.6);
  EXPECT_EQ(e.interstitial.loaded.HandlerCount(), 1u);
  EXPECT_EQ(e.interstitial.displayed.HandlerCount(), 1u);
  EXPECT_EQ(e.interstitial.clicked.HandlerCount(), 1u);
  EXPECT_EQ(e.interstitial.hidden.HandlerCount(), 1u);
  EXPECT_EQ(e.interstitial.displayFailed.HandlerCount(), 1u);
  EXPECT_EQ(e.interstitial.loadFailed.HandlerCount(), 1u);
  EXPECT_EQ(e.interstitial.revenuePaid.HandlerCount(), 1u);
  EXPECT_EQ(e.banner.revenuePaid.HandlerCount(), 2u) << "the revenue record and the banner completion";
  EXPECT_EQ(e.banner.clicked.HandlerCount(), 1u);
  EXPECT_EQ(e.rewarded.revenuePaid.HandlerCount(), 1u);
  EXPECT_EQ(e.rewarded.loaded.HandlerCount(), 1u);
  EXPECT_EQ(e.rewarded.loadFailed.HandlerCount(), 1u);
  EXPECT_EQ(e.rewarded.displayed.HandlerCount(), 1u);
  EXPECT_EQ(e.rewarded.hidden.HandlerCount(), 1u);
  EXPECT_EQ(e.rewarded.displayFailed.HandlerCount(), 1u);
  EXPECT_EQ(e.rewarded.rewardReceived.HandlerCount(), 1u);
  EXPECT_EQ(e.rewarded.clicked.HandlerCount(), 0u) << "rewarded clicks are not reported";

  // The banner exists but stays hidden until ShowBanner, with a fully transparent background.
  const auto banner = Net().Banner(ads_test::kBannerUnit);
  ASSERT_TRUE(banner.has_value());
  EXPECT_EQ(banner->position, platform::ads::BannerPosition::BottomCenter);
  EXPECT_EQ(banner->background, (platform::ads::Color{0, 0, 0, 0}));
  EXPECT_FALSE(banner->visible);
  EXPECT_EQ(Net().Stats().interstitial.loadRequests, 1);
  EXPECT_EQ(Net().Stats().rewarded.loadRequests, 1);
  // skip_ is still 0 here, so this covers attribution from the beginning. The banner adds no
  // request event of its own.
  EXPECT_EQ(NamesSince("attribution"), (Strings{"ad_Interstitial_Request", "ad_Rewarded_Request"}));
}

TEST_F(MaxAdapterTest, AdsOffAtStartLoadsOnlyTheRewardedAd) {
  // Has to be set before Start, because the first loads are chosen while Start runs. Rewarded ads
  // are exempt from the switch, so the player can still earn rewards with other ads off.
  DataModel::IsAdActive().Value(false);
  Start(ads_test::Profile());
  EXPECT_FALSE(Net().Banner(ads_test::kBannerUnit).has_value());
  EXPECT_EQ(Net().Stats().interstitial.loadRequests, 0);
  EXPECT_TRUE(adapter_->IsRewardedReady());
  adapter_->ShowBanner();
  Run(1);
  EXPECT_FALSE(Net().Banner(ads_test::kBannerUnit).has_value()) << "no banner was created to show";
}

TEST_F(MaxAdapterTest, LoadResultsReachTheLoadResultCallbacks) {
  // Both outcomes go through the same path: fill 1.0 loads and reports 0, fill 0.0 fails and
  // reports 1. The vectors are cleared per round, since a leftover 0 would turn the second result
  // into {0, 1}.
  for (double fill : {1.0, 0.0}) {
    interResults_.clear();
    rewardedResults_.clear();
    AdProfile p = ads_test::Profile();
    p.fill = fill;
    Start(p);
    const int32_t expected = fill > 0 ? 0 : 1;
    EXPECT_EQ(interResults_, std::vector<int32_t>{expected}) << "fill " << fill;
    EXPECT_EQ(rewardedResults_, std::vector<int32_t>{expected}) << "fill " << fill;
    // Readiness is queried after the results are compared, because asking for a missing
    // interstitial itself starts another load.
    EXPECT_EQ(adapter_->IsIntersititialReady(), fill > 0);
    EXPECT_EQ(adapter_->IsRewardedReady(), fill > 0);
  }
}

TEST_F(MaxAdapterTest, AReadinessQueryForAMissingInterstitialStartsALoadButARewardedQueryDoesNot) {
  AdProfile p = ads_test::Profile();
  p.fill = 0;
  Start(p);
  // The query has a side effect: the request count goes from 1, made at the start, to 2. Polling
  // the rewarded ad leaves its count at 1, so a caller that wants a rewarded ad after a failed
  // load cannot rely on the query.
  EXPECT_FALSE(adapter_->IsIntersititialReady());
  EXPECT_EQ(Net().Stats().interstitial.loadRequests, 2);
  EXPECT_FALSE(adapter_->IsRewardedReady());
  EXPECT_EQ(Net().Stats().rewarded.loadRequests, 1);
}

TEST_F(MaxAdapterTest, AFullInterstitialReportsShowClickCompletionAndRevenueThenRunsTheContinuation) {
  AdProfile p = ads_test::Profile();
  p.click = true;
  Start(p);
  // Sets the context that the following ad events carry. The adapter does not receive it as an
  // argument, so it has to be set before the show.
  AmplitudeManager::LogAdEvent("success_multiply", "coin", "interstitial");
  int runs = 0;
  engine::DateTime closedAt;
  adapter_->ShowIntersititial([&] {
    ++runs;
    closedAt = engine::Clock::Now();
  });
  // After 1.0 s the ad is still open and the continuation must wait; by 2.1 s in total it has
  // closed.
  Run(1.0);
  EXPECT_EQ(runs, 0);
  Run(1.1);
  EXPECT_EQ(runs, 1);
  // The continuation captured the clock as it ran, so equality shows that the time of the last
  // interstitial is the close and not the show, which came about two seconds earlier.
  EXPECT_EQ(adapter_->LastIntersititial(), closedAt) << "moved at the close";
  EXPECT_EQ(sdk::AdManager::LastInterstitial(), adapter_->LastIntersititial());

  const auto analytics = Since("event-analytics");
  ASSERT_EQ(analytics.size(), 3u);
  EXPECT_EQ(analytics[0].name, "AdShow");
  EXPECT_EQ(ads_test::Params(analytics[0]),
            (Strings{"context=success_multiply", "reward=coin", "ad_type=interstitial", "provider=SimNet",
                     "ad_unit_id=inter-unit", "ad_impression_id=-1", "duration=-1"}));
  EXPECT_EQ(analytics[1].name, "AdClick");
  EXPECT_EQ(analytics[2].name, "AdComplete");
  // The click and the completion share one shape and both carry the revenue. Comparing floats
  // exactly works because the value is passed through without arithmetic.
  for (size_t i : {1u, 2u}) {
    EXPECT_EQ(ParamNames(analytics[i]), kAdClickParams);
    EXPECT_EQ(analytics[i].params.Find("revenue")->AsFloat(), 0.01f);
    EXPECT_EQ(analytics[i].params.Find("ad_unit_id")->AsText(), "inter-unit");
  }
  // The trailing request belongs to the next interstitial, which the close starts loading. The
  // click has no attribution event.
  EXPECT_EQ(NamesSince("attribution"),
            (Strings{"ad_Interstitial_Show", "ad_Interstitial_Completion", "ad_Interstitial_Request"}));
  const auto revenue = Since("ad-revenue");
  ASSERT_EQ(revenue.size(), 1u);
  EXPECT_EQ(revenue[0].params.Find("network")->AsText(), "SimNet");
  EXPECT_EQ(revenue[0].params.Find("revenue")->AsFloat(), 0.01f);
  EXPECT_EQ(revenue[0].params.Find("currency")->AsText(), "USD");

  ASSERT_NE(adapter_->revenueData, nullptr);
  EXPECT_EQ(adapter_->revenueData->country, "US");
  EXPECT_EQ(adapter_->revenueData->network_name, "SimNet");
  EXPECT_EQ(adapter_->revenueData->adunit_id, "inter-unit");
  EXPECT_EQ(adapter_->revenueData->adunit_format, "interstitial");
  EXPECT_FALSE(adapter_->revenueData->creative_id.empty());
  EXPECT_EQ(adapter_->revenueData->revenue, 0.01f);

  // Leaves time for that next load to finish, and shows that the continuation is not run a second
  // time.
  Run(1.1);
  EXPECT_TRUE(adapter_->IsIntersititialReady()) << "the next one was loaded after the close";
  EXPECT_EQ(runs, 1);
}

TEST_F(MaxAdapterTest, TheInterstitialFormWithDataAnswersWithItsDataAndNeverCompleted) {
  Start(ads_test::Profile());
  std::vector<std::string> seen;
  adapter_->ShowIntersititial(
      [&](const sdk::IntersititalResponse& r) {
        // The data travels as std::any, so the cast needs the exact stored type. That is why the
        // argument is an explicit std::string: a bare literal would be stored as const char* and
        // the cast would throw. Even an ad shown to its end answers with the completed flag false.
        seen.push_back(std::any_cast<std::string>(r.data) + (r.isIntersititalCompleted ? ":done" : ":not"));
      },
      std::string("level-7"));
  Run(2.1);
  EXPECT_EQ(seen, Strings{"level-7:not"});
}

TEST_F(MaxAdapterTest, AContinuationThatAsksForTheNextInterstitialKeepsThatOnesCallback) {
  Start(ads_test::Profile());
  Strings answers;
  // The inner show registers its callback while the outer one is still being run. If the adapter
  // cleared its pending callback after calling it rather than before, the second would be wiped
  // and answers would stop at "first".
  adapter_->ShowIntersititial([&] {
    answers.push_back("first");
    // Nothing is loaded yet, so this show fails to display, which answers its callback.
    adapter_->ShowIntersititial([&] { answers.push_back("second"); });
  });
  Run(2.1);
  EXPECT_EQ(answers, (Strings{"first", "second"}));
  // More time passes, including room for a load, to catch a late second call of either callback.
  Run(3);
  EXPECT_EQ(answers.size(), 2u);
}

TEST_F(MaxAdapterTest, AnEarnedRewardIsReportedBeforeTheCloseAnswersTrue) {
  AdProfile p = ads_test::Profile();
  p.click = true;  // rewarded clicks go unreported
  Start(p);
  AmplitudeManager::LogAdEvent("level_fail", "replay", "video");
  std::vector<RewardedResponse> answers;
  // The 4 is handed back unchanged as the data of the answer; the overload without it answers -1.
  adapter_->ShowRewarded(4, [&](const RewardedResponse& r) { answers.push_back(r); });
  Run(2.1);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].isRewardedCompleted);
  EXPECT_EQ(answers[0].data, 4);
  EXPECT_TRUE(adapter_->justWatchedVideoAds());
  // The callback received its own copy of the outcome, while the stored response is already back
  // to not completed, so a result must be taken from the callback and not read from the adapter
  // afterwards.
  EXPECT_FALSE(adapter_->response().isRewardedCompleted) << "reset after the answer";

  EXPECT_EQ(NamesSince("event-analytics"), (Strings{"AdShow", "AdComplete"}));
  EXPECT_EQ(ads_test::Params(Since("event-analytics")[0]),
            (Strings{"context=level_fail", "reward=replay", "ad_type=video", "provider=SimNet",
                     "ad_unit_id=rewarded-unit", "ad_impression_id=-1", "duration=-1"}));
  const auto complete = Since("event-analytics")[1];
  EXPECT_EQ(complete.params.Find("context")->AsText(), "level_fail");
  EXPECT_EQ(complete.params.Find("revenue")->AsFloat(), 0.02f);
  EXPECT_EQ(complete.params.Find("ad_unit_id")->AsText(), "rewarded-unit");
  EXPECT_EQ(NamesSince("attribution"), (Strings{"ad_Rewarded_Show", "ad_Rewarded_Completion", "ad_Rewarded_Request"}));
  ASSERT_EQ(Since("ad-revenue").size(), 1u);
  EXPECT_EQ(Since("ad-revenue")[0].params.Find("revenue")->AsFloat(), 0.02f);
  ASSERT_NE(adapter_->revenueData, nullptr);
  EXPECT_EQ(adapter_->revenueData->adunit_format, "video");
}

TEST_F(MaxAdapterTest, ARewardedAdClosedBeforeTheRewardAnswersFalseAndLeavesTheFlag) {
  AdProfile p = ads_test::Profile();
  p.earnReward = false;
  Start(p);
  // Runs with the flag down and then up, because leaving it alone has to hold both ways: an
  // unearned close neither raises it nor clears it.
  for (bool flag : {false, true}) {
    adapter_->justWatchedVideoAds(flag);
    std::vector<RewardedResponse> answers;
    adapter_->ShowRewarded([&](const RewardedResponse& r) { answers.push_back(r); });
    Run(2.1);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_FALSE(answers[0].isRewardedCompleted);
    EXPECT_EQ(answers[0].data, -1);
    EXPECT_EQ(adapter_->justWatchedVideoAds(), flag);
    // Gives the next rewarded ad time to load. Without it the second round would have nothing to
    // show and would fail to display.
    Run(1.1);
  }
  // One AdShow per round and no AdComplete, since completion and revenue depend on the earned
  // reward.
  EXPECT_EQ(NamesSince("event-analytics"), (Strings{"AdShow", "AdShow"}));
  EXPECT_TRUE(Since("ad-revenue").empty());
}

TEST_F(MaxAdapterTest, DisplayFailuresReportTheNetworkAndItsCodeLoadTheNextAndAnswerThePendingCallback) {
  AdProfile p = ads_test::Profile();
  p.displayFailure = 1;
  p.displayFailureCode = 33;
  Start(p);
  AmplitudeManager::LogAdEvent("level_fail", "replay", "interstitial");
  std::vector<std::string> answers;
  adapter_->ShowIntersititial([&](const sdk::IntersititalResponse& r) {
    // Works because the argument is an int32_t. The tag in front tells the two pending callbacks
    // apart, which are held separately even though both shows are started before time runs.
    answers.push_back("inter:" + std::to_string(std::any_cast<int32_t>(r.data)));
  }, int32_t{5});
  adapter_->ShowRewarded(8, [&](const RewardedResponse& r) {
    answers.push_back("rewarded:" + std::to_string(r.data) + (r.isRewardedCompleted ? ":done" : ":not"));
  });
  Run(0.1);
  EXPECT_EQ(answers, (Strings{"inter:5", "rewarded:8:not"}));
  Run(5);
  EXPECT_EQ(answers.size(), 2u) << "each answered once";

  const auto fails = Since("event-analytics");
  ASSERT_EQ(fails.size(), 2u);
  for (const auto& f : fails) {
    EXPECT_EQ(f.name, "AdFail");
    // The context comes from the last LogAdEvent call, so the failed rewarded ad also reports
    // ad_type=interstitial. The reason is the network's own code, 33, and a failure names no ad
    // unit.
    EXPECT_EQ(ads_test::Params(f), (Strings{"context=level_fail", "reward=replay", "ad_type=interstitial",
                                            "provider=SimNet", "duration=-1", "reason=33"}));
  }
  // Two requests and no show. They come from the loads that followed the failures, which is also
  // why the counts below are 2: one at the start and one after the failure.
  EXPECT_EQ(NamesSince("attribution"), (Strings{"ad_Interstitial_Request", "ad_Rewarded_Request"}));
  EXPECT_EQ(Net().Stats().interstitial.loadRequests, 2);
  EXPECT_EQ(Net().Stats().rewarded.loadRequests, 2);
}

TEST_F(MaxAdapterTest, APaidBannerImpressionRecordsRevenueAndReportsItInTheBannerContext) {
  AdProfile p = ads_test::Profile();
  p.click = true;
  Start(p);
  // A deliberately different context. The banner has to replace it with its own, otherwise its
  // events would claim success_multiply and video.
  AmplitudeManager::LogAdEvent("success_multiply", "coin", "video");
  adapter_->ShowBanner();
  Run(0.1);
  ASSERT_NE(adapter_->revenueData, nullptr);
  EXPECT_EQ(adapter_->revenueData->adunit_format, "banner");
  EXPECT_EQ(adapter_->revenueData->adunit_id, "banner-unit");
  EXPECT_EQ(adapter_->revenueData->revenue, 0.0005f);

  const auto analytics = Since("event-analytics");
  // For a banner the paid impression comes first and the click second, the reverse of the
  // interstitial order.
  ASSERT_EQ(analytics.size(), 2u);
  EXPECT_EQ(analytics[0].name, "AdComplete");
  EXPECT_EQ(analytics[1].name, "AdClick");
  for (const auto& e : analytics) {
    EXPECT_EQ(ParamNames(e), kAdClickParams);
    EXPECT_EQ(e.params.Find("context")->AsText(), "in_level");
    EXPECT_EQ(e.params.Find("reward")->AsText(), "-");
    EXPECT_EQ(e.params.Find("ad_type")->AsText(), "banner");
    EXPECT_EQ(e.params.Find("ad_unit_id")->AsText(), "banner-unit");
  }
  ASSERT_EQ(Since("ad-revenue").size(), 1u);
  EXPECT_EQ(Since("ad-revenue")[0].params.Find("revenue")->AsFloat(), 0.0005f);

  // Hiding keeps the banner and turns visibility off, so it can still be looked up; destroying
  // removes it.
  adapter_->HideBanner();
  EXPECT_FALSE(Net().Banner(ads_test::kBannerUnit)->visible);
  adapter_->DestroyBanner();
  EXPECT_FALSE(Net().Banner(ads_test::kBannerUnit).has_value());
}

TEST_F(MaxAdapterTest, ABlankBannerUnitTurnsEveryBannerOperationOff) {
  // Whitespace counts as blank, not just the empty string. The explicit load and show must then
  // request nothing, and hide and destroy must cope with a banner that does not exist.
  for (const std::string unit : {"", "   ", "\t"}) {
    Start(ads_test::Profile(), unit);
    adapter_->LoadBanner();
    adapter_->ShowBanner();
    Run(1.1);
    EXPECT_FALSE(Net().Banner(unit).has_value()) << "unit \"" << unit << "\"";
    EXPECT_EQ(Net().Stats().banner.loadRequests, 0);
    adapter_->HideBanner();
    adapter_->DestroyBanner();
  }
}

TEST_F(MaxAdapterTest, TheSdkKeyReachesNeitherTheLogNorAnyEvent) {
  // Capturing begins before the adapter is constructed, so messages written while it takes the key
  // are covered too.
  engine::LogCapture log;
  AdProfile p = ads_test::Profile();
  p.click = true;
  Start(p);
  adapter_->ShowBanner();
  adapter_->ShowIntersititial([] {});
  Run(3.5);
  adapter_->ShowRewarded([](const RewardedResponse&) {});
  Run(2.5);
  // Guards against an empty pass: without delivered events, the search for the key below would
  // succeed trivially.
  EXPECT_GT(Delivered().size(), 5u);
  // Searches the raw text rather than parsed events, so the key would be found in a name or a
  // value alike.
  std::ifstream in(dir_ / platform::AnalyticsOutbox::kEventsFileName);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().find(ads_test::kSdkKey), std::string::npos);
  EXPECT_FALSE(log.Contains(ads_test::kSdkKey));
}

TEST(IronsourceAdapter, NeverHasAnAdAndKeepsOnlyItsFlag) {
  int loadResults = 0;
  // A load result of either kind would raise the same counter, so zero at the end rules out both
  // success and failure reports.
  sdk::MediationIronsource adapter("ios", "android", [&](int32_t) { ++loadResults; }, [&](int32_t) { ++loadResults; });
  int answers = 0;
  adapter.LoadIntersititial();
  adapter.LoadRewarded();
  // The show calls drop their callbacks instead of answering them. Game code that waits for the
  // answer before continuing would wait for good on this adapter.
  adapter.ShowIntersititial([&] { ++answers; });
  adapter.ShowRewarded([&](const RewardedResponse&) { ++answers; });
  adapter.OnIntersititialClose();
  adapter.OnRewardedClose();
  EXPECT_FALSE(adapter.IsIntersititialReady());
  EXPECT_FALSE(adapter.IsRewardedReady());
  EXPECT_EQ(answers, 0);
  EXPECT_EQ(loadResults, 0);
  EXPECT_FALSE(adapter.justWatchedVideoAds());
  adapter.justWatchedVideoAds(true);
  EXPECT_TRUE(adapter.justWatchedVideoAds());
}

}  // namespace
