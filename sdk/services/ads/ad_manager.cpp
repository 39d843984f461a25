/*
 * Gates the game's ad requests and forwards those that pass to the one mediation adapter held in
 * the run's state. `Init` has to come first: until it sets `isInitialized`, no request reaches an
 * adapter. The adapter reports its load results back through two static callbacks, which count
 * failures and start reloads. Pacing values live in the same state as the adapter, so they survive
 * a second `Init` and vanish with `Reset`.
 */
#include "sdk/services/ads/ad_manager.h"

#include <utility>

#include "engine/core/clock.h"
#include "engine/core/run_context.h"
#include "sdk/data/data_model.h"
#include "sdk/services/ads/mediation_applovin_max.h"
#include "sdk/services/ads/mediation_ironsource.h"
#include "sdk/services/analytics/apps_flyer_manager.h"

namespace sdk {

struct AdManager::State {
  std::string applovinKey;
  std::string banner_unit_id;
  std::string intersititial_unit_id;
  std::string rewarded_unit_id;
  std::string ironsourceiOSKey;
  std::string ironsourceAndroidKey;
  // Failed loads since the last success or the last reload started from here, counted apart for
  // the two kinds of ad.
  int32_t intersititial_retryAttempt = 0;
  int32_t rewarded_retryAttempt = 0;
  bool isInitialized = false;
  std::unique_ptr<IMediation> mediation;
  int32_t AdsLevelStepSayac = 0;
  // Starting at the present moment makes the first interstitial wait out `AdsTime` too when pacing
  // goes by time.
  engine::DateTime LastInterstitial = engine::Clock::Now();
  IntersititialCallback intersititialCallback;
  RewardedResponse failRewardedResponse;
  IntersititalResponse failIntersititialResponse;

