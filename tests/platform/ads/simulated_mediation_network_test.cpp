/*
 * Drives the simulated ad network one frame at a time and compares the events it raises with
 * expected lists. Calls such as Load and Show only queue work; the events come out while the
 * runtime steps its frames, so a test calls, runs some time, then takes the recorded lines. The
 * fixture holds the runtime, the network and the recorder, and a network has to be initialised
 * before its loads can succeed. Waits are chosen a few frames to either side of a deadline, so
 * changing a duration in the quick profile shifts many expectations.
 */
#include "platform/ads/simulated_mediation_network.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace {

using namespace platform::ads;

// At 60 frames a second these are 30 frames to initialise, 60 to load and 120 until an ad closes.
// Fields not set here keep their defaults, and tests rely on some of them, such as the network
// name "SimNet".
AdProfile QuickProfile() {
  AdProfile p;
  p.initSeconds = 0.5;
  p.loadSeconds = 1.0;
  p.closeAfterSeconds = 2.0;
  p.bannerRefreshSeconds = 30.0;
  return p;
}

/// Writes down every event of the network as "kind.event unit" (with details where they matter).
struct Recorder {
  // Take empties only this list. The infos and errors below keep growing, which is why tests look
  // at their last entry.
  std::vector<std::string> lines;
  std::vector<AdInfo> infos;
  std::vector<AdError> errors;
  SdkConfiguration configuration;

  // The handlers capture this recorder by address, so it must stay where it is while the network
  // can still raise events.
  void Attach(IMediationNetwork& network) {
    auto& e = network.Events();
    e.sdkInitialised.Subscribe([this](const SdkConfiguration& c) {
      configuration = c;
      lines.push_back("sdk.initialised " + c.countryCode);
    });
    AttachFullScreen("inter", e.interstitial);
    AttachFullScreen("rewarded", e.rewarded);
    // Subscribed apart from the shared full-screen events because only rewarded ads have it and
    // its handler takes an extra AdReward argument.
    e.rewarded.rewardReceived.Subscribe([this](const std::string& unit, const AdReward&, const AdInfo& info) {
      lines.push_back("rewarded.reward " + unit);
      infos.push_back(info);
    });
    Info("banner.loaded", e.banner.loaded);
    Info("banner.clicked", e.banner.clicked);
    Info("banner.revenue", e.banner.revenuePaid);
    Error("banner.loadFailed", e.banner.loadFailed);
  }
  void AttachFullScreen(const std::string& kind, FullScreenEvents& events) {
    Info(kind + ".loaded", events.loaded);
    Error(kind + ".loadFailed", events.loadFailed);
    Info(kind + ".displayed", events.displayed);
    // Stores both the error and the info, so after this event the last entries of the two lists
    // belong together.
    events.displayFailed.Subscribe([this, kind](const std::string& unit, const AdError& error, const AdInfo& info) {
      lines.push_back(kind + ".displayFailed " + unit);
      errors.push_back(error);
      infos.push_back(info);
    });
    Info(kind + ".clicked", events.clicked);
    Info(kind + ".hidden", events.hidden);
    Info(kind + ".revenue", events.revenuePaid);
  }
  void Info(const std::string& name, NetworkEvent<std::string, AdInfo>& event) {
    // The name is captured by value because callers pass temporaries such as kind + ".loaded",
    // which are gone by the time an event arrives.
    event.Subscribe([this, name](const std::string& unit, const AdInfo& info) {
      lines.push_back(name + " " + unit);
      infos.push_back(info);
    });
  }
  void Error(const std::string& name, NetworkEvent<std::string, AdError>& event) {
    event.Subscribe([this, name](const std::string& unit, const AdError& error) {
      lines.push_back(name + " " + unit);
      errors.push_back(error);
    });
  }
  /// Lines since the last call.
  std::vector<std::string> Take() {
    std::vector<std::string> taken;
    // The swap hands over the lines and leaves the recorder empty for the next step of the test.
    taken.swap(lines);
    return taken;
  }
};

