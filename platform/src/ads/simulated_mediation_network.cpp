/*
 * Simulates an ad mediation network: calls change the state in Impl, and the answers arrive later
 * as events raised from timed steps. A full-screen ad is loaded, becomes ready, is shown and then
 * closed, while a visible banner repeats impressions at the refresh period. The viewer receives a
 * Session for a shown ad and reports clicks, rewards and closing through it, which book further
 * steps. Until a full-screen ad is closed, fullScreenShowing makes other full-screen shows fail.
 * Steps and sessions hold Impl weakly, so they do nothing once the network is gone. Fills and
 * display failures are drawn from one seeded generator, so their outcome depends on the order of
 * the calls.
 */
#include "platform/ads/simulated_mediation_network.h"

#include <map>
#include <random>
#include <utility>

#include "engine/core/log.h"
#include "common/main_thread.h"

namespace platform::ads {
namespace {

// Text of the error the simulated network reports for each of its own codes.
AdError MakeError(int code, int mediatedCode = 0, std::string mediatedMessage = {}) {
  std::string message;
  switch (code) {
    case kErrorNoFill: message = "No ad to show for this request"; break;
    case kErrorNotInitialised: message = "The SDK is not initialised"; break;
    case kErrorDisplayFailed: message = "The ad failed to display"; break;
    case kErrorNotReady: message = "No ad is loaded for this ad unit"; break;
    case kErrorAlreadyShowing: message = "Another full-screen ad is showing"; break;
    default: message = "Ad error"; break;
  }
  return AdError{code, std::move(message), mediatedCode, std::move(mediatedMessage)};
}

}  // namespace

struct SimulatedMediationNetwork::Impl : std::enable_shared_from_this<Impl> {
  // `loading` and `ready` are never both true: a load starts only when both are false, and its
  // result clears `loading` before it may set `ready`. `creative` keeps the last loaded name even
  // after the ad is used up.
  struct FullScreenSlot {
    bool loading = false;
    bool ready = false;
    std::string creative;
  };
  struct BannerView {
    BannerState state;
    bool loading = false;
    // `generation` tells this view from an earlier one of the same unit; `impressionRun` from an
    // earlier show of this view. Delayed steps that find either changed do nothing.
    uint64_t generation = 0;
    uint64_t impressionRun = 0;
  };

  AdProfile profile;
  std::shared_ptr<IAdViewer> viewer;
  MediationNetworkEvents events;
  AdNetworkStats stats;
  detail::MainThreadTimers timers;
  std::mt19937 generator;
  std::string sdkKey;
  bool initStarted = false;
  bool initialised = false;
  // Set as soon as a show is accepted and cleared in the step that reports the ad hidden, for
  // interstitial and rewarded ads together.
  bool fullScreenShowing = false;
  std::map<std::string, FullScreenSlot> interstitials;
  std::map<std::string, FullScreenSlot> rewardeds;
  std::map<std::string, BannerView> banners;
  // Counts up and is not reset, so a unit that is destroyed and created again gets a new
  // generation.
  uint64_t bannerGenerations = 0;
  int creatives = 0;

  // `profile` is declared before `generator` and so is initialised first; the seed is read from
  // the member because `p` has been moved from by then.
  explicit Impl(AdProfile p) : profile(std::move(p)), generator(profile.seed) {}

  // The step captures a weak pointer because Impl owns the timers: a strong one would form a cycle
  // and keep Impl alive while the step waits. While the step runs, `self` holds Impl, so a handler
  // may destroy the network from inside an event.
  void Later(double seconds, std::function<void(Impl&)> step) {
    std::weak_ptr<Impl> weak = weak_from_this();
    timers.After(seconds, [weak, step = std::move(step)] {
      if (auto self = weak.lock()) step(*self);
    });
  }

  /// A draw in [0, 1) from the seeded generator; the same seed gives the same draws everywhere.
  double Draw() { return static_cast<double>(generator()) / 4294967296.0; }

  // One counter serves the three formats: if the first creative is rewarded and the next is a
  // banner, their names end in "-rewarded-1" and "-banner-2".
  std::string NextCreative(AdFormat format) {
    return profile.network + "-" + FormatName(format) + "-" + std::to_string(++creatives);
  }

  double RevenueOf(AdFormat format) const {
    switch (format) {
      case AdFormat::Banner: return profile.revenue.banner;
      case AdFormat::Interstitial: return profile.revenue.interstitial;
      case AdFormat::Rewarded: return profile.revenue.video;
    }
    return 0;
  }

