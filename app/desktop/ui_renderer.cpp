#include "app/desktop/ui_renderer.h"

#include <algorithm>

#include "app/desktop/canvas_2d.h"
#include "engine/core/node.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text_label.h"
#include "engine/ui/ui_rect.h"

namespace desktop {
namespace {

using engine::Color;
using engine::Vec2;
using engine::Vec3;

Color Darker(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

struct Frame {
  Canvas2D& canvas;
  Vec2 gameScreen;
  float toViewport;  // viewport pixels per game-screen pixel
};

// The UI is drawn as a game draws it: rounded panels and buttons with a darker lower edge and a soft
// shadow, labels in a bold face with an outline. Images without a picture are plain shapes; a tall
// thin one (the multiplier arrow) is drawn as a needle pointing along its up axis.
void DrawImage(const Frame& f, const engine::Node& node, const engine::Image& image, const engine::ScreenRect& r,
               const engine::UiRect& rect, bool isButton) {
  const Vec2 min = r.min * f.toViewport, max = r.max * f.toViewport;
  const Vec2 size = max - min;
  const Color c = image.GetColor();
  if (c.a <= 0.001f) return;
  const Vec3 euler = node.EulerAngles();
  if (size.y > 3 * size.x) {
    // Turned about its pivot, as the swing turns it.
    const Vec2 pivot{min.x + size.x * rect.pivot.x, min.y + size.y * rect.pivot.y};
    const engine::Quat q = node.Rotation();
    auto at = [&](float x, float y) {
      const Vec3 p = q * Vec3{x - pivot.x, y - pivot.y, 0};
      return Vec2{pivot.x + p.x, pivot.y + p.y};
    };
    const float mid = (min.x + max.x) / 2;
    f.canvas.Quad(at(min.x, min.y), at(max.x, min.y), at(mid + size.x * 0.12f, max.y), at(mid - size.x * 0.12f, max.y),
                  Darker(c, 0.55f));
    f.canvas.Triangle(at(min.x - size.x * 0.9f, max.y - size.x * 1.6f), at(max.x + size.x * 0.9f, max.y - size.x * 1.6f),
                      at(mid, max.y + size.x * 0.9f), c);
    f.canvas.Quad(at(min.x + size.x * 0.2f, min.y), at(max.x - size.x * 0.2f, min.y), at(max.x - size.x * 0.2f, max.y - size.x),
                  at(min.x + size.x * 0.2f, max.y - size.x), c);
    (void)euler;
    return;
  }
  // A panel that covers the screen is square to its edges; smaller shapes get round corners.
  const bool fullScreen = size.x >= 0.95f * f.gameScreen.x * f.toViewport && size.y >= 0.95f * f.gameScreen.y * f.toViewport;
  const float radius = fullScreen ? 0 : std::min(size.x, size.y) * (isButton ? 0.28f : 0.12f);
  if (isButton) {
    const float lip = size.y * 0.09f;
    f.canvas.RoundedRect(min + Vec2{0, -lip * 1.6f}, max + Vec2{0, -lip * 0.6f}, radius, {0, 0, 0, 0.22f * c.a});
    f.canvas.RoundedRect(min + Vec2{0, -lip}, max - Vec2{0, lip}, radius, Darker(c, 0.68f));
    f.canvas.RoundedRect(min, max, radius, c);
    // A soft highlight on the upper half.
    f.canvas.RoundedRect({min.x + size.x * 0.06f, min.y + size.y * 0.55f}, {max.x - size.x * 0.06f, max.y - size.y * 0.1f},
                         radius * 0.7f, {1, 1, 1, 0.16f * c.a});
  } else if (size.x < 160 * f.toViewport && std::fabs(size.x - size.y) < 0.05f * size.x) {
    // A small square image is an icon: a round token (the coin).
    const Vec2 centre = (min + max) * 0.5f;
    f.canvas.Disc(centre, size.x / 2, Darker(c, 0.72f));
    f.canvas.Disc(centre + Vec2{0, size.x * 0.04f}, size.x * 0.44f, c);
    f.canvas.Disc(centre + Vec2{0, size.x * 0.04f}, size.x * 0.3f, Darker(c, 0.86f));
  } else {
    f.canvas.RoundedRect(min, max, radius, c);
  }
}

void DrawLabel(const Frame& f, const engine::TextLabel& label, const engine::ScreenRect& r, float uiScale) {
  if (label.Text().empty()) return;
  const Vec2 min = r.min * f.toViewport, max = r.max * f.toViewport;
  float height = label.FontSize() * uiScale * f.toViewport;
  // Text that would not fit its rectangle shrinks to fit, as a game's auto-sized labels do.
  const float width = f.canvas.Font().Measure(label.Text(), height);
  if (width > (max.x - min.x) && width > 0) height *= (max.x - min.x) / width;
  const float cy = (min.y + max.y) / 2;
  switch (label.Align()) {
    case engine::TextAlign::Left:
      f.canvas.GameText(label.Text(), {min.x, cy}, height, label.GetColor(), TextAnchor::Left);
      break;
    case engine::TextAlign::Right:
      f.canvas.GameText(label.Text(), {max.x, cy}, height, label.GetColor(), TextAnchor::Right);
      break;
    case engine::TextAlign::Center:
      f.canvas.GameText(label.Text(), {(min.x + max.x) / 2, cy}, height, label.GetColor(), TextAnchor::Center);
      break;
  }
}

void DrawNode(const Frame& f, const engine::Node& node, float uiScale) {
  if (!node.IsActiveSelf()) return;
  if (const auto* rect = node.GetComponent<engine::UiRect>()) {
    const engine::ScreenRect r = rect->RectOn(f.gameScreen);
    const auto* button = node.GetComponent<engine::Button>();
    const bool isButton = button && button->IsVisible();
    if (const auto* image = node.GetComponent<engine::Image>(); image && image->IsVisible()) {
      DrawImage(f, node, *image, r, *rect, isButton);
    }
    if (const auto* label = node.GetComponent<engine::TextLabel>(); label && label->IsVisible()) {
      DrawLabel(f, *label, r, uiScale);
    }
    if (isButton && !button->Label().empty() && !node.GetComponentInChildren<engine::TextLabel>()) {
      engine::TextLabel text;
      text.SetText(button->Label());
      text.SetFontSize(std::min(56.0f, rect->size.y * 0.45f));
      DrawLabel(f, text, r, uiScale);
    }
  }
  for (const engine::Node* child : node.Children()) DrawNode(f, *child, uiScale);
}

}  // namespace

void UiRenderer::Draw(engine::Scene& scene, Canvas2D& canvas, Vec2 viewport, Vec2 gameScreen) {
  if (gameScreen.x <= 0 || gameScreen.y <= 0) return;
  const Frame f{canvas, gameScreen, viewport.x / gameScreen.x};
  const float uiScale = engine::UiScale(gameScreen);
  // Later nodes draw over earlier ones, depth first, as the event system picks them.
  for (const engine::Node* root : scene.Roots()) DrawNode(f, *root, uiScale);
}

}  // namespace desktop