class NetworkTest : public testing::Test {
 protected:
  /// Frames of 1/60 s until `seconds` have passed.
  void Run(double seconds) {
    // Rounds to the nearest frame, so a product that lands just below a whole number does not lose
    // one: Run(0.45) is 27 frames, Run(1.1) is 66.
    const int frames = static_cast<int>(std::lround(seconds * 60));
    for (int i = 0; i < frames; ++i) rt_.StepFrame(1.0f / 60);
  }
  void Make(const AdProfile& profile, std::shared_ptr<IAdViewer> viewer = nullptr) {
    // Replaces any earlier network, which is destroyed here, while the same recorder goes on to
    // listen to the new one.
    network_ = std::make_unique<SimulatedMediationNetwork>(profile, std::move(viewer));
    recorder_.Attach(*network_);
  }
  void MakeInitialised(const AdProfile& profile, std::shared_ptr<IAdViewer> viewer = nullptr) {
    Make(profile, std::move(viewer));
    network_->SetSdkKey("key");
    network_->Initialize();
    // One frame more than the delay, 31 for the quick profile, so that a rounding error in the
    // summed frame times cannot leave the network uninitialised.
    Run(profile.initSeconds + 1.0 / 60);
    // Drops the "sdk.initialised" line so that tests see only what they cause themselves.
    recorder_.Take();
  }

  // Declared first and therefore destroyed last: the runtime outlives the network that queues work
  // on it.
  engine::Runtime rt_;
  std::unique_ptr<SimulatedMediationNetwork> network_;
  Recorder recorder_;
};

using Lines = std::vector<std::string>;

TEST_F(NetworkTest, InitialisesAfterItsDelayWithTheCountryAndNeverInsideTheCall) {
  AdProfile p = QuickProfile();
  p.country = "TR";
  // Zero is the sharpest case: even without a delay the event has to wait for the next frame, so
  // that a caller can finish its own setup first.
  p.initSeconds = 0;
  Make(p);
  network_->SetSdkKey("key");
  network_->Initialize();
  EXPECT_TRUE(recorder_.lines.empty()) << "raised inside Initialize";
  EXPECT_FALSE(network_->IsInitialized());
  EXPECT_EQ(network_->Configuration().countryCode, "");
  rt_.StepFrame(1.0f / 60);
  EXPECT_EQ(recorder_.Take(), Lines{"sdk.initialised TR"});
  EXPECT_TRUE(network_->IsInitialized());
  EXPECT_EQ(network_->Configuration().countryCode, "TR");

  network_->Initialize();  // a second start does nothing
  Run(1);
  EXPECT_TRUE(recorder_.lines.empty());
}

TEST_F(NetworkTest, InitialisationWaitsItsSeconds) {
  Make(QuickProfile());  // 0.5 s
  network_->Initialize();
  // 27 frames fall short of the 30 that 0.5 s needs; the 6 frames below bring the total to 33.
  Run(0.45);
  EXPECT_FALSE(network_->IsInitialized());
  Run(0.1);
  EXPECT_TRUE(network_->IsInitialized());
}

TEST_F(NetworkTest, AFilledInterstitialShowsPaysAndClosesAsTheViewerDoes) {
  AdProfile p = QuickProfile();
  p.click = true;
  p.revenue.interstitial = 0.25;
  MakeInitialised(p);

  network_->LoadInterstitial("inter-1");
  // 57 frames of the 60 that the load takes; the next 6 carry it past the end.
  Run(0.95);
  EXPECT_FALSE(network_->IsInterstitialReady("inter-1"));
  Run(0.1);
  EXPECT_EQ(recorder_.Take(), Lines{"inter.loaded inter-1"});
  EXPECT_TRUE(network_->IsInterstitialReady("inter-1"));

  network_->ShowInterstitial("inter-1", "", "");
  EXPECT_TRUE(recorder_.lines.empty()) << "raised inside Show";
  EXPECT_FALSE(network_->IsInterstitialReady("inter-1")) << "a shown ad is used up";
  // Revenue is paid on display, in the same frame and after the displayed event, not when the ad
  // closes.
  rt_.StepFrame(1.0f / 60);
  EXPECT_EQ(recorder_.Take(), (Lines{"inter.displayed inter-1", "inter.revenue inter-1"}));
  EXPECT_EQ(recorder_.infos.back().revenue, 0.25);
  EXPECT_EQ(recorder_.infos.back().networkName, "SimNet");
  EXPECT_FALSE(recorder_.infos.back().creativeIdentifier.empty());
  // The ad closes after 2 s, so the click comes at about 1 s. These 66 frames include the click
  // but not the close, which falls within the following 60.
  Run(1.1);  // the headless viewer clicks halfway
  EXPECT_EQ(recorder_.Take(), Lines{"inter.clicked inter-1"});
  Run(1.0);
  EXPECT_EQ(recorder_.Take(), Lines{"inter.hidden inter-1"});
  EXPECT_EQ(network_->Stats().interstitial.shows, 1);
  EXPECT_EQ(network_->Stats().interstitial.closes, 1);
  EXPECT_DOUBLE_EQ(network_->Stats().interstitial.revenue, 0.25);
}