  AdInfo Info(AdFormat format, const std::string& unit, const std::string& placement,
              const std::string& creative) const {
    return AdInfo{unit, format, profile.network, RevenueOf(format), placement, creative};
  }

  // Any format but Rewarded gets the interstitial slots, so banners must not come here; the same
  // holds for EventsOf.
  std::map<std::string, FullScreenSlot>& Slots(AdFormat format) {
    return format == AdFormat::Rewarded ? rewardeds : interstitials;
  }
  FullScreenEvents& EventsOf(AdFormat format) {
    // The cast gives both branches the type FullScreenEvents, so that the conditional yields a
    // reference to the member itself.
    return format == AdFormat::Rewarded ? static_cast<FullScreenEvents&>(events.rewarded) : events.interstitial;
  }

  // The request is counted before the checks, so `loadRequests` also includes loads that are
  // ignored because an ad is already loaded or on its way. Failures too are raised from a later
  // step, not inside the caller's call.
  void Load(AdFormat format, const std::string& unit) {
    ++stats.Of(format).loadRequests;
    if (!initialised) {
      Later(0, [format, unit](Impl& self) {
        ++self.stats.Of(format).loadsFailed;
        self.EventsOf(format).loadFailed.Raise(unit, MakeError(kErrorNotInitialised));
      });
      return;
    }
    FullScreenSlot& slot = Slots(format)[unit];
    // One ad per unit: a load while one is loaded or on its way asks for nothing more.
    if (slot.loading || slot.ready) return;
    slot.loading = true;
    // The outcome is drawn at the request, so the sequence follows the order of the calls and not
    // that of the load times. With a fill of 0.8 a draw of 0.79 fills and 0.8 does not; a fill of
    // 1 always fills, because a draw stays below 1.
    const bool filled = Draw() < profile.fill;
    Later(profile.loadSeconds, [format, unit, filled](Impl& self) {
      FullScreenSlot& s = self.Slots(format)[unit];
      // The slot is updated before the event is raised, so a handler may show the ad, or load
      // again after a failure, at once.
      s.loading = false;
      if (filled) {
        s.ready = true;
        s.creative = self.NextCreative(format);
        ++self.stats.Of(format).loadsFilled;
        self.EventsOf(format).loaded.Raise(unit, self.Info(format, unit, "", s.creative));
      } else {
        ++self.stats.Of(format).loadsFailed;
        self.EventsOf(format).loadFailed.Raise(unit, MakeError(kErrorNoFill));
      }
    });
  }

  bool IsReady(AdFormat format, const std::string& unit) const {
    const auto& slots = format == AdFormat::Rewarded ? rewardeds : interstitials;
    // Looks the unit up with find, so asking about an unknown unit creates no slot.
    auto it = slots.find(unit);
    return it != slots.end() && it->second.ready;
  }

  void FailDisplay(AdFormat format, const std::string& unit, AdError error, AdInfo info) {
    Later(0, [format, unit, error = std::move(error), info = std::move(info)](Impl& self) {
      ++self.stats.Of(format).displayFailures;
      self.EventsOf(format).displayFailed.Raise(unit, error, info);
    });
  }

  void Show(AdFormat format, const std::string& unit, const std::string& placement);

  void StartBannerLoad(const std::string& unit);
  void ScheduleImpression(const std::string& unit, double delay);
};

namespace {

/// The other side of one shown ad, handed to the viewer.
class Session final : public AdViewerSession {
 public:
  // The weak pointer lets a viewer keep the session longer than the network lives; calls on it
  // then do nothing.
  Session(std::weak_ptr<SimulatedMediationNetwork::Impl> impl, AdInfo info)
      : impl_(std::move(impl)), info_(std::move(info)) {}

  void Click() override {
    auto impl = impl_.lock();
    // Each click on an open session counts. Banner sessions are not closed, so they keep accepting
    // clicks.
    if (!impl || !open_) return;
    impl->Later(0, [info = info_](SimulatedMediationNetwork::Impl& self) {
      ++self.stats.Of(info.format).clicks;
      if (info.format == AdFormat::Banner) {
        self.events.banner.clicked.Raise(info.adUnitIdentifier, info);
      } else {
        self.EventsOf(info.format).clicked.Raise(info.adUnitIdentifier, info);
      }
    });
  }

  void EarnReward() override {
    auto impl = impl_.lock();
    // At most one reward per shown ad, and only while it is open: a viewer must call EarnReward
    // before Close.
    if (!impl || !open_ || info_.format != AdFormat::Rewarded || rewarded_) return;
    rewarded_ = true;
    impl->Later(0, [info = info_](SimulatedMediationNetwork::Impl& self) {
      ++self.stats.rewarded.rewards;
      self.events.rewarded.rewardReceived.Raise(info.adUnitIdentifier, AdReward{"reward", 1}, info);
    });
  }