  // The adapter goes first, while the state it may report to still exists.
  ~State() { mediation.reset(); }
};

namespace {

using AdsEvents = AppsFlyerManager::AdsEvents;

void Run(const AdManager::IntersititialCallback& callback) {
  if (callback) callback();
}

}  // namespace

// Hands out the slot without filling it, so a caller can see that the state is gone instead of
// creating a new one.
std::unique_ptr<AdManager::State>& AdManager::StateSlot() {
  return engine::RunContext::Current().Get<std::unique_ptr<State>>();
}

AdManager::State& AdManager::GetState() {
  auto& slot = StateSlot();
  if (!slot) slot = std::make_unique<State>();
  return *slot;
}

void AdManager::Reset() {
  // The old adapter goes first, while the state it may report to still exists.
  if (auto& slot = StateSlot()) slot->mediation.reset();
  // `unique_ptr::reset` nulls the slot before it destroys the state. An adapter still alive here
  // that called `GetState` from its destructor would therefore create a second state.
  StateSlot().reset();
  isTest = false;
}

void AdManager::Init(const std::string& applovinKey, const std::string& banner_unit_id,
                     const std::string& intersititial_unit_id, const std::string& rewarded_unit_id) {
  State& s = GetState();
  s.applovinKey = applovinKey;
  s.banner_unit_id = banner_unit_id;
  s.intersititial_unit_id = intersititial_unit_id;
  s.rewarded_unit_id = rewarded_unit_id;
  // The old adapter is destroyed before the new one is built, so two never report into the same
  // state. While the new one is being constructed the pointer is null, which the fail callbacks
  // test for.
  s.mediation.reset();
  s.mediation = std::make_unique<MediationApplovinMAX>(applovinKey, banner_unit_id, intersititial_unit_id,
                                                       rewarded_unit_id, &AdManager::OnIntersititialFailCallback,
                                                       &AdManager::OnRewardedFailCallback);
  s.isInitialized = true;
}

void AdManager::Init(const std::string& ironsourceiOSKey, const std::string& ironsourceAndroidKey) {
  State& s = GetState();
  s.ironsourceiOSKey = ironsourceiOSKey;
  s.ironsourceAndroidKey = ironsourceAndroidKey;
  s.mediation.reset();
  s.mediation = std::make_unique<MediationIronsource>(ironsourceiOSKey, ironsourceAndroidKey,
                                                      &AdManager::OnIntersititialFailCallback,
                                                      &AdManager::OnRewardedFailCallback);
  s.isInitialized = true;
}

void AdManager::ShowBanner() {
  State& s = GetState();
  if (s.isInitialized && DataModel::IsAdActive().Value()) s.mediation->ShowBanner();
}

void AdManager::HideBanner() {
  State& s = GetState();
  if (s.isInitialized) s.mediation->HideBanner();
}

void AdManager::ShowIntersititial(IntersititialCallback callback) {
  State& s = GetState();
  if (!s.isInitialized) return Run(callback);
  IMediation& mediation = *s.mediation;
  // An earned reward cancels exactly one later opportunity, which counts for nothing.
  if (!DataModel::IsAdActive().Value() || mediation.justWatchedVideoAds()) {
    if (mediation.justWatchedVideoAds()) mediation.justWatchedVideoAds(false);
    return Run(callback);
  }
  const double elapsed = (engine::Clock::Now() - s.LastInterstitial).TotalSeconds();
  // Levels up to and including the threshold return before the counter moves. With `AdsStartsFrom`
  // 3, level 4 is the first whose requests are counted.
  if (DataModel::CurrentLevel().Value() <= DataModel::AdsStartsFrom().Value()) return Run(callback);
  ++s.AdsLevelStepSayac;
  const int32_t step = DataModel::AdsLevelStep().Value();
  // A step of -1 selects pacing by time, and the step test below then passes, since the counter is
  // at least 1. With a step of 3, two requests return and the third goes on, whatever the time.
  if (step == -1 && elapsed < DataModel::AdsTime().Value()) return Run(callback);
  if (s.AdsLevelStepSayac < step) return Run(callback);
  if (mediation.IsIntersititialReady()) {
    // Both pacing values restart only when an ad is really shown. If none is ready the counter
    // stays at or above the step, so the next request passes the step test again.
    s.LastInterstitial = engine::Clock::Now();
    s.AdsLevelStepSayac = 0;
    s.intersititialCallback = callback;
    AppsFlyerManager::SendAdEvent(AdsEvents::Interstitial_Show);
    mediation.ShowIntersititial(std::move(callback));
  } else {
    Run(callback);
    AppsFlyerManager::SendAdEvent(AdsEvents::Interstitial_Request);
    // The callback may have reset the manager; look the adapter up again.
    if (StateSlot() && StateSlot()->mediation) StateSlot()->mediation->LoadIntersititial();
  }
}

// The step counter is left as it is, so a forced ad does not use up the paced one. Closing it
// still moves `LastInterstitial` when the MAX adapter is in use.
void AdManager::ForceShowIntersititial(IntersititialCallback callback) {
  State& s = GetState();
  if (!s.isInitialized) return;
  IMediation& mediation = *s.mediation;
  if (!DataModel::IsAdActive().Value() || mediation.justWatchedVideoAds()) {
    if (mediation.justWatchedVideoAds()) mediation.justWatchedVideoAds(false);
    return Run(callback);
  }
  if (mediation.IsIntersititialReady()) {
    s.intersititialCallback = callback;
    AppsFlyerManager::SendAdEvent(AdsEvents::Interstitial_Show);
    mediation.ShowIntersititial(std::move(callback));
  } else {
    Run(callback);
    AppsFlyerManager::SendAdEvent(AdsEvents::Interstitial_Request);
    // After the callback `s` and `mediation` may refer to destroyed objects, so only the slot is
    // consulted.
    if (StateSlot() && StateSlot()->mediation) StateSlot()->mediation->LoadIntersititial();
  }
}

void AdManager::ShowRewarded(RewardedCallback callback) {
  State& s = GetState();
  if (!s.isInitialized) {
    if (callback) callback(s.failRewardedResponse);
    return;
  }
  // Rewarded requests do not look at `IsAdActive`: players with ads switched off can still earn
  // rewards.
  if (s.mediation->IsRewardedReady()) return s.mediation->ShowRewarded(std::move(callback));
  if (isTest) return s.mediation->OnRewardedClose();
  if (callback) callback(s.failRewardedResponse);
}

void AdManager::ShowRewarded(RewardedCallback callback, int32_t data) {
  State& s = GetState();
  if (!s.isInitialized) {
    if (callback) callback(s.failRewardedResponse);
    return;
  }
  if (s.mediation->IsRewardedReady()) return s.mediation->ShowRewarded(data, std::move(callback));
  if (isTest) return s.mediation->OnRewardedClose();
  if (callback) callback(s.failRewardedResponse);
}

// 0 reports a loaded ad and clears the count. Any other value is one more failure: the first and
// second only raise the count, the third starts a load and sets it back to 0.
void AdManager::OnIntersititialFailCallback(int32_t attemptCount) {
  State& s = GetState();
  if (attemptCount != 0) {
    ++s.intersititial_retryAttempt;
    if (s.intersititial_retryAttempt < 3) return;
    if (s.mediation) s.mediation->LoadIntersititial();
  }
  s.intersititial_retryAttempt = 0;
}

// Same rule as for interstitials, on a separate count, so failures of one kind do not bring
// forward a reload of the other.
void AdManager::OnRewardedFailCallback(int32_t attemptCount) {
  State& s = GetState();
  if (attemptCount != 0) {
    ++s.rewarded_retryAttempt;
    if (s.rewarded_retryAttempt < 3) return;
    if (s.mediation) s.mediation->LoadRewarded();
  }
  s.rewarded_retryAttempt = 0;
}

engine::DateTime AdManager::LastInterstitial() { return GetState().LastInterstitial; }

void AdManager::LastInterstitial(engine::DateTime when) { GetState().LastInterstitial = when; }

bool AdManager::IsInitialized() { return GetState().isInitialized; }

IMediation* AdManager::GetMediation() { return GetState().mediation.get(); }

int32_t AdManager::AdsLevelStepSayac() { return GetState().AdsLevelStepSayac; }

}  // namespace sdk