TEST_F(NetworkTest, RewardedViewerEarnsTheRewardBeforeClosingOnlyWhenTheProfileSaysSo) {
  for (bool earn : {true, false}) {
    AdProfile p = QuickProfile();
    p.earnReward = earn;
    MakeInitialised(p);
    network_->LoadRewarded("rw");
    Run(1.1);
    network_->ShowRewarded("rw", "", "");
    // Long enough for the frame that displays the ad plus its 2 s until closing. Nothing was taken
    // after the load, so the expected list starts with the loaded line.
    Run(2.1);
    const Lines expected = earn ? Lines{"rewarded.loaded rw", "rewarded.displayed rw", "rewarded.revenue rw",
                                        "rewarded.reward rw", "rewarded.hidden rw"}
                                : Lines{"rewarded.loaded rw", "rewarded.displayed rw", "rewarded.revenue rw",
                                        "rewarded.hidden rw"};
    EXPECT_EQ(recorder_.Take(), expected) << "earn_reward " << earn;
  }
}

TEST_F(NetworkTest, NoFillAndDisplayFailuresAreReportedWithTheirCodes) {
  AdProfile p = QuickProfile();
  p.fill = 0;
  MakeInitialised(p);
  network_->LoadRewarded("rw");
  // A load without fill also takes its full load time before it reports the failure.
  Run(1.1);
  EXPECT_EQ(recorder_.Take(), Lines{"rewarded.loadFailed rw"});
  EXPECT_EQ(recorder_.errors.back().code, kErrorNoFill);
  EXPECT_FALSE(network_->IsRewardedReady("rw"));

  network_->ShowRewarded("rw", "", "");  // nothing loaded
  rt_.StepFrame(1.0f / 60);
  EXPECT_EQ(recorder_.Take(), Lines{"rewarded.displayFailed rw"});
  EXPECT_EQ(recorder_.errors.back().code, kErrorNotReady);

  p.fill = 1;
  p.displayFailure = 1;
  p.displayFailureCode = 42;
  // The new profile applies to later requests of the running network, with no need to initialise
  // again.
  network_->SetProfile(p);
  network_->LoadInterstitial("in");
  Run(1.1);
  network_->ShowInterstitial("in", "", "");
  // Runs past the 2 s closing time, so a stray revenue or hidden event after the failed display
  // would show up in the list.
  Run(3);
  EXPECT_EQ(recorder_.Take(), (Lines{"inter.loaded in", "inter.displayFailed in"}));
  // Two codes travel in one error: the general reason is the network's own, while 42 comes from
  // the profile as the code of the mediated network.
  EXPECT_EQ(recorder_.errors.back().code, kErrorDisplayFailed);
  EXPECT_EQ(recorder_.errors.back().mediatedNetworkErrorCode, 42);
  EXPECT_EQ(recorder_.infos.back().networkName, "SimNet");
  EXPECT_FALSE(network_->IsInterstitialReady("in")) << "the failed ad is used up";
}

