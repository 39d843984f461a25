/*
 * Fits the portrait screen into a window and maps window points into the game's screen. Both
 * mappings share one conversion and differ in how they treat a point on the bars: one gives
 * nothing, the other the nearest point on the edge.
 */
#include "app/desktop/viewport.h"

#include <algorithm>
#include <cmath>

namespace desktop {

PixelRect PortraitViewport(int width, int height) {
  if (width <= 0 || height <= 0) return {};
  const double aspect = kPortraitScreen.x / kPortraitScreen.y;
  PixelRect r;
  // A window wider than the portrait shape takes its full height: 1920 by 1080 gives a width of
  // 607.5, rounded to 608, and x = 656.
  if (static_cast<double>(width) / height > aspect) {
    r.height = height;
    r.width = std::max(1, static_cast<int>(std::lround(height * aspect)));
  } else {
    r.width = width;
    r.height = std::max(1, static_cast<int>(std::lround(width / aspect)));
  }
  r.x = (width - r.width) / 2;
  r.y = (height - r.height) / 2;
  return r;
}

namespace {

// Divides by the viewport's sides, so callers turn away an empty one first.
engine::Vec2 Unclamped(engine::Vec2 p, engine::Vec2 windowSize, const PixelRect& v, engine::Vec2 gameScreen) {
  // Window y runs down; the viewport's y is measured up from the bottom.
  const float yUp = windowSize.y - p.y;
  return {(p.x - static_cast<float>(v.x)) / static_cast<float>(v.width) * gameScreen.x,
          (yUp - static_cast<float>(v.y)) / static_cast<float>(v.height) * gameScreen.y};
}

}  // namespace

std::optional<engine::Vec2> WindowToGame(engine::Vec2 windowPoint, engine::Vec2 windowSize, const PixelRect& viewport,
                                         engine::Vec2 gameScreen) {
  if (viewport.width <= 0 || viewport.height <= 0) return std::nullopt;
  const engine::Vec2 g = Unclamped(windowPoint, windowSize, viewport, gameScreen);
  // The edges count as inside, so a point exactly at gameScreen.x is kept.
  if (g.x < 0 || g.y < 0 || g.x > gameScreen.x || g.y > gameScreen.y) return std::nullopt;
  return g;
}

engine::Vec2 WindowToGameClamped(engine::Vec2 windowPoint, engine::Vec2 windowSize, const PixelRect& viewport,
                                 engine::Vec2 gameScreen) {
  if (viewport.width <= 0 || viewport.height <= 0) return {};
  const engine::Vec2 g = Unclamped(windowPoint, windowSize, viewport, gameScreen);
  return {std::clamp(g.x, 0.0f, gameScreen.x), std::clamp(g.y, 0.0f, gameScreen.y)};
}

}  // namespace desktop
