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

// The room a shrunk label keeps at each end, in text heights.
constexpr float kLabelMargin = 0.3f;

Color Darker(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

struct Frame {
  Canvas2D& canvas;
  Vec2 gameScreen;
  float toViewport;  // viewport pixels per game-screen pixel
  float uiScale;     // game-screen pixels per reference pixel
};

// Pictures the game draws itself, as shapes, rather than from an image file.

// A pointing hand, its fingertip at the top of its rectangle a little left of the middle, over a
// ring where the finger touches: the first level's "drag here".
void DrawFinger(const Frame& f, Vec2 min, Vec2 size, Color c) {
  auto box = [&](float x0, float y0, float x1, float y1) {
    return std::pair{Vec2{min.x + size.x * x0, min.y + size.y * y0}, Vec2{min.x + size.x * x1, min.y + size.y * y1}};
  };
  struct Part {
    std::pair<Vec2, Vec2> rect;
    float radius;
  };
  const Part parts[] = {
      {box(0.36f, 0.40f, 0.62f, 0.98f), 0.13f},  // the pointing finger
      {box(0.20f, 0.02f, 0.92f, 0.56f), 0.20f},  // the palm
      {box(0.60f, 0.40f, 0.80f, 0.66f), 0.10f},  // folded fingers
      {box(0.77f, 0.34f, 0.95f, 0.60f), 0.09f},
      {box(0.06f, 0.22f, 0.34f, 0.48f), 0.13f},  // the thumb
  };
  const Vec2 tip{min.x + size.x * 0.49f, min.y + size.y * 0.96f};
  f.canvas.Arc(tip, size.x * 0.2f, size.x * 0.27f, 0, 360, {1, 1, 1, 0.55f * c.a});
  const float outline = size.x * 0.045f;
  const Color dark{0.13f, 0.14f, 0.2f, c.a};
  for (const Part& p : parts) {
    f.canvas.RoundedRect(p.rect.first - Vec2{outline, outline}, p.rect.second + Vec2{outline, outline},
                         (p.radius * size.x) + outline, dark);
  }
  for (const Part& p : parts) f.canvas.RoundedRect(p.rect.first, p.rect.second, p.radius * size.x, c);
}

// A cog wheel: the settings.
void DrawGear(const Frame& f, Vec2 min, Vec2 size, Color c) {
  const Vec2 centre = min + size * 0.5f;
  const float r = std::min(size.x, size.y) / 2;
  for (int tooth = 0; tooth < 8; ++tooth) {
    const float a = static_cast<float>(tooth) * 45.0f * 3.14159265f / 180;
    const Vec2 along{std::sin(a), std::cos(a)}, across{along.y, -along.x};
    const Vec2 base = centre + along * (r * 0.6f), top = centre + along * r;
    f.canvas.Quad(base - across * (r * 0.2f), base + across * (r * 0.2f), top + across * (r * 0.14f), top - across * (r * 0.14f), c);
  }
  f.canvas.Disc(centre, r * 0.72f, c);
  f.canvas.Disc(centre, r * 0.3f, Darker(c, 0.35f));
}

// A five-pointed star (a result's stars), with a darker rim.
void DrawStar(const Frame& f, Vec2 min, Vec2 size, Color c) {
  const Vec2 centre = min + size * 0.5f;
  const float outer = std::min(size.x, size.y) / 2;
  auto star = [&](float r, Color colour) {
    for (int i = 0; i < 5; ++i) {
      auto at = [&](float degrees, float radius) {
        const float a = degrees * 3.14159265f / 180;
        return centre + Vec2{std::sin(a), std::cos(a)} * radius;
      };
      const float a = static_cast<float>(i) * 72;
      f.canvas.Quad(centre, at(a - 36, r * 0.45f), at(a, r), at(a + 36, r * 0.45f), colour);
    }
  };
  star(outer, Darker(c, 0.7f));
  star(outer * 0.8f, c);
}

// A result panel's card: a rounded sheet with a soft shadow below it.
void DrawCard(const Frame& f, Vec2 min, Vec2 max, Color c) {
  const float radius = 48 * f.uiScale * f.toViewport;
  const float drop = 16 * f.uiScale * f.toViewport;
  f.canvas.RoundedRect(min + Vec2{0, -drop}, max + Vec2{0, -drop * 0.3f}, radius, {0, 0, 0, 0.3f * c.a});
  f.canvas.RoundedRect(min, max, radius, c);
}

// The UI is drawn as a game draws it: rounded panels and buttons with a darker lower edge and a soft
// shadow, labels in a bold face with an outline. Images without a picture are plain shapes; a tall
// thin one (the multiplier arrow) is drawn as a needle pointing along its up axis. The pictures
// "finger", "gear", "star" and "card" are shapes drawn here (a pointing hand, a cog, a star, a
// result card).
void DrawImage(const Frame& f, const engine::Node& node, const engine::Image& image, const engine::ScreenRect& r,
               const engine::UiRect& rect, bool isButton) {
  const Vec2 min = r.min * f.toViewport, max = r.max * f.toViewport;
  const Vec2 size = max - min;
  const Color c = image.GetColor();
  if (c.a <= 0.001f) return;
  const Vec3 euler = node.EulerAngles();
  const std::string& picture = image.Picture();
  if (picture == "finger") return DrawFinger(f, min, size, c);
  if (picture == "gear") return DrawGear(f, min, size, c);
  if (picture == "card") return DrawCard(f, min, max, c);
  if (picture == "star") return DrawStar(f, min, size, c);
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
  // Text that would not fit its rectangle shrinks to fit, as a game's auto-sized labels do, and
  // keeps a margin of a third of its height at each end: a button's label that ran to its edges
  // ran into its round corners.
  const float width = f.canvas.Font().Measure(label.Text(), height);
  const float needed = width + 2 * kLabelMargin * height;
  if (needed > (max.x - min.x) && needed > 0) height *= (max.x - min.x) / needed;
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
  const float uiScale = engine::UiScale(gameScreen);
  const Frame f{canvas, gameScreen, viewport.x / gameScreen.x, uiScale};
  // Later nodes draw over earlier ones, depth first, as the event system picks them.
  // The roots are walked in place: drawing adds and removes no node, and a copy of their list
  // would be an allocation every drawn frame.
  for (size_t i = 0; i < scene.RootCount(); ++i) DrawNode(f, scene.Root(i), uiScale);
}

}  // namespace desktop