  void Close() override {
    auto impl = impl_.lock();
    if (!impl || !open_ || info_.format == AdFormat::Banner) return;
    // The session closes at once, but the network stays busy until the step below runs; a show
    // requested in between fails with kErrorAlreadyShowing.
    open_ = false;
    impl->Later(0, [info = info_](SimulatedMediationNetwork::Impl& self) {
      ++self.stats.Of(info.format).closes;
      // Cleared before `hidden` is raised, so a handler can show the next ad straight away.
      self.fullScreenShowing = false;
      self.EventsOf(info.format).hidden.Raise(info.adUnitIdentifier, info);
    });
  }

  bool IsOpen() const override { return open_; }

 private:
  std::weak_ptr<SimulatedMediationNetwork::Impl> impl_;
  AdInfo info_;
  bool open_ = true;
  bool rewarded_ = false;
};

/// The viewer of a run without a window: it acts as the profile says. It clicks halfway through
/// the countdown, earns the reward at its end and closes the ad at once after that.
class ProfileViewer final : public IAdViewer {
 public:
  // Impl owns its viewer, so a strong pointer back would keep both alive for good.
  explicit ProfileViewer(std::weak_ptr<SimulatedMediationNetwork::Impl> impl) : impl_(std::move(impl)) {}

  // With a countdown of 10 seconds the click comes at 5, and the reward and the close at 10. The
  // countdown is fixed when the ad is presented, while `earnReward` is read at its end, so a
  // profile set meanwhile still decides the reward.
  void Present(const ShownAd& ad, std::shared_ptr<AdViewerSession> session) override {
    auto impl = impl_.lock();
    if (!impl) return;
    if (impl->profile.click) {
      impl->Later(ad.closeAfterSeconds / 2, [session](SimulatedMediationNetwork::Impl&) { session->Click(); });
    }
    impl->Later(ad.closeAfterSeconds, [session](SimulatedMediationNetwork::Impl& self) {
      // The reward comes first because a closed session refuses it; for an interstitial the
      // session ignores the call.
      if (self.profile.earnReward) session->EarnReward();
      session->Close();
    });
  }

  void BannerImpression(const ShownAd&, std::shared_ptr<AdViewerSession> session) override {
    auto impl = impl_.lock();
    if (impl && impl->profile.click) session->Click();
  }

