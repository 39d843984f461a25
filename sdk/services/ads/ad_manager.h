#pragma once
// The one place where the game asks for advertisements: a static facade over one mediation
// adapter. It applies the ads-off switch, the interstitial pacing (a minimum level, then a minimum
// time or a level step between interstitials) and the skip after an earned reward, and answers every
// request through its callback. State belongs to the run (`engine::RunContext`) and is created on
// first use in it.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/datetime.h"
#include "engine/core/run_value.h"
#include "sdk/services/ads/i_mediation.h"

namespace sdk {

class AdManager {
 public:
  using IntersititialCallback = IMediation::IntersititialCallback;
  using RewardedCallback = IMediation::RewardedCallback;

  /// Test switch for rewarded ads: with it set, a rewarded request that finds no loaded ad lets the
  /// adapter's `OnRewardedClose()` answer the previously stored rewarded callback instead of this one.
  static constexpr engine::RunValue<bool, struct AdManagerIsTest> isTest{};

  /// Runs over the AppLovin MAX adapter. A second call replaces the adapter.
  static void Init(const std::string& applovinKey, const std::string& banner_unit_id,
                   const std::string& intersititial_unit_id, const std::string& rewarded_unit_id);
  /// Runs over the ironSource placeholder adapter (no ads).
  static void Init(const std::string& ironsourceiOSKey, const std::string& ironsourceAndroidKey);

  /// Shows the banner when initialised and ads are active.
  static void ShowBanner();
  /// Hides the banner when initialised, whether ads are active or not.
  static void HideBanner();

  /// Runs `callback` once: before returning when no interstitial is shown, else when the shown one
  /// closes (or fails to display). `callback` may be empty.
  static void ShowIntersititial(IntersititialCallback callback);
  /// Shows an interstitial without the level, time and step tests. Before `Init` it returns without
  /// running `callback`.
  static void ForceShowIntersititial(IntersititialCallback callback);
  /// Runs `callback` once; `isRewardedCompleted` is true only when the reward was earned. Without
  /// a loaded ad it answers before returning, with `isRewardedCompleted` false and `data` -1.
  static void ShowRewarded(RewardedCallback callback);
  /// The same; a shown ad answers with `data` in the response.
  static void ShowRewarded(RewardedCallback callback, int32_t data);

  /// When the last interstitial was shown or closed (local clock). Starts at the moment the
  /// manager's state is created.
  static engine::DateTime LastInterstitial();
  static void LastInterstitial(engine::DateTime when);

  static bool IsInitialized();
  /// The adapter, or nullptr before `Init`. For tools and tests.
  static IMediation* GetMediation();
  /// The interstitial step counter of this run.
  static int32_t AdsLevelStepSayac();

  /// Drops the adapter and every value, as a new process would; the next use starts afresh.
  /// For tests and tools.
  static void Reset();

 private:
  struct State;
  static std::unique_ptr<State>& StateSlot();
  static State& GetState();
  static void OnIntersititialFailCallback(int32_t attemptCount);
  static void OnRewardedFailCallback(int32_t attemptCount);
};

}  // namespace sdk
