#pragma once
// The viewer of shown ads that acts only when told: by the player in the desktop window (its close
// button, a tap on the ad, the reward moment at the end of the countdown) or by the "ad" events of
// an input script, so that a recorded session replays its ads at the same frames.

#include <memory>
#include <optional>
#include <string>

#include "platform/ads/ad_viewer.h"

namespace app {

class PlayerAdViewer final : public platform::ads::IAdViewer {
 public:
  /// The full-screen ad on screen now.
  struct Showing {
    platform::ads::ShownAd ad;
    /// Unscaled seconds of the current runtime when it appeared.
    double shownAt = 0;
    bool rewardEarned = false;
  };

  void Present(const platform::ads::ShownAd& ad, std::shared_ptr<platform::ads::AdViewerSession> session) override;
  void BannerImpression(const platform::ads::ShownAd& ad,
                        std::shared_ptr<platform::ads::AdViewerSession> session) override;

  /// Nothing when no full-screen ad is open.
  std::optional<Showing> Current() const;
  /// Seconds left of the countdown of the open ad at unscaled time `now` (0 once it ran out).
  double SecondsLeft(double now) const;

  // The player's acts on the open ad; each returns whether it did anything.
  bool Click();
  /// Rewarded ads only, once.
  bool EarnReward();
  bool Close();
  /// "close", "reward" or "click" (the input script's words); false for another word too.
  bool Act(const std::string& action);

  /// The unit of the last banner that made an impression; empty before any.
  const std::string& BannerUnit() const { return bannerUnit_; }
  int BannerImpressions() const { return bannerImpressions_; }

 private:
  std::shared_ptr<platform::ads::AdViewerSession> session_;
  Showing showing_;
  std::string bannerUnit_;
  int bannerImpressions_ = 0;
};

}  // namespace app