 private:
  std::weak_ptr<SimulatedMediationNetwork::Impl> impl_;
};

}  // namespace

// The order of the checks matters: a show refused because another ad is on screen leaves the
// loaded ad ready for later, whereas a simulated display failure uses it up. An unknown unit gets
// an empty slot and fails with kErrorNotReady. The failure draw happens only for a ready ad, so
// refused shows do not shift the random sequence.
void SimulatedMediationNetwork::Impl::Show(AdFormat format, const std::string& unit, const std::string& placement) {
  FullScreenSlot& slot = Slots(format)[unit];
  AdInfo info = Info(format, unit, placement, slot.creative);
  if (fullScreenShowing) return FailDisplay(format, unit, MakeError(kErrorAlreadyShowing), std::move(info));
  if (!slot.ready) return FailDisplay(format, unit, MakeError(kErrorNotReady), std::move(info));
  slot.ready = false;  // shown or failed, the loaded ad is used up
  if (Draw() < profile.displayFailure) {
    return FailDisplay(format, unit,
                       MakeError(kErrorDisplayFailed, profile.displayFailureCode, "Simulated display failure"),
                       std::move(info));
  }
  // Set here and not in the step, so a second show before the step runs is refused.
  fullScreenShowing = true;
  Later(0, [format, unit, info = std::move(info)](Impl& self) {
    AdFormatStats& stats = self.stats.Of(format);
    ++stats.shows;
    ++stats.impressions;
    stats.revenue += info.revenue;
    FullScreenEvents& events = self.EventsOf(format);
    // Handlers hear of the display and the revenue before the viewer gets the ad, so a click,
    // reward or close cannot be reported ahead of them.
    events.displayed.Raise(unit, info);
    events.revenuePaid.Raise(unit, info);
    const ShownAd ad{format, unit, info.networkName, self.profile.closeAfterSeconds};
    self.viewer->Present(ad, std::make_shared<Session>(self.weak_from_this(), info));
  });
}

void SimulatedMediationNetwork::Impl::StartBannerLoad(const std::string& unit) {
  auto it = banners.find(unit);
  if (it == banners.end()) return;
  BannerView& view = it->second;
  ++stats.banner.loadRequests;
  view.loading = true;
  // Before initialisation the load is bound to fail and takes no draw, so the random sequence is
  // untouched.
  const bool filled = initialised && Draw() < profile.fill;
  const uint64_t generation = view.generation;
  Later(profile.loadSeconds, [unit, generation, filled](Impl& self) {
    auto found = self.banners.find(unit);
    // The banner may have been destroyed, or destroyed and created again under the same unit,
    // while the load was on its way; the result belongs to the old view alone.
    if (found == self.banners.end() || found->second.generation != generation) return;
    BannerView& v = found->second;
    v.loading = false;
    if (filled) {
      v.state.loaded = true;
      ++self.stats.banner.loadsFilled;
      const bool visible = v.state.visible;
      // Booked before `loaded` is raised: a handler that hides the banner cancels this impression,
      // and one that shows a hidden banner books its own through ShowBanner, so there is no second
      // chain.
      if (visible) self.ScheduleImpression(unit, 0);
      self.events.banner.loaded.Raise(unit, self.Info(AdFormat::Banner, unit, "", self.NextCreative(AdFormat::Banner)));
      return;
    }
    ++self.stats.banner.loadsFailed;
    // A banner keeps trying on its own, once per refresh period.
    self.Later(self.profile.bannerRefreshSeconds, [unit, generation](Impl& again) {
      auto b = again.banners.find(unit);
      if (b != again.banners.end() && b->second.generation == generation && !b->second.state.loaded) {
        again.StartBannerLoad(unit);
      }
    });
    // Raised after the retry is booked, so a handler that destroys the banner also makes the retry
    // void.
    self.events.banner.loadFailed.Raise(unit, MakeError(self.initialised ? kErrorNoFill : kErrorNotInitialised));
  });
}

// Books one impression, which books the next when it runs. With a refresh of 10 seconds a banner
// shown at 0 counts at 0 and 10; hidden at 15 and shown at 16, it finds its step for 20 outdated
// and counts at 16 and 26 instead.
void SimulatedMediationNetwork::Impl::ScheduleImpression(const std::string& unit, double delay) {
  auto it = banners.find(unit);
  if (it == banners.end()) return;
  const uint64_t generation = it->second.generation;
  const uint64_t run = it->second.impressionRun;
  Later(delay, [unit, generation, run](Impl& self) {
    auto found = self.banners.find(unit);
    if (found == self.banners.end()) return;
    BannerView& v = found->second;
    if (v.generation != generation || v.impressionRun != run || !v.state.visible || !v.state.loaded) return;
    ++v.state.impressions;
    const AdInfo info = self.Info(AdFormat::Banner, unit, "", self.NextCreative(AdFormat::Banner));
    ++self.stats.banner.impressions;
    self.stats.banner.revenue += info.revenue;
    // The next refresh is booked first, so that a handler that hides the banner cancels it.
    self.ScheduleImpression(unit, self.profile.bannerRefreshSeconds);
    // The handler may destroy the banner, which ends the life of `v`; from here on only the local
    // `info` and the unit are used.
    self.events.banner.revenuePaid.Raise(unit, info);
    self.viewer->BannerImpression(ShownAd{AdFormat::Banner, unit, info.networkName, 0},
                                  std::make_shared<Session>(self.weak_from_this(), info));
  });
}

const char* FormatName(AdFormat format) {
  switch (format) {
    case AdFormat::Banner: return "banner";
    case AdFormat::Interstitial: return "interstitial";
    case AdFormat::Rewarded: return "rewarded";
  }
  return "";
}

SimulatedMediationNetwork::SimulatedMediationNetwork(AdProfile profile, std::shared_ptr<IAdViewer> viewer)
    : impl_(std::make_shared<Impl>(std::move(profile))) {
  // The default viewer needs a weak pointer to Impl, so it can be made only once `impl_` exists. A
  // null `viewer` selects it.
  impl_->viewer = viewer ? std::move(viewer) : std::make_shared<ProfileViewer>(impl_);
}

SimulatedMediationNetwork::~SimulatedMediationNetwork() = default;

MediationNetworkEvents& SimulatedMediationNetwork::Events() { return impl_->events; }

// The key does not affect the simulation; it serves the warning in Initialize and HasSdkKey.
void SimulatedMediationNetwork::SetSdkKey(const std::string& key) { impl_->sdkKey = key; }

void SimulatedMediationNetwork::Initialize() {
  // A repeated call is ignored, even while the first is still waiting, so `sdkInitialised` is
  // raised once.
  if (impl_->initStarted) return;
  impl_->initStarted = true;
  // The key is a secret of the account: say whether there is one, never what it is.
  if (impl_->sdkKey.empty()) engine::Log::Warning("Ad network: initialising without an SDK key");
  impl_->Later(impl_->profile.initSeconds, [](Impl& self) {
    // Set before the event, so that loads requested by its handlers are accepted.
    self.initialised = true;
    self.events.sdkInitialised.Raise(SdkConfiguration{true, self.profile.country});
  });
}

bool SimulatedMediationNetwork::IsInitialized() const { return impl_->initialised; }

SdkConfiguration SimulatedMediationNetwork::Configuration() const {
  if (!impl_->initialised) return {};
  return SdkConfiguration{true, impl_->profile.country};
}

void SimulatedMediationNetwork::CreateBanner(const std::string& unit, BannerPosition position) {
  auto it = impl_->banners.find(unit);
  if (it != impl_->banners.end()) {  // the view exists: it only moves
    it->second.state.position = position;
    return;
  }
  Impl::BannerView view;
  view.state.position = position;
  view.generation = ++impl_->bannerGenerations;
  // The view must be in the map before the load starts, because StartBannerLoad looks it up by
  // unit. Loading begins whether or not the banner is visible.
  impl_->banners.emplace(unit, view);
  impl_->StartBannerLoad(unit);
}

void SimulatedMediationNetwork::SetBannerBackgroundColor(const std::string& unit, Color color) {
  auto it = impl_->banners.find(unit);
  if (it != impl_->banners.end()) it->second.state.background = color;
}

void SimulatedMediationNetwork::ShowBanner(const std::string& unit) {
  auto it = impl_->banners.find(unit);
  // Returning for a visible banner prevents a second chain of impressions beside the running one.
  if (it == impl_->banners.end() || it->second.state.visible) return;
  it->second.state.visible = true;
  ++it->second.impressionRun;
  // If the banner is still loading, the step that completes the load books the first impression.
  if (it->second.state.loaded) impl_->ScheduleImpression(unit, 0);
}

void SimulatedMediationNetwork::HideBanner(const std::string& unit) {
  auto it = impl_->banners.find(unit);
  if (it == impl_->banners.end() || !it->second.state.visible) return;
  it->second.state.visible = false;
  // Voids the booked impression. The banner stays loaded, so the next ShowBanner books an
  // impression without a new load.
  ++it->second.impressionRun;
}

// Steps booked for the view stay in the timers and do nothing when they find it gone or find a
// newer generation.
void SimulatedMediationNetwork::DestroyBanner(const std::string& unit) { impl_->banners.erase(unit); }

std::optional<BannerState> SimulatedMediationNetwork::Banner(const std::string& unit) const {
  auto it = impl_->banners.find(unit);
  if (it == impl_->banners.end()) return std::nullopt;
  return it->second.state;
}

void SimulatedMediationNetwork::LoadInterstitial(const std::string& unit) { impl_->Load(AdFormat::Interstitial, unit); }

bool SimulatedMediationNetwork::IsInterstitialReady(const std::string& unit) const {
  return impl_->IsReady(AdFormat::Interstitial, unit);
}

void SimulatedMediationNetwork::ShowInterstitial(const std::string& unit, const std::string& placement,
                                                 const std::string&) {
  impl_->Show(AdFormat::Interstitial, unit, placement);
}

void SimulatedMediationNetwork::LoadRewarded(const std::string& unit) { impl_->Load(AdFormat::Rewarded, unit); }

bool SimulatedMediationNetwork::IsRewardedReady(const std::string& unit) const {
  return impl_->IsReady(AdFormat::Rewarded, unit);
}

void SimulatedMediationNetwork::ShowRewarded(const std::string& unit, const std::string& placement,
                                             const std::string&) {
  impl_->Show(AdFormat::Rewarded, unit, placement);
}

const AdNetworkStats& SimulatedMediationNetwork::Stats() const { return impl_->stats; }

// Restarts the random sequence from the new seed. Steps already booked keep their times, and loads
// under way keep the outcome they drew.
void SimulatedMediationNetwork::SetProfile(const AdProfile& profile) {
  impl_->profile = profile;
  impl_->generator.seed(profile.seed);
}

const AdProfile& SimulatedMediationNetwork::Profile() const { return impl_->profile; }

bool SimulatedMediationNetwork::HasSdkKey() const { return !impl_->sdkKey.empty(); }

size_t SimulatedMediationNetwork::PendingSteps() const { return impl_->timers.Pending(); }

}  // namespace platform::ads
