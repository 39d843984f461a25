#pragma once
// The contract between the ad manager and one ad-mediation network adapter. Every call comes from
// the main thread; the adapter answers through the callbacks given to it, on the main thread.

#include <any>
#include <cstdint>
#include <functional>

#include "sdk/services/ads/intersitital_response.h"
#include "sdk/services/ads/rewarded_response.h"

namespace sdk {

class IMediation {
 public:
  /// Load result of one kind of ad: 1 after a failed load, 0 after a successful one.
  using LoadResultCallback = std::function<void(int32_t)>;
  using IntersititialCallback = std::function<void()>;
  using IntersititialDataCallback = std::function<void(const IntersititalResponse&)>;
  using RewardedCallback = std::function<void(const RewardedResponse&)>;

  virtual ~IMediation() = default;

  /// Creates the banner view (hidden until shown).
  virtual void LoadBanner() = 0;
  virtual void ShowBanner() = 0;
  virtual void HideBanner() = 0;
  /// Removes the banner view.
  virtual void DestroyBanner() = 0;

  /// Set by the adapter when the player earns a rewarded ad; cleared by the ad manager.
  virtual bool justWatchedVideoAds() const = 0;
  virtual void justWatchedVideoAds(bool value) = 0;

  /// An interstitial is loaded and can be shown now; may start a load when it answers false.
  virtual bool IsIntersititialReady() = 0;
  virtual void LoadIntersititial() = 0;
  /// Shows the loaded interstitial; `callback` runs once when the player closes it.
  virtual void ShowIntersititial(IntersititialCallback callback) = 0;
  /// The same, answering with an `IntersititalResponse` that carries `data`.
  virtual void ShowIntersititial(IntersititialDataCallback callback, std::any data) = 0;

  /// A rewarded ad is loaded.
  virtual bool IsRewardedReady() = 0;
  virtual void LoadRewarded() = 0;
  /// Shows the loaded rewarded ad; `callback` runs once when it closes, with `data` in the answer.
  virtual void ShowRewarded(int32_t data, RewardedCallback callback) = 0;
  /// The same with `data` -1.
  virtual void ShowRewarded(RewardedCallback callback) = 0;

  virtual void OnIntersititialClose() = 0;
  virtual void OnRewardedClose() = 0;
};

}  // namespace sdk
