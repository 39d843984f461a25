#pragma once
// The local stand-in for the ad-mediation network. It loads, fills, fails and pays as its profile
// says, draws every chance from a generator seeded by the profile, and raises each event from the
// engine's service queue a frame or more after the call that caused it.
//
// Its delays run on unscaled game time (`Time::UnscaledTimeSinceStart` of the current runtime):
// an ad plays outside the game, so a game paused by a time scale of 0 must not freeze an ad's
// countdown or a load, while a headless run with its fixed frame time stays reproducible.

#include <memory>

#include "platform/ads/ad_profile.h"
#include "platform/ads/ad_viewer.h"
#include "platform/ads/mediation_network.h"

namespace platform::ads {

class SimulatedMediationNetwork final : public IMediationNetwork {
 public:
  /// `viewer` watches the shown ads; nullptr makes a viewer that follows `profile`.
  explicit SimulatedMediationNetwork(AdProfile profile, std::shared_ptr<IAdViewer> viewer = nullptr);
  ~SimulatedMediationNetwork() override;
  SimulatedMediationNetwork(const SimulatedMediationNetwork&) = delete;
  SimulatedMediationNetwork& operator=(const SimulatedMediationNetwork&) = delete;

  MediationNetworkEvents& Events() override;

  void SetSdkKey(const std::string& key) override;
  void Initialize() override;
  bool IsInitialized() const override;
  SdkConfiguration Configuration() const override;

  void CreateBanner(const std::string& unit, BannerPosition position) override;
  void SetBannerBackgroundColor(const std::string& unit, Color color) override;
  void ShowBanner(const std::string& unit) override;
  void HideBanner(const std::string& unit) override;
  void DestroyBanner(const std::string& unit) override;
  std::optional<BannerState> Banner(const std::string& unit) const override;

  void LoadInterstitial(const std::string& unit) override;
  bool IsInterstitialReady(const std::string& unit) const override;
  void ShowInterstitial(const std::string& unit, const std::string& placement,
                        const std::string& customData) override;

  void LoadRewarded(const std::string& unit) override;
  bool IsRewardedReady(const std::string& unit) const override;
  void ShowRewarded(const std::string& unit, const std::string& placement,
                    const std::string& customData) override;

  const AdNetworkStats& Stats() const override;

  /// Behaves as `profile` says from now on (the generator starts again from its seed); loads and
  /// shows already under way keep what was drawn for them. For tests and a developer menu.
  void SetProfile(const AdProfile& profile);
  const AdProfile& Profile() const;
  /// True when the SDK was given a non-empty key (the key itself is not readable).
  bool HasSdkKey() const;
  /// Timed steps still waiting (loads, shows, the headless viewer's acts).
  size_t PendingSteps() const;

  /// The network's state; defined (and usable) only inside its source file.
  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};

}  // namespace platform::ads
