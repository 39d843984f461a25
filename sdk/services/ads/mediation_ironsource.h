/*
 * Satisfies the mediation interface with empty operations and readiness checks that answer false.
 * The show calls return without running their callback, so a caller has to test readiness first
 * and must not hold up its flow waiting for an answer.
 */
#pragma once
// The ironSource adapter: a placeholder that never has an ad. Only its reward flag does anything.

#include <string>

#include "sdk/services/ads/i_mediation.h"

namespace sdk {

class MediationIronsource final : public IMediation {
 public:
  /// Keeps none of its arguments.
  MediationIronsource(const std::string& iOSKey, const std::string& androidKey,
                      const LoadResultCallback& intersititialFailCallback,
                      const LoadResultCallback& rewardedFailCallback);

  void LoadBanner() override {}
  void ShowBanner() override {}
  void HideBanner() override {}
  void DestroyBanner() override {}
  bool justWatchedVideoAds() const override { return _justWatchedVideoAds; }
  void justWatchedVideoAds(bool value) override { _justWatchedVideoAds = value; }
  bool IsIntersititialReady() override { return false; }
  void LoadIntersititial() override {}
  void ShowIntersititial(IntersititialCallback) override {}
  void ShowIntersititial(IntersititialDataCallback, std::any) override {}
  bool IsRewardedReady() override { return false; }
  void LoadRewarded() override {}
  // Neither the value nor the callback is stored, so no RewardedResponse is ever produced here.
  void ShowRewarded(int32_t, RewardedCallback) override {}
  void ShowRewarded(RewardedCallback) override {}
  void OnIntersititialClose() override {}
  void OnRewardedClose() override {}

 private:
  // Changes only through the setter above, since no ad completes here.
  bool _justWatchedVideoAds = false;
};

}  // namespace sdk