TEST_F(NetworkTest, LoadsBeforeInitialisationFailAndALoadedAdIsNotLoadedTwice) {
  Make(QuickProfile());
  network_->LoadInterstitial("in");
  rt_.StepFrame(1.0f / 60);
  EXPECT_EQ(recorder_.Take(), Lines{"inter.loadFailed in"});
  EXPECT_EQ(recorder_.errors.back().code, kErrorNotInitialised);

  network_->Initialize();
  Run(0.6);
  recorder_.Take();
  network_->LoadInterstitial("in");
  network_->LoadInterstitial("in");  // on its way already
  Run(1.1);
  network_->LoadInterstitial("in");  // loaded already
  Run(1.1);
  EXPECT_EQ(recorder_.Take(), Lines{"inter.loaded in"});
  // Requests are counted even when they lead to no load: one before initialisation, two in a row
  // and one with an ad ready make 4. The last two repeats raise no event.
  EXPECT_EQ(network_->Stats().interstitial.loadRequests, 4);
  EXPECT_EQ(network_->Stats().interstitial.loadsFilled, 1);
}

TEST_F(NetworkTest, OneFullScreenAdAtATime) {
  MakeInitialised(QuickProfile());
  network_->LoadInterstitial("in");
  network_->LoadRewarded("rw");
  Run(1.1);
  recorder_.Take();
  network_->ShowInterstitial("in", "", "");
  // Asked for in the same frame as the interstitial. The second ad is refused while the first
  // carries on undisturbed.
  network_->ShowRewarded("rw", "", "");
  rt_.StepFrame(1.0f / 60);
  EXPECT_EQ(recorder_.Take(), (Lines{"inter.displayed in", "inter.revenue in", "rewarded.displayFailed rw"}));
  EXPECT_EQ(recorder_.errors.back().code, kErrorAlreadyShowing);
}

TEST_F(NetworkTest, FillIsDrawnFromTheSeed) {
  // Builds a new network for each run so that the draws start afresh from the seed. The result
  // holds one character per load, 1 for filled and 0 for not.
  auto outcomes = [this](uint32_t seed) {
    AdProfile p = QuickProfile();
    p.seed = seed;
    p.fill = 0.5;
    p.loadSeconds = 0;
    p.closeAfterSeconds = 0;
    MakeInitialised(p);
    std::string result;
    for (int i = 0; i < 200; ++i) {
      network_->LoadRewarded("rw");
      rt_.StepFrame(1.0f / 60);
      result += network_->IsRewardedReady("rw") ? '1' : '0';
      // A ready ad has to be used up before the next round: a further load would be ignored and
      // the old ad counted again. With a closing time of 0, the 3 frames are enough to show and
      // close it.
      if (network_->IsRewardedReady("rw")) {
        network_->ShowRewarded("rw", "", "");
        Run(0.05);
      }
    }
    return result;
  };
  const std::string first = outcomes(7);
  EXPECT_EQ(outcomes(7), first) << "the same seed must give the same draws";
  EXPECT_NE(outcomes(8), first);
  // 200 draws at a fill of 0.5 average 100 with a standard deviation of about 7, so the limits of
  // 70 and 130 lie some four deviations out.
  const auto filled = std::count(first.begin(), first.end(), '1');
  EXPECT_GT(filled, 70);
  EXPECT_LT(filled, 130);
}

