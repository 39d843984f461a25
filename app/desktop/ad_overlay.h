#pragma once
// How a shown ad looks in the window: a full-screen overlay over the game with the network's name,
// a countdown, then a close button, and for a rewarded ad the moment the reward is earned; and the
// banner at the bottom centre while one is shown.

#include <optional>

#include "app/runner/player_ad_viewer.h"
#include "engine/math/vec.h"

namespace desktop {

class Canvas2D;

/// What a press on the overlay hits.
enum class AdHit { None, Close, Body };

class AdOverlay {
 public:
  explicit AdOverlay(app::PlayerAdViewer& viewer) : viewer_(viewer) {}

  bool IsOpen() const { return viewer_.Current().has_value(); }
  /// The close button is there (the countdown ran out).
  bool CanClose(double now) const;
  /// Earns the reward of a rewarded ad once its countdown has run out; returns whether it did now.
  bool Update(double now);
  /// For runs nobody watches (a screenshot of an autoplay): once the countdown has run out, earns a
  /// rewarded ad's reward when `earnReward` and closes the ad, as the headless viewer does. Returns
  /// whether it closed one.
  bool AutoAct(double now, bool earnReward);
  /// Where a press at `point` lands, in pixels of a viewport of `size` (origin bottom-left).
  AdHit HitTest(engine::Vec2 point, engine::Vec2 size, double now) const;

  /// Draws the open ad over a viewport of `size` pixels (nothing when none is open).
  void Draw(Canvas2D& canvas, engine::Vec2 size, double now) const;
  /// Draws a shown banner at the bottom centre of a viewport of `size`; `background` its colour.
  static void DrawBanner(Canvas2D& canvas, engine::Vec2 size, engine::Color background, const std::string& network);

 private:
  app::PlayerAdViewer& viewer_;
};

/// The banner of the running game's ad network when it is shown and filled, with its background.
std::optional<engine::Color> ShownBannerColor(const app::PlayerAdViewer& viewer);

}  // namespace desktop
