/*
 * Drives the static AdManager through whole ad sessions on a simulated network and checks when ads
 * show, who gets answered and what is requested or reported. A typical test writes its DataModel
 * settings, calls InitMax, which also runs frames until the first loads have ended, then makes
 * requests and lets Run carry the ads to their close. Results are read from three places: the
 * callbacks, the network's Stats and the delivered analytics events. Max and Net work only after
 * InitMax, because they reach through the mediation it installs.
 */
#include "sdk/services/ads/ad_manager.h"

#include "ads_test_support.h"
#include "sdk/services/ads/mediation_ironsource.h"

namespace {

using ads_test::AdsTest;
using sdk::AdManager;
using sdk::DataModel;
using sdk::RewardedResponse;

/// Counts the runs of an interstitial continuation.
struct Continuation {
  int runs = 0;
  // The lambda keeps this object's address, so the object must stay in place and outlive any ad
  // that may still call it.
  AdManager::IntersititialCallback Get() {
    return [this] { ++runs; };
  }
};

/// Keeps the answers of rewarded requests.
struct RewardedAnswers {
  std::vector<RewardedResponse> answers;
  // Each answer is copied into the vector, so it can be examined after the callback has returned.
  // As above, the object must outlive the request.
  AdManager::RewardedCallback Get() {
    return [this](const RewardedResponse& r) { answers.push_back(r); };
  }
};

class AdManagerTest : public AdsTest {
 protected:
  /// One interstitial opportunity: true when an interstitial was shown (and closed again).
  bool Opportunity() {
    // A refused request runs its callback inside the call, so a count of 1 straight away means
    // nothing was shown. A shown ad leaves the count at 0 until it closes. Refusals therefore take
    // no clock time, while a show takes 3.2 s: 2.1 s to get past the close and 1.1 s for the next
    // load.
    Continuation c;
    AdManager::ShowIntersititial(c.Get());
    if (c.runs == 1) return false;
    EXPECT_EQ(c.runs, 0);
    Run(ads_test::Profile().closeAfterSeconds + 0.1);
    EXPECT_EQ(c.runs, 1) << "the continuation runs when the interstitial closes";
    Run(ads_test::Profile().loadSeconds + 0.1);  // the next one loads
    return true;
  }
  int Shows() { return Net().Stats().interstitial.shows; }
};

TEST_F(AdManagerTest, BeforeInitNothingShowsAndEveryRequestIsAnsweredAtOnce) {
  Continuation c;
  AdManager::ShowIntersititial(c.Get());
  EXPECT_EQ(c.runs, 1);
  AdManager::ShowIntersititial(nullptr);  // an empty continuation is allowed

  RewardedAnswers r;
  AdManager::ShowRewarded(r.Get(), 5);
  ASSERT_EQ(r.answers.size(), 1u);
  EXPECT_FALSE(r.answers[0].isRewardedCompleted);
  // The 5 passed in is not handed back: a request that cannot start an ad is answered with -1.
  EXPECT_EQ(r.answers[0].data, -1);

  AdManager::ShowBanner();
  AdManager::HideBanner();
  Continuation forced;
  AdManager::ForceShowIntersititial(forced.Get());
  EXPECT_EQ(forced.runs, 0) << "the forced form returns without its callback before Init";
  EXPECT_FALSE(AdManager::IsInitialized());
  EXPECT_EQ(AdManager::GetMediation(), nullptr);
}

TEST_F(AdManagerTest, DefaultTimeRuleWaitsSixtySecondsFromStartThenFromEachClose) {
  InitMax();  // the defaults: from level 0 on, 60 s apart
  EXPECT_FALSE(Opportunity()) << "no interstitial in the first 60 s of a run";
  // InitMax has used 1.6 s, so this stops at 59.5 s, just short of the limit. The 1 s run below
  // then crosses it.
  Run(60 - 1.6 - 0.5);
  EXPECT_FALSE(Opportunity());
  Run(1.0);
  EXPECT_TRUE(Opportunity());
  EXPECT_EQ(Shows(), 1);
  // The close moved `LastInterstitial`: 60 s count from there.
  EXPECT_EQ(AdManager::LastInterstitial(), Max().LastIntersititial());
  EXPECT_FALSE(Opportunity());
  // The last close came about 1.2 s before Opportunity returned, so this wait ends roughly 59.6 s
  // after it, again just under the limit.
  Run(60 - 1.1 - 0.5);
  EXPECT_FALSE(Opportunity());
  Run(1.0);
  EXPECT_TRUE(Opportunity());
  EXPECT_EQ(Shows(), 2);
}

TEST_F(AdManagerTest, LevelMustBeStrictlyPastAdsStartsFrom) {
  struct Case {
    int level, startsFrom;
    bool shows;
  };
  for (const Case c : {Case{4, 4, false}, Case{5, 4, true}, Case{0, -1, true}, Case{3, 10, false}}) {
    // A restart clears the manager's running state but keeps the data folder, so each case writes
    // the level settings it depends on itself.
    Restart();
    DataModel::CurrentLevel().Value(c.level);
    DataModel::AdsStartsFrom().Value(c.startsFrom);
    DataModel::AdsLevelStep().Value(1);  // the step rule: time plays no part
    InitMax();
    EXPECT_EQ(Opportunity(), c.shows) << "level " << c.level << ", starts from " << c.startsFrom;
    EXPECT_EQ(AdManager::AdsLevelStepSayac(), 0) << "a shown one restarts the count; a refused one never counts";
  }
}

TEST_F(AdManagerTest, PacingTestsRunInOrderAndOnlyThosePastTheLevelTestCountTheOpportunity) {
  // Every case runs within the first 60 s, so the time rule refuses whatever reaches it.
  struct Case {
    const char* what;
    bool adsActive;
    bool rewardEarned;
    int level, startsFrom, step;
    bool shows;
    int counter;
  };
  // The expected counter tells how far an opportunity got. It stays 0 when the reward, the ads
  // switch or the level stops it, and becomes 1 when a pacing rule refuses it. A show puts it back
  // to 0. With a step of 3 the first opportunity counts to 1 and is refused; with 1, 0 or -2 that
  // same count is enough to show.
  const Case cases[] = {
      {"an earned reward is consumed before the level test", true, true, 0, 5, 1, false, 0},
      {"ads off stop before the level test", false, false, 0, 5, 1, false, 0},
      {"ads off consume an earned reward too", false, true, 3, -1, 1, false, 0},
      {"a level not past the start is not counted", true, false, 5, 5, 1, false, 0},
      {"the time rule refuses after counting", true, false, 1, 0, -1, false, 1},
      {"the step rule refuses below its step after counting", true, false, 1, 0, 3, false, 1},
      {"a step of 1 ignores the time", true, false, 1, 0, 1, true, 0},
      {"a step of 0 ignores the time", true, false, 1, 0, 0, true, 0},
      {"a negative step other than -1 ignores the time", true, false, 1, 0, -2, true, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restart();
    DataModel::IsAdActive().Value(c.adsActive);
    DataModel::CurrentLevel().Value(c.level);
    DataModel::AdsStartsFrom().Value(c.startsFrom);
    DataModel::AdsLevelStep().Value(c.step);
    InitMax();
    // The flag lives in the adapter, so it can be set only once InitMax has created one.
    Max().justWatchedVideoAds(c.rewardEarned);
    const auto last = AdManager::LastInterstitial();
    EXPECT_EQ(Opportunity(), c.shows);
    EXPECT_EQ(AdManager::AdsLevelStepSayac(), c.counter);
    // Holds for every case: the flag was either never set or used up by this one opportunity, even
    // with ads off.
    EXPECT_FALSE(Max().justWatchedVideoAds());
    if (!c.shows) {
      EXPECT_EQ(AdManager::LastInterstitial(), last) << "a refused opportunity leaves the time";
    }
  }
}

TEST_F(AdManagerTest, LevelStepOfThreeShowsEveryThirdOpportunityWhateverTheTime) {
  DataModel::AdsLevelStep().Value(3);
  InitMax();
  std::string pattern;
  // Only the three shows take time, about 9.6 s together, so the whole loop ends far inside the
  // first 60 s and the time rule could not have allowed any of them.
  for (int i = 0; i < 9; ++i) pattern += Opportunity() ? 'x' : '.';
  EXPECT_EQ(pattern, "..x..x..x");
  EXPECT_EQ(Shows(), 3);
}

TEST_F(AdManagerTest, AnAllowedInterstitialThatIsNotLoadedRunsTheCallbackThenRequestsOne) {
  StartAnalytics();
  DataModel::AdsLevelStep().Value(1);
  platform::ads::AdProfile p = ads_test::Profile();
  p.fill = 0;
  InitMax();
  // InitMax has already loaded one interstitial under the normal profile, so only later loads go
  // unfilled. Opportunity shows that one and waits long enough for the follow-up load to fail
  // before the counts are taken.
  Net().SetProfile(p);
  Run(5);  // the first interstitial is loaded: show it, then no more fill
  EXPECT_TRUE(Opportunity());
  const size_t requestsBefore = CountOf("ad_Interstitial_Request");
  const int loadsBefore = Net().Stats().interstitial.loadRequests;

  // Starts at -1 so that a callback that never ran cannot be mistaken for a load count.
  int loadsSeenByCallback = -1;
  AdManager::ShowIntersititial([&] { loadsSeenByCallback = Net().Stats().interstitial.loadRequests; });
  // The readiness check starts one load; the manager asks for another after the callback.
  EXPECT_EQ(loadsSeenByCallback, loadsBefore + 1);
  EXPECT_EQ(Net().Stats().interstitial.loadRequests, loadsBefore + 2);
  // One from each load, and the manager's own in between.
  EXPECT_EQ(CountOf("ad_Interstitial_Request"), requestsBefore + 3);
  // The earlier show put the counter at 0 and this opportunity raised it to 1. With no ad to show,
  // nothing sets it back.
  EXPECT_EQ(AdManager::AdsLevelStepSayac(), 1) << "an opportunity without an ad leaves the counter";
}

TEST_F(AdManagerTest, AShownInterstitialMovesTheTimeAtTheShowAndIsReportedAsShownTwice) {
  StartAnalytics();
  DataModel::AdsLevelStep().Value(1);
  InitMax();
  const size_t before = CountOf("ad_Interstitial_Show");
  // The clock is fixed and moves only with frames. None runs before the check below, so the two
  // times can be compared for equality.
  const auto shownAt = engine::Clock::Now();
  Continuation c;
  AdManager::ShowIntersititial(c.Get());
  EXPECT_EQ(AdManager::LastInterstitial(), shownAt) << "moved when the show is asked for";
  EXPECT_EQ(CountOf("ad_Interstitial_Show"), before + 1) << "the manager's own, before the network shows it";
  Run(2.1);
  EXPECT_EQ(c.runs, 1);
  EXPECT_EQ(CountOf("ad_Interstitial_Show"), before + 2) << "and the network's display";
}

TEST_F(AdManagerTest, AnEarnedRewardCancelsExactlyOneInterstitialOpportunity) {
  DataModel::AdsLevelStep().Value(1);
  InitMax();
  RewardedAnswers r;
  AdManager::ShowRewarded(r.Get(), 12);
  Run(2.1);
  ASSERT_EQ(r.answers.size(), 1u);
  EXPECT_TRUE(r.answers[0].isRewardedCompleted);
  EXPECT_EQ(r.answers[0].data, 12);
  EXPECT_TRUE(Max().justWatchedVideoAds());

  const auto last = AdManager::LastInterstitial();
  // The reward uses up this opportunity without moving the time or showing anything, even though a
  // step of 1 would have allowed it.
  EXPECT_FALSE(Opportunity());
  EXPECT_FALSE(Max().justWatchedVideoAds());
  EXPECT_EQ(AdManager::LastInterstitial(), last);
  EXPECT_TRUE(Opportunity()) << "the one after is paced normally";
}

TEST_F(AdManagerTest, AdsOffMeansNoBannerAndNoInterstitialButRewardedStillShows) {
  DataModel::IsAdActive().Value(false);
  DataModel::AdsLevelStep().Value(1);
  InitMax();
  AdManager::ShowBanner();
  Run(1);
  EXPECT_FALSE(Net().Banner(ads_test::kBannerUnit).has_value());
  EXPECT_FALSE(Opportunity());
  // Asked twice because an earned reward refuses only once, whereas the ads switch must go on
  // refusing.
  EXPECT_FALSE(Opportunity());
  RewardedAnswers r;
  AdManager::ShowRewarded(r.Get());
  EXPECT_TRUE(r.answers.empty());
  Run(2.1);
  ASSERT_EQ(r.answers.size(), 1u);
  EXPECT_TRUE(r.answers[0].isRewardedCompleted);
}

TEST_F(AdManagerTest, BannerShowsOnlyWhileAdsAreOnAndHidesRegardless) {
  InitMax();
  AdManager::ShowBanner();
  EXPECT_TRUE(Net().Banner(ads_test::kBannerUnit)->visible);
  DataModel::IsAdActive().Value(false);
  // Hiding ignores the ads switch, so a banner that was up when ads were turned off can still be
  // taken down. The ShowBanner that follows has no effect.
  AdManager::HideBanner();
  EXPECT_FALSE(Net().Banner(ads_test::kBannerUnit)->visible);
  AdManager::ShowBanner();
  EXPECT_FALSE(Net().Banner(ads_test::kBannerUnit)->visible);
}

TEST_F(AdManagerTest, ThirdFailedLoadInARowRequestsAnotherAtOnceAndASuccessRestartsTheCount) {
  DataModel::IsAdActive().Value(false);  // only the rewarded ad loads at start
  platform::ads::AdProfile none = ads_test::Profile();
  none.fill = 0;
  InitMax(none);  // failure 1
  auto loads = [&] { return Net().Stats().rewarded.loadRequests; };
  EXPECT_EQ(loads(), 1);
  Max().LoadRewarded();
  Run(1.1);  // failure 2
  EXPECT_EQ(loads(), 2);
  Max().LoadRewarded();
  // A load takes 1 s, so each run of 1.1 s sees exactly one result. The extra request made at the
  // third failure can fail only in the next run, which keeps the counts below predictable.
  Run(1.1);  // failure 3: the manager asks again at once
  EXPECT_EQ(loads(), 4);
  Run(1.1);  // that one fails too: count 1
  EXPECT_EQ(loads(), 4);

  // Failure 4 left the count at 1. A success sets it to 0, so two more failures ask for nothing.
  Net().SetProfile(ads_test::Profile());
  Max().LoadRewarded();
  Run(1.1);
  ASSERT_TRUE(Max().IsRewardedReady());
  // Changed only after an ad is ready, so that ad still shows and the load started by its close is
  // the first to fail.
  Net().SetProfile(none);
  AdManager::ShowRewarded([](const RewardedResponse&) {});
  const int before = loads();
  Run(2.0 + 1.2);  // the close loads the next, which fails: count 1
  EXPECT_EQ(loads(), before + 1);
  Max().LoadRewarded();
  Run(1.1);  // count 2
  EXPECT_EQ(loads(), before + 2);
  Max().LoadRewarded();
  Run(1.1);  // count 3: one more at once
  // The four are the load after the close, the two asked for here and the extra one from the third
  // failure.
  EXPECT_EQ(loads(), before + 4);
}

TEST_F(AdManagerTest, EveryThirdFailedLoadInARowOfEitherKindRequestsOneMoreAtOnce) {
  using platform::ads::AdFormat;
  InitMax();
  platform::ads::AdError noFill;
  noFill.code = platform::ads::kErrorNoFill;
  struct Case {
    const char* results;  // the load results the network reports: f failed, s loaded
    int extraLoads;
  };
  // The count starts over after a third failure as well as after a success. So "ffffff" gives two
  // extra loads, "ffsfff" drops its first two failures and gives one, and "fffsfff" gives one on
  // each side of the success.
  const Case cases[] = {{"ff", 0}, {"fff", 1}, {"ffsff", 0}, {"ffsfff", 1}, {"ffffff", 2}, {"fffsfff", 2}};
  for (AdFormat kind : {AdFormat::Interstitial, AdFormat::Rewarded}) {
    // The cast gives both branches the same lvalue type, so the reference binds to the network's
    // own event object and Raise reaches the manager's handlers.
    auto& events = kind == AdFormat::Interstitial
                       ? Net().Events().interstitial
                       : static_cast<platform::ads::FullScreenEvents&>(Net().Events().rewarded);
    const std::string unit = kind == AdFormat::Interstitial ? ads_test::kInterUnit : ads_test::kRewardedUnit;
    for (const Case& c : cases) {
      events.loaded.Raise(unit, platform::ads::AdInfo{});  // the count starts at 0
      const int before = Net().Stats().Of(kind).loadRequests;
      // Results are raised directly and no frame runs, so the loads the manager requests stay
      // pending and cannot add results of their own to the sequence.
      for (const char* r = c.results; *r; ++r) {
        if (*r == 'f') {
          events.loadFailed.Raise(unit, noFill);
        } else {
          events.loaded.Raise(unit, platform::ads::AdInfo{});
        }
      }
      EXPECT_EQ(Net().Stats().Of(kind).loadRequests - before, c.extraLoads)
          << platform::ads::FormatName(kind) << " " << c.results;
    }
  }
}

TEST_F(AdManagerTest, IronsourcePlaceholderNeverShowsAnything) {
  // The form of Init with two keys installs the other adapter. Max and Net must not be used in
  // this test, since their cast would not find a MAX adapter.
  AdManager::Init("ios-key", "android-key");
  ASSERT_NE(dynamic_cast<sdk::MediationIronsource*>(AdManager::GetMediation()), nullptr);
  Continuation c;
  AdManager::ShowIntersititial(c.Get());
  Run(70);
  DataModel::AdsLevelStep().Value(1);
  // After 70 s and with a step of 1, neither pacing rule stands in the way. The callback still
  // runs inside the call because no ad is ever ready.
  AdManager::ShowIntersititial(c.Get());
  EXPECT_EQ(c.runs, 2);
  RewardedAnswers r;
  AdManager::ShowRewarded(r.Get(), 3);
  ASSERT_EQ(r.answers.size(), 1u);
  EXPECT_FALSE(r.answers[0].isRewardedCompleted);
  EXPECT_EQ(r.answers[0].data, -1);
  AdManager::ShowBanner();
  AdManager::HideBanner();
}

TEST_F(AdManagerTest, ADisplayFailureAnswersThePendingCallbackSoTheGameCarriesOn) {
  StartAnalytics();
  DataModel::AdsLevelStep().Value(1);
  platform::ads::AdProfile p = ads_test::Profile();
  // With this setting both shows below start and then fail on the next frame, so each callback is
  // answered by the failure and not by a close.
  p.displayFailure = 1;
  p.displayFailureCode = 77;
  InitMax(p);

  Continuation c;
  AdManager::ShowIntersititial(c.Get());
  EXPECT_EQ(c.runs, 0) << "an interstitial was started";
  Frame();
  EXPECT_EQ(c.runs, 1) << "the failed display answers the continuation";
  Run(5);
  EXPECT_EQ(c.runs, 1) << "once";

  RewardedAnswers r;
  AdManager::ShowRewarded(r.Get(), 9);
  EXPECT_TRUE(r.answers.empty());
  Frame();
  ASSERT_EQ(r.answers.size(), 1u);
  EXPECT_FALSE(r.answers[0].isRewardedCompleted);
  // The request's own 9 comes back here because an ad was started. A request that never starts one
  // gets -1.
  EXPECT_EQ(r.answers[0].data, 9);
  Run(5);
  EXPECT_EQ(r.answers.size(), 1u);
  EXPECT_FALSE(Max().justWatchedVideoAds());

  const auto events = Delivered();
  int fails = 0;
  for (const auto& e : events) {
    if (e.name != "AdFail") continue;
    ++fails;
    EXPECT_EQ(ads_test::Params(e), (std::vector<std::string>{"provider=SimNet", "duration=-1", "reason=77"}));
  }
  // One event for the interstitial and one for the rewarded ad.
  EXPECT_EQ(fails, 2);
}

TEST_F(AdManagerTest, ForcedInterstitialSkipsPacingButNotTheAdsSwitch) {
  InitMax();
  const auto last = AdManager::LastInterstitial();
  Continuation c;
  AdManager::ForceShowIntersititial(c.Get());  // within the first 60 s
  EXPECT_EQ(c.runs, 0);
  // The paced form moves this time as soon as it asks for the show; the forced form leaves it
  // alone until the ad closes.
  EXPECT_EQ(AdManager::LastInterstitial(), last) << "moved only by the close";
  Run(2.1);
  EXPECT_EQ(c.runs, 1);
  EXPECT_GT(AdManager::LastInterstitial(), last);

  DataModel::IsAdActive().Value(false);
  // With ads off the callback runs at once, unlike before Init, when the forced form returns
  // without calling it.
  AdManager::ForceShowIntersititial(c.Get());
  EXPECT_EQ(c.runs, 2);
}

TEST_F(AdManagerTest, ForcedInterstitialReportsItsShowOrRequestAndHonoursAnEarnedReward) {
  StartAnalytics();
  InitMax();
  Continuation c;
  Max().justWatchedVideoAds(true);
  AdManager::ForceShowIntersititial(c.Get());
  EXPECT_EQ(c.runs, 1) << "an earned reward skips the forced one too";
  EXPECT_FALSE(Max().justWatchedVideoAds());
  EXPECT_EQ(Shows(), 0);

  const size_t shows = CountOf("ad_Interstitial_Show");
  AdManager::ForceShowIntersititial(c.Get());
  // This is the manager's own event, sent inside the call. The network's display event has not
  // arrived yet.
  EXPECT_EQ(CountOf("ad_Interstitial_Show"), shows + 1);
  // The close comes at 2 s and the next load needs another 1 s, so the request below finds nothing
  // ready.
  Run(2.1);  // closed; the next one is on its way
  EXPECT_EQ(c.runs, 2);
  EXPECT_EQ(Shows(), 1);

  const size_t requests = CountOf("ad_Interstitial_Request");
  const int loads = Net().Stats().interstitial.loadRequests;
  AdManager::ForceShowIntersititial(c.Get());
  EXPECT_EQ(c.runs, 3) << "nothing loaded: the callback runs at once";
  // The readiness check's load, the manager's own event and its load.
  EXPECT_EQ(CountOf("ad_Interstitial_Request"), requests + 3);
  EXPECT_EQ(Net().Stats().interstitial.loadRequests, loads + 2);
}

TEST_F(AdManagerTest, TestSwitchLetsTheStoredRewardedCallbackAnswerInsteadOfTheNewOne) {
  InitMax();
  RewardedAnswers first, second;
  AdManager::ShowRewarded(first.Get());
  Run(2.1);  // closes and loads the next after 1 s: not loaded yet right now
  ASSERT_EQ(first.answers.size(), 1u);
  AdManager::isTest = true;
  // No rewarded ad is ready this soon after the close. With isTest set, the refusal goes to the
  // callback kept from the first request, so whatever that one captured must still be alive.
  AdManager::ShowRewarded(second.Get());
  EXPECT_TRUE(second.answers.empty());
  ASSERT_EQ(first.answers.size(), 2u);
  EXPECT_FALSE(first.answers[1].isRewardedCompleted);
}

}  // namespace