TEST_F(NetworkTest, BannerLivesAtTheBottomPaysPerImpressionWhileShownAndStopsWhenHiddenOrDestroyed) {
  AdProfile p = QuickProfile();
  p.bannerRefreshSeconds = 10;
  p.revenue.banner = 0.5;
  p.click = true;
  MakeInitialised(p);

  network_->CreateBanner("bn", BannerPosition::BottomCenter);
  network_->SetBannerBackgroundColor("bn", Color{0, 0, 0, 0});
  ASSERT_TRUE(network_->Banner("bn").has_value());
  EXPECT_EQ(network_->Banner("bn")->position, BannerPosition::BottomCenter);
  EXPECT_EQ(network_->Banner("bn")->background, (Color{0, 0, 0, 0}));
  EXPECT_FALSE(network_->Banner("bn")->visible);
  Run(1.1);
  EXPECT_EQ(recorder_.Take(), Lines{"banner.loaded bn"});
  // Two refresh periods pass while the banner is loaded but hidden, so a timer that ignored
  // visibility would be noticed.
  Run(20);
  EXPECT_TRUE(recorder_.lines.empty()) << "a hidden banner pays nothing";

  // The first impression is paid in the frame after showing, without waiting for a refresh period.
  // The click follows one frame later.
  network_->ShowBanner("bn");
  rt_.StepFrame(1.0f / 60);
  EXPECT_EQ(recorder_.Take(), (Lines{"banner.revenue bn"}));
  EXPECT_EQ(recorder_.infos.back().revenue, 0.5);
  rt_.StepFrame(1.0f / 60);
  EXPECT_EQ(recorder_.Take(), (Lines{"banner.clicked bn"})) << "the headless viewer clicks when the profile says so";
  // Just over one 10 s refresh period, so exactly one more impression is due, which brings the
  // count to 2.
  Run(10.1);
  EXPECT_EQ(recorder_.Take(), (Lines{"banner.revenue bn", "banner.clicked bn"}));
  EXPECT_EQ(network_->Banner("bn")->impressions, 2);

  network_->HideBanner("bn");
  Run(25);
  EXPECT_TRUE(recorder_.lines.empty());
  // Shown and destroyed before any frame runs: the impression that showing would have brought on
  // must not be paid.
  network_->ShowBanner("bn");
  network_->DestroyBanner("bn");
  Run(25);
  EXPECT_TRUE(recorder_.lines.empty());
  EXPECT_FALSE(network_->Banner("bn").has_value());
  network_->ShowBanner("bn");  // no view: nothing
  Run(1);
  EXPECT_TRUE(recorder_.lines.empty());
}

TEST_F(NetworkTest, BannerWithoutFillRetriesOncePerRefresh) {
  AdProfile p = QuickProfile();
  p.fill = 0;
  p.bannerRefreshSeconds = 5;
  MakeInitialised(p);
  network_->CreateBanner("bn", BannerPosition::BottomCenter);
  network_->ShowBanner("bn");
  Run(1.1);
  EXPECT_EQ(recorder_.Take(), Lines{"banner.loadFailed bn"});
  p.fill = 1;
  // A new profile does not start a load by itself; the request count stays at 1 until the retry is
  // due.
  network_->SetProfile(p);
  // Counted from creation: the load failed at about 1 s, so the retry is due at 6 s. This wait
  // ends at 5.9 s, the next at 6.2 s, and the last at 7.2 s, after the second load ended at about
  // 7 s.
  Run(4.8);  // the retry starts 5 s after the failure and takes its 1 s load
  EXPECT_EQ(network_->Stats().banner.loadRequests, 1);
  Run(0.3);
  EXPECT_EQ(network_->Stats().banner.loadRequests, 2);
  Run(1.0);
  EXPECT_EQ(recorder_.Take(), (Lines{"banner.loaded bn", "banner.revenue bn"}));
}

TEST_F(NetworkTest, AdsRunOnUnscaledTimeSoAPausedGameDoesNotFreezeThem) {
  MakeInitialised(QuickProfile());
  network_->LoadInterstitial("in");
  // Set while the load is still pending, so both the rest of the load and the whole showing have
  // to advance with game time standing still.
  rt_.GetTime().SetTimeScale(0);
  Run(1.1);
  network_->ShowInterstitial("in", "", "");
  Run(2.1);
  EXPECT_EQ(recorder_.Take(), (Lines{"inter.loaded in", "inter.displayed in", "inter.revenue in", "inter.hidden in"}));
}

/// A viewer that keeps the sessions for the test to act on, as a window would.
struct HandViewer : IAdViewer {
  // Holding the sessions keeps them usable after Present has returned. Nothing closes an ad until
  // the test calls its session.
  std::vector<std::shared_ptr<AdViewerSession>> sessions;
  std::vector<ShownAd> ads;
  void Present(const ShownAd& ad, std::shared_ptr<AdViewerSession> session) override {
    ads.push_back(ad);
    sessions.push_back(std::move(session));
  }
  void BannerImpression(const ShownAd&, std::shared_ptr<AdViewerSession>) override {}
};

