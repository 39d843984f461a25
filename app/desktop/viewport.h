#pragma once
// The game's portrait screen inside a window of any shape: the largest 9:16 rectangle that fits,
// centred, with bars on the other axis; and the mapping of window points into the game's screen.

#include <optional>

#include "engine/math/vec.h"

namespace desktop {

/// The phone screen the game is laid out for.
inline constexpr engine::Vec2 kPortraitScreen{1080, 1920};

/// A rectangle of framebuffer pixels, origin bottom-left.
struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};

/// The letterboxed portrait area of a `width` × `height` framebuffer (never empty for a non-empty one).
PixelRect PortraitViewport(int width, int height);

/// A window point (pixels, origin top-left, y down) in the game's screen of `gameScreen` pixels
/// (origin bottom-left, y up), given the window's size and the viewport in the same units. Nothing
/// when the point lies on a bar outside the viewport.
std::optional<engine::Vec2> WindowToGame(engine::Vec2 windowPoint, engine::Vec2 windowSize, const PixelRect& viewport,
                                         engine::Vec2 gameScreen);
/// The same, clamped onto the viewport's edge: a drag that leaves the viewport keeps moving along it.
engine::Vec2 WindowToGameClamped(engine::Vec2 windowPoint, engine::Vec2 windowSize, const PixelRect& viewport,
                                 engine::Vec2 gameScreen);

}  // namespace desktop
