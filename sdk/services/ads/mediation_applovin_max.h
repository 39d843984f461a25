#pragma once
// The AppLovin MAX adapter: starts the mediation network's SDK, creates and loads the banner, the
// interstitial and the rewarded ad, shows them, turns the network's events into the ad manager's
// callbacks and reports every impression, click, completion, failure and paid revenue to analytics.
//
// One thing goes beyond a bare relay of the network: an interstitial or rewarded ad that fails to
// display after the show began answers its pending callback (the interstitial continuation runs,
// the rewarded callback hears `isRewardedCompleted` false), so that a result screen waiting for it
// always carries on.

#include <memory>
#include <string>

#include "engine/core/datetime.h"
#include "platform/ads/mediation_network.h"
#include "sdk/services/ads/i_mediation.h"
#include "sdk/services/ads/max_sdk_revenue_data.h"

namespace sdk {

class MediationApplovinMAX final : public IMediation {
 public:
  using AdInfo = platform::ads::AdInfo;
  using AdError = platform::ads::AdError;

  /// Starts the SDK with `applovinKey` over the network this build talks to. An empty or blank
  /// `banner_unit_id` turns every banner operation off.
  MediationApplovinMAX(const std::string& applovinKey, const std::string& banner_unit_id,
                       const std::string& intersititial_unit_id, const std::string& rewarded_unit_id,
                       LoadResultCallback intersititialFailCallback, LoadResultCallback rewardedFailCallback);
  /// The same over a given network (tests and tools).
  MediationApplovinMAX(std::unique_ptr<platform::ads::IMediationNetwork> network, const std::string& applovinKey,
                       const std::string& banner_unit_id, const std::string& intersititial_unit_id,
                       const std::string& rewarded_unit_id, LoadResultCallback intersititialFailCallback,
                       LoadResultCallback rewardedFailCallback);
  ~MediationApplovinMAX() override;

  void LoadBanner() override;
  void ShowBanner() override;
  void HideBanner() override;
  void DestroyBanner() override;
  bool justWatchedVideoAds() const override { return _justWatchedVideoAds; }
  void justWatchedVideoAds(bool value) override { _justWatchedVideoAds = value; }
  bool IsIntersititialReady() override;
  void LoadIntersititial() override;
  void ShowIntersititial(IntersititialCallback callback) override;
  void ShowIntersititial(IntersititialDataCallback callback, std::any data) override;
  bool IsRewardedReady() override;
  void LoadRewarded() override;
  void ShowRewarded(int32_t data, RewardedCallback callback) override;
  void ShowRewarded(RewardedCallback callback) override;
  void OnIntersititialClose() override;
  void OnRewardedClose() override;

  // Handlers of the network's events, subscribed in this order once the SDK is initialised.
  void OnInterstitialReady(const std::string& adUnitId, const AdInfo& adInfo);
  void OnInterstitialShow(const std::string& adUnitId, const AdInfo& adInfo);
  void OnInterstitialClick(const std::string& adUnitId, const AdInfo& adInfo);
  void OnInterstitialDismiss(const std::string& adUnitId, const AdInfo& adInfo);
  void OnInterstitialFailToShow(const std::string& adUnitId, const AdError& error, const AdInfo& adInfo);
  void OnInterstitialFailToLoad(const std::string& adUnitId, const AdError& error);
  /// A paid impression of any kind; `format` is "interstitial", "banner" or "video".
  void OnRewardedAdRevenuePaid(const std::string& format, const std::string& adUnitId, const AdInfo& adInfo);
  void OnBannerClick(const std::string& adUnitId, const AdInfo& adInfo);
  void OnBannerVideoComplete(const std::string& adUnitId, const AdInfo& adInfo);
  void OnRewardedAdLoadedEvent(const std::string& adUnitId, const AdInfo& adInfo);
  void OnRewardedAdLoadFailedEvent(const std::string& adUnitId, const AdError& error);
  void OnVideoShow(const std::string& adUnitId, const AdInfo& adInfo);
  void OnVideoDismiss(const std::string& adUnitId, const AdInfo& adInfo);
  void OnVideoFailToShow(const std::string& adUnitId, const AdError& error, const AdInfo& adInfo);
  void OnVideoComplete(const std::string& adUnitId, const platform::ads::AdReward& reward, const AdInfo& adInfo);
  // Public but subscribed to nothing: rewarded clicks and these failures are not reported.
  void OnVideoClick(const std::string& adUnitId, const AdInfo& adInfo);
  void OnInterstitialFail(const std::string& adUnitId, const AdError& error);
  void OnVideoFail(const std::string& adUnitId, const AdError& error);

  /// The record of the last paid impression; nullptr before the first.
  std::unique_ptr<MaxSDKRevenueData> revenueData;

  /// When the last interstitial closed; unset (0 ticks) before.
  engine::DateTime LastIntersititial() const { return _lastIntersititial; }
  /// The answers handed to the callbacks.
  const RewardedResponse& response() const { return _response; }
  const IntersititalResponse& intersitialResponse() const { return _intersitialResponse; }
  /// The network underneath. For tools and tests.
  platform::ads::IMediationNetwork& Network() { return *_network; }

 private:
  void OnSdkInitialised();
  bool HasBannerUnit() const;
  void AnswerPendingIntersititial();

  std::unique_ptr<platform::ads::IMediationNetwork> _network;
  std::string applovinKey;
  std::string intersititial_unit_id;
  std::string rewarded_unit_id;
  std::string banner_unit_id;
  bool _justWatchedVideoAds = false;
  IntersititialDataCallback intersititialCallbackWithArgs;
  IntersititialCallback intersititialCallback;
  LoadResultCallback intersititialFailCallback;
  LoadResultCallback rewardedFailCallback;
  RewardedCallback rewardedCallback;
  // A rewarded show waits for its answer; the stored callback itself stays after it was answered.
  bool _rewardedPending = false;
  RewardedResponse _response;
  IntersititalResponse _intersitialResponse;
  engine::DateTime _lastIntersititial;
  bool _subscribed = false;
};

}  // namespace sdk