TEST_F(NetworkTest, AnInstalledViewerDecidesWhenTheAdCloses) {
  auto viewer = std::make_shared<HandViewer>();
  MakeInitialised(QuickProfile(), viewer);
  network_->LoadRewarded("rw");
  Run(1.1);
  network_->ShowRewarded("rw", "", "");
  // Five times the closing time of the profile, yet no hidden event: the network hands that number
  // to the viewer and leaves the closing to it.
  Run(10);
  EXPECT_EQ(recorder_.Take(), (Lines{"rewarded.loaded rw", "rewarded.displayed rw", "rewarded.revenue rw"}));
  ASSERT_EQ(viewer->sessions.size(), 1u);
  EXPECT_EQ(viewer->ads[0].format, AdFormat::Rewarded);
  EXPECT_EQ(viewer->ads[0].closeAfterSeconds, 2.0) << "the countdown of the overlay";
  auto session = viewer->sessions[0];
  session->EarnReward();
  session->EarnReward();  // once only
  // The session counts as closed at once, although the hidden event waits for the next frame. That
  // is why the click below is dropped while the reward earned earlier still arrives.
  session->Close();
  EXPECT_FALSE(session->IsOpen());
  EXPECT_TRUE(recorder_.lines.empty()) << "raised inside the viewer's call";
  session->Click();  // closed: ignored
  rt_.StepFrame(1.0f / 60);
  EXPECT_EQ(recorder_.Take(), (Lines{"rewarded.reward rw", "rewarded.hidden rw"}));
}

TEST_F(NetworkTest, TheSdkKeyIsNeverLogged) {
  // Captures from before the network is made, so the lines written while it is built and
  // initialised are covered as well.
  engine::LogCapture log;
  Make(QuickProfile());
  network_->SetSdkKey("SECRET-sdk-key-0123456789");
  network_->Initialize();
  Run(1);
  EXPECT_TRUE(network_->HasSdkKey());
  EXPECT_FALSE(log.Contains("SECRET-sdk-key-0123456789"));

  // A second network, this time without a key. Its warning has to be logged inside Initialize,
  // since no frame runs before the check.
  Make(QuickProfile());
  network_->Initialize();
  EXPECT_TRUE(log.Contains("without an SDK key", engine::LogLevel::Warning));
}

TEST_F(NetworkTest, DestroyingTheNetworkDropsItsPendingSteps) {
  MakeInitialised(QuickProfile());
  int raised = 0;
  network_->Events().interstitial.loaded.Subscribe([&](const std::string&, const AdInfo&) { ++raised; });
  network_->LoadInterstitial("in");
  // Makes sure there is a step to drop; otherwise the zero at the end would prove nothing.
  EXPECT_GT(network_->PendingSteps(), 0u);
  network_.reset();
  // Twice the load time, so the step would have come due if it had survived the network.
  Run(2);
  EXPECT_EQ(raised, 0);
}

TEST(NetworkTimers, StepsLeftInTheQueueOfAnEndedRuntimeRunInTheNextOne) {
  // Declared outside the block so that the network, with its unfinished step, outlives the first
  // runtime.
  std::unique_ptr<SimulatedMediationNetwork> network;
  {
    engine::Runtime first;
    AdProfile p = QuickProfile();
    p.initSeconds = 0;
    network = std::make_unique<SimulatedMediationNetwork>(p);
    network->Initialize();  // the pump sits in `first`'s queue, which is never drained
  }
  // No fixture is used here because the test needs two runtimes, one after the other, under its
  // own control.
  engine::Runtime second;
  network->LoadRewarded("rw");  // a new step must post a new pump
  // About 2.2 s of frames. Initialisation was asked for only under the first runtime, so its
  // completion shows that the leftover step was carried over.
  for (int i = 0; i < 130; ++i) second.StepFrame(1.0f / 60);
  EXPECT_TRUE(network->IsInitialized());
}

}  // namespace
