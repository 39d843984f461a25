/*
 * Drives banner, interstitial and rewarded ads over an `IMediationNetwork` and turns its events
 * into game callbacks, analytics and reloads. The constructor starts the network, and its ready
 * event makes `OnSdkInitialised` subscribe the handlers and begin the first loads. A show call
 * stores the game's callback; a later dismiss or display failure answers it and loads the next ad.
 * Load results go to the owner through the two fail callbacks, 0 for loaded and 1 for failed.
 * Rewarded shows share one `_response`, which the show call resets, the reward event marks and the
 * close delivers.
 */
#include "sdk/services/ads/mediation_applovin_max.h"

#include <utility>

#include "engine/core/clock.h"
#include "sdk/data/data_model.h"
#include "sdk/services/ads/ad_manager.h"
#include "sdk/services/analytics/amplitude_manager.h"
#include "sdk/services/analytics/apps_flyer_ad_revenue_manager.h"
#include "sdk/services/analytics/apps_flyer_manager.h"
#include "sdk/services/outside_services.h"

namespace sdk {
namespace {

using AdsEvents = AppsFlyerManager::AdsEvents;

// True for an empty string as well as for one of whitespace only, since both searches end in
// `npos`.
bool IsBlank(const std::string& text) {
  return text.find_first_not_of(" \t\n\r\f\v") == std::string::npos;
}

}  // namespace

// Takes the network from `Outside()` and delegates; the other constructor lets the caller supply
// one.
MediationApplovinMAX::MediationApplovinMAX(const std::string& applovinKey, const std::string& banner_unit_id,
                                           const std::string& intersititial_unit_id,
                                           const std::string& rewarded_unit_id,
                                           LoadResultCallback intersititialFailCallback,
                                           LoadResultCallback rewardedFailCallback)
    : MediationApplovinMAX(Outside().makeAdNetwork(), applovinKey, banner_unit_id,
                           intersititial_unit_id, rewarded_unit_id, std::move(intersititialFailCallback),
                           std::move(rewardedFailCallback)) {}

// Takes ownership of `network`, which must not be null because the body uses it at once.
MediationApplovinMAX::MediationApplovinMAX(std::unique_ptr<platform::ads::IMediationNetwork> network,
                                           const std::string& applovinKey, const std::string& banner_unit_id,
                                           const std::string& intersititial_unit_id,
                                           const std::string& rewarded_unit_id,
                                           LoadResultCallback intersititialFailCallback,
                                           LoadResultCallback rewardedFailCallback)
    : _network(std::move(network)),
      applovinKey(applovinKey),
      intersititial_unit_id(intersititial_unit_id),
      rewarded_unit_id(rewarded_unit_id),
      banner_unit_id(banner_unit_id),
      intersititialFailCallback(std::move(intersititialFailCallback)),
      rewardedFailCallback(std::move(rewardedFailCallback)) {
  // Subscribing comes before `Initialize`, so a network that reports ready during that call is
  // still heard. The handler may then run inside this constructor, which works because the members
  // are already initialised.
  _network->Events().sdkInitialised.Subscribe([this](const platform::ads::SdkConfiguration&) { OnSdkInitialised(); });
  _network->SetSdkKey(this->applovinKey);
  _network->Initialize();
}

MediationApplovinMAX::~MediationApplovinMAX() = default;

void MediationApplovinMAX::OnSdkInitialised() {
  // A second ready event would otherwise subscribe the handlers again, and one dismissal would
  // then be logged and handled twice.
  if (_subscribed) return;
  _subscribed = true;
  auto& events = _network->Events();
  auto& inter = events.interstitial;
  auto& rewarded = events.rewarded;
  auto& banner = events.banner;
  using S = const std::string&;
  using I = const AdInfo&;
  using E = const AdError&;
  inter.loaded.Subscribe([this](S unit, I info) { OnInterstitialReady(unit, info); });              // 1
  inter.displayed.Subscribe([this](S unit, I info) { OnInterstitialShow(unit, info); });            // 2
  inter.clicked.Subscribe([this](S unit, I info) { OnInterstitialClick(unit, info); });             // 3
  inter.hidden.Subscribe([this](S unit, I info) { OnInterstitialDismiss(unit, info); });            // 4
  inter.displayFailed.Subscribe([this](S unit, E error, I info) { OnInterstitialFailToShow(unit, error, info); });  // 5
  inter.loadFailed.Subscribe([this](S unit, E error) { OnInterstitialFailToLoad(unit, error); });   // 6
  inter.revenuePaid.Subscribe([this](S unit, I info) { OnRewardedAdRevenuePaid("interstitial", unit, info); });  // 7
  // Banner revenue has two subscribers: this one keeps the record, and number 11 sends the
  // analytics.
  banner.revenuePaid.Subscribe([this](S unit, I info) { OnRewardedAdRevenuePaid("banner", unit, info); });       // 8
  rewarded.revenuePaid.Subscribe([this](S unit, I info) { OnRewardedAdRevenuePaid("video", unit, info); });      // 9
  banner.clicked.Subscribe([this](S unit, I info) { OnBannerClick(unit, info); });                  // 10
  banner.revenuePaid.Subscribe([this](S unit, I info) { OnBannerVideoComplete(unit, info); });      // 11
  rewarded.loaded.Subscribe([this](S unit, I info) { OnRewardedAdLoadedEvent(unit, info); });       // 12
  rewarded.loadFailed.Subscribe([this](S unit, E error) { OnRewardedAdLoadFailedEvent(unit, error); });  // 13
  rewarded.displayed.Subscribe([this](S unit, I info) { OnVideoShow(unit, info); });                // 14
  rewarded.hidden.Subscribe([this](S unit, I info) { OnVideoDismiss(unit, info); });                // 15
  rewarded.displayFailed.Subscribe([this](S unit, E error, I info) { OnVideoFailToShow(unit, error, info); });  // 16
  rewarded.rewardReceived.Subscribe(
      [this](S unit, const platform::ads::AdReward& reward, I info) { OnVideoComplete(unit, reward, info); });  // 17

  // A banner and an interstitial only when ads are on at start; rewarded ads in any case.
  if (DataModel::IsAdActive().Value()) {
    LoadBanner();
    // If ads are off now and switched on later, the first `IsIntersititialReady` starts the load
    // that is left out here.
    LoadIntersititial();
  }
  LoadRewarded();
}

// A blank unit id turns the four banner calls below into no-ops, so the network never receives an
// unusable id from them.
bool MediationApplovinMAX::HasBannerUnit() const { return !IsBlank(banner_unit_id); }

void MediationApplovinMAX::LoadBanner() {
  if (!HasBannerUnit()) return;
  _network->CreateBanner(banner_unit_id, platform::ads::BannerPosition::BottomCenter);
  // With all channels at 0 the area behind the banner is transparent.
  _network->SetBannerBackgroundColor(banner_unit_id, platform::ads::Color{0, 0, 0, 0});
}

void MediationApplovinMAX::ShowBanner() {
  if (HasBannerUnit()) _network->ShowBanner(banner_unit_id);
}

void MediationApplovinMAX::HideBanner() {
  if (HasBannerUnit()) _network->HideBanner(banner_unit_id);
}

void MediationApplovinMAX::DestroyBanner() {
  if (HasBannerUnit()) _network->DestroyBanner(banner_unit_id);
}

// Asking has a side effect: a false answer sends a request event and starts a load. Do not poll
// this once per frame.
bool MediationApplovinMAX::IsIntersititialReady() {
  const bool ready = _network->IsInterstitialReady(intersititial_unit_id);
  if (!ready) LoadIntersititial();
  return ready;
}

void MediationApplovinMAX::LoadIntersititial() {
  // Counts load requests, not loaded ads; the event goes out before the outcome is known.
  AppsFlyerManager::SendAdEvent(AdsEvents::Interstitial_Request);
  _network->LoadInterstitial(intersititial_unit_id);
}

void MediationApplovinMAX::ShowIntersititial(IntersititialCallback callback) {
  _intersitialResponse.isIntersititalCompleted = false;
  // One callback is stored and the other form's is cleared, so a leftover from an earlier show
  // cannot be answered by this one. Both are settled before the show call, since the network may
  // report a display failure from inside it.
  intersititialCallback = std::move(callback);
  intersititialCallbackWithArgs = nullptr;
  _network->ShowInterstitial(intersititial_unit_id, "", "");
}

void MediationApplovinMAX::ShowIntersititial(IntersititialDataCallback callback, std::any data) {
  // The value stays in the shared response until the close or display failure hands it to the
  // callback.
  _intersitialResponse.data = std::move(data);
  _intersitialResponse.isIntersititalCompleted = false;
  intersititialCallbackWithArgs = std::move(callback);
  intersititialCallback = nullptr;
  _network->ShowInterstitial(intersititial_unit_id, "", "");
}

// Unlike the interstitial query this only asks and starts no load. New rewarded loads come from a
// close, a display failure or the owner's reaction to failed loads.
bool MediationApplovinMAX::IsRewardedReady() { return _network->IsRewardedReady(rewarded_unit_id); }

void MediationApplovinMAX::LoadRewarded() {
  AppsFlyerManager::SendAdEvent(AdsEvents::Rewarded_Request);
  _network->LoadRewarded(rewarded_unit_id);
}

void MediationApplovinMAX::ShowRewarded(int32_t data, RewardedCallback callback) {
  _response.isRewardedCompleted = false;
  _response.data = data;
  rewardedCallback = std::move(callback);
  // Marks the request as unanswered. It is set before the show call so that a display failure
  // reported during that call still finds it and answers the game.
  _rewardedPending = true;
  _network->ShowRewarded(rewarded_unit_id, "", "");
}

// -1 stands for a request without data.
void MediationApplovinMAX::ShowRewarded(RewardedCallback callback) { ShowRewarded(-1, std::move(callback)); }

void MediationApplovinMAX::AnswerPendingIntersititial() {
  // Both callbacks are taken out before either runs: a callback that asks for the next interstitial
  // stores a new one, which must survive this answer.
  IntersititialCallback plain = std::move(intersititialCallback);
  IntersititialDataCallback withArgs = std::move(intersititialCallbackWithArgs);
  // A moved-from `std::function` has an unspecified value, so both members are emptied explicitly.
  // Otherwise a later close could run an old callback again.
  intersititialCallback = nullptr;
  intersititialCallbackWithArgs = nullptr;
  if (plain) plain();
  if (withArgs) withArgs(_intersitialResponse);
}

void MediationApplovinMAX::OnIntersititialClose() {
  AnswerPendingIntersititial();
  AppsFlyerManager::SendAdEvent(AdsEvents::Interstitial_Completion);
  // The time is taken at the close and replaces the one `AdManager` stored at the show. Time spent
  // watching the ad therefore does not count towards `AdsTime`.
  _lastIntersititial = engine::Clock::Now();
  AdManager::LastInterstitial(_lastIntersititial);
  LoadIntersititial();
}

void MediationApplovinMAX::OnRewardedClose() {
  // Cleared before the callback runs, so a new rewarded request made inside the callback keeps its
  // own pending mark.
  _rewardedPending = false;
  if (rewardedCallback) rewardedCallback(_response);
  // The callback received this same object by reference, so the flag is lowered only after it
  // returns. A callback that keeps the reference would see the reward disappear.
  _response.isRewardedCompleted = false;
  LoadRewarded();
}

// 1
void MediationApplovinMAX::OnInterstitialReady(const std::string&, const AdInfo&) {
  // 0 makes `AdManager` clear its interstitial failure count.
  if (intersititialFailCallback) intersititialFailCallback(0);
}

// 2
void MediationApplovinMAX::OnInterstitialShow(const std::string&, const AdInfo& adInfo) {
  AmplitudeManager::SendAdShowEvent(adInfo.networkName, adInfo.adUnitIdentifier);
  AppsFlyerManager::SendAdEvent(AdsEvents::Interstitial_Show);
}

// 3
void MediationApplovinMAX::OnInterstitialClick(const std::string&, const AdInfo& adInfo) {
  // The first argument tells clicks from completions: true here, false in the handlers that report
  // a finished ad.
  AmplitudeManager::SendAdClickRCompleteEvent(true, adInfo.networkName, static_cast<float>(adInfo.revenue),
                                              adInfo.adUnitIdentifier);
}

// 4
void MediationApplovinMAX::OnInterstitialDismiss(const std::string&, const AdInfo& adInfo) {
  const auto revenue = static_cast<float>(adInfo.revenue);
  AmplitudeManager::SendAdClickRCompleteEvent(false, adInfo.networkName, revenue, adInfo.adUnitIdentifier);
  // Revenue is sent to AppsFlyer at the dismissal. The revenue event of the same ad only updates
  // `revenueData`, so logging there as well would count it twice.
  AppsFlyerAdRevenueManager::LogRevenue(adInfo.networkName, revenue);
  // Comes last because it hands control to the game's callback; the analytics above are already
  // sent by then.
  OnIntersititialClose();
}

// 5
void MediationApplovinMAX::OnInterstitialFailToShow(const std::string&, const AdError& error, const AdInfo& adInfo) {
  AmplitudeManager::SendAdFailedEvent(adInfo.networkName, error.mediatedNetworkErrorCode);
  // `LastInterstitial` is not touched on this path, so after a paced request the time stored just
  // before the show remains.
  LoadIntersititial();
  // The game waits for this answer to leave its result screen.
  AnswerPendingIntersititial();
}

// 6
void MediationApplovinMAX::OnInterstitialFailToLoad(const std::string&, const AdError&) {
  // Only reports the failure. Whether to load again is left to `AdManager`, which does so at the
  // third failure in a row.
  if (intersititialFailCallback) intersititialFailCallback(1);
}

// 7, 8, 9
void MediationApplovinMAX::OnRewardedAdRevenuePaid(const std::string& format, const std::string&,
                                                   const AdInfo& adInfo) {
  // One handler serves three ad kinds, told apart by `format`. The record is filled completely
  // before it replaces the previous one, so `revenueData` never holds a half-written impression.
  auto record = std::make_unique<MaxSDKRevenueData>();
  // The country belongs to the network's configuration; the other values come from the ad or from
  // `format`.
  record->country = _network->Configuration().countryCode;
  record->network_name = adInfo.networkName;
  record->adunit_id = adInfo.adUnitIdentifier;
  record->adunit_format = format;
  record->placement = adInfo.placement;
  record->creative_id = adInfo.creativeIdentifier;
  record->revenue = static_cast<float>(adInfo.revenue);
  revenueData = std::move(record);
}

// 10
void MediationApplovinMAX::OnBannerClick(const std::string&, const AdInfo& adInfo) {
  AmplitudeManager::LogAdEvent("in_level", "-", "banner");
  AmplitudeManager::SendAdClickRCompleteEvent(true, adInfo.networkName, static_cast<float>(adInfo.revenue),
                                              adInfo.adUnitIdentifier);
}

// 11
void MediationApplovinMAX::OnBannerVideoComplete(const std::string&, const AdInfo& adInfo) {
  // This runs on the banner's revenue event, so a banner counts as completed each time an
  // impression is paid, and its revenue is logged here.
  const auto revenue = static_cast<float>(adInfo.revenue);
  AmplitudeManager::LogAdEvent("in_level", "-", "banner");
  AmplitudeManager::SendAdClickRCompleteEvent(false, adInfo.networkName, revenue, adInfo.adUnitIdentifier);
  AppsFlyerAdRevenueManager::LogRevenue(adInfo.networkName, revenue);
}

// 12
void MediationApplovinMAX::OnRewardedAdLoadedEvent(const std::string&, const AdInfo&) {
  // 0 ends the run of rewarded failures that `AdManager` counts.
  if (rewardedFailCallback) rewardedFailCallback(0);
}

// 13
void MediationApplovinMAX::OnRewardedAdLoadFailedEvent(const std::string&, const AdError&) {
  if (rewardedFailCallback) rewardedFailCallback(1);
}

// 14
void MediationApplovinMAX::OnVideoShow(const std::string&, const AdInfo& adInfo) {
  // Lowers the flag once more as the video appears, so only a reward event that follows can raise
  // it.
  _response.isRewardedCompleted = false;
  AmplitudeManager::SendAdShowEvent(adInfo.networkName, adInfo.adUnitIdentifier);
  AppsFlyerManager::SendAdEvent(AdsEvents::Rewarded_Show);
}

// 15
void MediationApplovinMAX::OnVideoDismiss(const std::string&, const AdInfo&) { OnRewardedClose(); }

// 16
void MediationApplovinMAX::OnVideoFailToShow(const std::string&, const AdError& error, const AdInfo& adInfo) {
  AmplitudeManager::SendAdFailedEvent(adInfo.networkName, error.mediatedNetworkErrorCode);
  LoadRewarded();
  // The game waits for this answer; it says that no reward was earned.
  if (_rewardedPending) {
    // The pending mark keeps this to one answer: a failure event that arrives after the request
    // was answered only logs and reloads.
    _rewardedPending = false;
    _response.isRewardedCompleted = false;
    if (rewardedCallback) rewardedCallback(_response);
  }
}

// 17
void MediationApplovinMAX::OnVideoComplete(const std::string&, const platform::ads::AdReward&, const AdInfo& adInfo) {
  // `AdManager` reads this at the next interstitial request, skips that ad and clears the flag.
  _justWatchedVideoAds = true;
  // Nothing is answered yet. The dismiss event delivers the response, so the reward has to be
  // recorded before it: reward then dismiss gives true, dismiss alone gives false.
  _response.isRewardedCompleted = true;
  const auto revenue = static_cast<float>(adInfo.revenue);
  AmplitudeManager::SendAdClickRCompleteEvent(false, adInfo.networkName, revenue, adInfo.adUnitIdentifier);
  AppsFlyerAdRevenueManager::LogRevenue(adInfo.networkName, revenue);
  AppsFlyerManager::SendAdEvent(AdsEvents::Rewarded_Completion);
}

void MediationApplovinMAX::OnVideoClick(const std::string&, const AdInfo& adInfo) {
  AmplitudeManager::SendAdClickRCompleteEvent(true, adInfo.networkName, static_cast<float>(adInfo.revenue),
                                              adInfo.adUnitIdentifier);
}

void MediationApplovinMAX::OnInterstitialFail(const std::string&, const AdError&) {}

void MediationApplovinMAX::OnVideoFail(const std::string&, const AdError&) { LoadRewarded(); }

}  // namespace sdk
