/*
 * Shows an open ad over the game and decides what time and presses do to it. The ad's state lives
 * in the viewer: Update and AutoAct change it there, while HitTest and Draw only read it. Both of
 * those take the close button's place from the same helper and its timing from `now`, so they need
 * the same size and clock to agree. The banner is separate: ShownBannerColor tells whether to draw
 * one and in what colour, and DrawBanner paints it.
 */
#include "app/desktop/ad_overlay.h"

#include <cmath>
#include <string>

#include "app/desktop/canvas_2d.h"
#include "sdk/services/ads/ad_manager.h"
#include "sdk/services/ads/mediation_applovin_max.h"

namespace desktop {
namespace {

using engine::Color;
using engine::Vec2;

// Layout in fractions of the viewport's height, so the overlay keeps its look at any size.
constexpr float kCloseRadius = 0.032f;
// Runs from the edges to the button's centre, so it has to stay larger than the radius: 0.05 -
// 0.032 leaves a gap of 0.018 of the height.
constexpr float kCloseMargin = 0.05f;

// Both offsets use the height, which keeps the button equally far from the top and right edges:
// 540 x 960 gives a centre at (492, 912).
Vec2 CloseCentre(Vec2 size) {
  const float u = size.y;
  return {size.x - kCloseMargin * u, size.y - kCloseMargin * u};
}

}  // namespace

bool AdOverlay::CanClose(double now) const { return IsOpen() && viewer_.SecondsLeft(now) <= 0; }

bool AdOverlay::Update(double now) {
  const auto showing = viewer_.Current();
  // The rewardEarned test stops a second reward: the ad stays open after the first, and later
  // frames end here.
  if (!showing || showing->ad.format != platform::ads::AdFormat::Rewarded || showing->rewardEarned) return false;
  if (viewer_.SecondsLeft(now) > 0) return false;
  return viewer_.EarnReward();
}

bool AdOverlay::AutoAct(double now, bool earnReward) {
  if (!IsOpen() || viewer_.SecondsLeft(now) > 0) return false;
  // The reward goes first, while the ad is still the shown one. Its result is dropped, as the
  // caller is told only about the closing.
  if (earnReward) viewer_.EarnReward();
  return viewer_.Close();
}

AdHit AdOverlay::HitTest(Vec2 point, Vec2 size, double now) const {
  if (!IsOpen()) return AdHit::None;
  const Vec2 c = CloseCentre(size);
  // The close button takes presses a little outside its circle: it is small on a phone.
  if (CanClose(now) && Vec2::Distance(point, c) <= kCloseRadius * size.y * 1.5f) return AdHit::Close;
  // Until the countdown ends, a press on the ring lands here too, and the host treats it as a
  // click on the ad.
  return AdHit::Body;
}

void AdOverlay::Draw(Canvas2D& canvas, Vec2 size, double now) const {
  const auto showing = viewer_.Current();
  if (!showing) return;
  const float u = size.y;
  const bool rewarded = showing->ad.format == platform::ads::AdFormat::Rewarded;
  const double left = viewer_.SecondsLeft(now);
  // The floor keeps the divisions by `total` finite for an ad that can be closed at once.
  const double total = std::max(0.001, showing->ad.closeAfterSeconds);

  // The whole screen belongs to the ad.
  canvas.GradientRect({0, 0}, size, Color{0.05f, 0.06f, 0.16f, 1}, Color{0.22f, 0.1f, 0.36f, 1});
  // The creative: a plain card that says it is a sample.
  const Vec2 cardMin{size.x * 0.1f, u * 0.3f}, cardMax{size.x * 0.9f, u * 0.72f};
  canvas.RoundedRect(cardMin + Vec2{0, -u * 0.008f}, cardMax + Vec2{0, -u * 0.008f}, u * 0.03f, {0, 0, 0, 0.35f});
  canvas.RoundedRect(cardMin, cardMax, u * 0.03f, {0.98f, 0.78f, 0.22f, 1});
  const Vec2 mid{(cardMin.x + cardMax.x) / 2, 0};
  const float pulse = 0.5f + 0.5f * static_cast<float>(std::sin(now * 4));
  canvas.Disc({mid.x, u * 0.58f}, u * (0.075f + 0.006f * pulse), {1, 1, 1, 0.9f});
  canvas.Disc({mid.x, u * 0.58f}, u * 0.06f, {0.9f, 0.3f, 0.35f, 1});
  canvas.GameText("SAMPLE AD", {mid.x, u * 0.46f}, u * 0.045f, {1, 1, 1, 1});
  canvas.RoundedRect({mid.x - size.x * 0.25f, u * 0.33f}, {mid.x + size.x * 0.25f, u * 0.39f}, u * 0.02f,
                     {0.2f, 0.75f, 0.35f, 1});
  canvas.GameText("LEARN MORE", {mid.x, u * 0.36f}, u * 0.03f, {1, 1, 1, 1});
  canvas.Text("Ad", {u * 0.025f, size.y - u * 0.045f}, u * 0.025f, {1, 1, 1, 0.8f});
  canvas.Text(showing->ad.networkName + (rewarded ? " rewarded video" : " interstitial"),
              {u * 0.025f, u * 0.025f}, u * 0.018f, {1, 1, 1, 0.55f});

  const Vec2 c = CloseCentre(size);
  if (left > 0) {
    // The countdown: a ring that empties, with the seconds left inside.
    const float frac = static_cast<float>(left / total);
    canvas.Disc(c, kCloseRadius * u, {0, 0, 0, 0.5f});
    // With 2 of 5 seconds left the sweep is 360 * 0.4 = 144 degrees. The number inside is rounded
    // up, so it reads 1 until the button replaces it.
    canvas.Arc(c, kCloseRadius * u * 0.78f, kCloseRadius * u, 0, 360 * frac, {1, 1, 1, 0.95f});
    canvas.GameText(std::to_string(static_cast<int>(std::ceil(left))), c, u * 0.028f, {1, 1, 1, 1});
  } else {
    canvas.Disc(c, kCloseRadius * u, {1, 1, 1, 0.95f});
    // The cross is two bars of two triangles each: `a` is an arm's reach along each axis, and `w`
    // moves the corners apart to give the bar its thickness.
    const float a = kCloseRadius * u * 0.45f, w = kCloseRadius * u * 0.12f;
    const Color ink{0.1f, 0.1f, 0.15f, 1};
    canvas.Triangle({c.x - a - w, c.y - a + w}, {c.x - a + w, c.y - a - w}, {c.x + a + w, c.y + a - w}, ink);
    canvas.Triangle({c.x - a - w, c.y - a + w}, {c.x + a + w, c.y + a - w}, {c.x + a - w, c.y + a + w}, ink);
    canvas.Triangle({c.x - a - w, c.y + a - w}, {c.x - a + w, c.y + a + w}, {c.x + a + w, c.y - a + w}, ink);
    canvas.Triangle({c.x - a - w, c.y + a - w}, {c.x + a + w, c.y - a + w}, {c.x + a - w, c.y - a - w}, ink);
  }

  if (rewarded) {
    // The progress towards the reward, then the reward moment.
    const Vec2 barMin{size.x * 0.12f, u * 0.18f}, barMax{size.x * 0.88f, u * 0.215f};
    canvas.RoundedRect(barMin, barMax, u * 0.017f, {0, 0, 0, 0.45f});
    // With 2 of 5 seconds left this is 0.6, so the bar is 60% full. RoundedRect cuts the corner
    // radius to fit while the bar is still short.
    const float done = static_cast<float>(1 - left / total);
    canvas.RoundedRect(barMin, {barMin.x + (barMax.x - barMin.x) * done, barMax.y}, u * 0.017f,
                       {0.35f, 0.85f, 0.4f, 1});
    if (showing->rewardEarned) {
      canvas.Disc({size.x / 2, u * 0.12f}, u * 0.04f, {1, 0.85f, 0.2f, 1});
      canvas.Disc({size.x / 2, u * 0.12f}, u * 0.028f, {1, 0.72f, 0.1f, 1});
      canvas.GameText("REWARD EARNED!", {size.x / 2, u * 0.255f}, u * 0.035f, {1, 0.9f, 0.3f, 1});
    } else {
      canvas.GameText(left > 0 ? "Reward in " + std::to_string(static_cast<int>(std::ceil(left))) + " s" : "Reward ready",
                      {size.x / 2, u * 0.255f}, u * 0.03f, {1, 1, 1, 1});
    }
  }
}

void AdOverlay::DrawBanner(Canvas2D& canvas, Vec2 size, Color background, const std::string& network) {
  const float u = size.y;
  // A phone banner: 320 x 50 points across a 360-point-wide screen.
  const float w = size.x * 320.0f / 360.0f, h = w * 50.0f / 320.0f;
  const Vec2 min{(size.x - w) / 2, u * 0.005f}, max{min.x + w, min.y + h};
  // The alpha is forced to 1, so the game does not show through. The panel drawn next is inset by
  // 8% of the height, which leaves this colour as a frame.
  canvas.Rect(min, max, {background.r, background.g, background.b, 1});
  canvas.Rect(min + Vec2{h * 0.08f, h * 0.08f}, max - Vec2{h * 0.08f, h * 0.08f}, {0.96f, 0.96f, 0.98f, 1});
  canvas.Disc({min.x + h * 0.5f, (min.y + max.y) / 2}, h * 0.3f, {0.25f, 0.55f, 0.95f, 1});
  canvas.Text("Sample banner ad", {min.x + h, min.y + h * 0.42f}, h * 0.36f, {0.15f, 0.15f, 0.2f, 1});
  canvas.Text("Ad " + network, {max.x - h * 1.9f, min.y + h * 0.15f}, h * 0.22f, {0.4f, 0.4f, 0.45f, 1});
}

std::optional<Color> ShownBannerColor(const app::PlayerAdViewer& viewer) {
  if (viewer.BannerUnit().empty()) return std::nullopt;
  // No mediation and a mediation of another kind both give null here, so either one means no
  // banner.
  auto* max = dynamic_cast<sdk::MediationApplovinMAX*>(sdk::AdManager::GetMediation());
  if (!max) return std::nullopt;
  const auto state = max->Network().Banner(viewer.BannerUnit());
  if (!state || !state->visible || !state->loaded) return std::nullopt;
  return Color{state->background.r, state->background.g, state->background.b, state->background.a};
}

}  // namespace desktop
