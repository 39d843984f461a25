/*
 * Keeps the session of the full-screen ad last presented and passes the player's acts on to it.
 * Each act first asks `Current`, which needs a session that is still open, so an act after the
 * close does nothing and returns false. Banners are only counted, and their session is not kept.
 */
#include "app/runner/player_ad_viewer.h"

#include <algorithm>

#include "engine/core/runtime.h"

namespace app {
namespace {

double UnscaledNow() {
  engine::Runtime* rt = engine::Runtime::Current();
  return rt ? rt->GetTime().UnscaledTimeSinceStart() : 0;
}

}  // namespace

void PlayerAdViewer::Present(const platform::ads::ShownAd& ad,
                             std::shared_ptr<platform::ads::AdViewerSession> session) {
  session_ = std::move(session);
  showing_ = Showing{ad, UnscaledNow(), false};
}

void PlayerAdViewer::BannerImpression(const platform::ads::ShownAd& ad,
                                      std::shared_ptr<platform::ads::AdViewerSession>) {
  bannerUnit_ = ad.adUnit;
  ++bannerImpressions_;
}

std::optional<PlayerAdViewer::Showing> PlayerAdViewer::Current() const {
  if (!session_ || !session_->IsOpen()) return std::nullopt;
  return showing_;
}

double PlayerAdViewer::SecondsLeft(double now) const {
  if (!Current()) return 0;
  // An ad of 5 seconds shown at 10 has 3 left at 12, and 0 from 15 on.
  return std::max(0.0, showing_.ad.closeAfterSeconds - (now - showing_.shownAt));
}

bool PlayerAdViewer::Click() {
  if (!Current()) return false;
  session_->Click();
  return true;
}

bool PlayerAdViewer::EarnReward() {
  if (!Current() || showing_.ad.format != platform::ads::AdFormat::Rewarded || showing_.rewardEarned) return false;
  // Marked before the session is told, so a repeated call returns false, even one made during
  // `EarnReward`.
  showing_.rewardEarned = true;
  session_->EarnReward();
  return true;
}

bool PlayerAdViewer::Close() {
  if (!Current()) return false;
  session_->Close();
  session_.reset();
  return true;
}

bool PlayerAdViewer::Act(const std::string& action) {
  if (action == "close") return Close();
  if (action == "reward") return EarnReward();
  if (action == "click") return Click();
  return false;
}

}  // namespace app
