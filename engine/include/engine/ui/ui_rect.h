#pragma once
// Where a UI element sits on the screen, as plain data a renderer reads. Layout is in pixels of the
// reference screen (1080 x 1920, portrait); the canvas scales it to the real screen keeping the
// aspect, and widens the reference area to the screen's edges so that anchors reach them.

#include "engine/core/component.h"
#include "engine/math/vec.h"

namespace engine {

/// A rectangle on screen, in pixels, origin bottom-left, y up.
struct ScreenRect {
  Vec2 min;
  Vec2 max;
  bool Contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  Vec2 Size() const { return max - min; }
  Vec2 Center() const { return (min + max) * 0.5f; }
};

/// The reference screen that UI layout is written for.
inline constexpr Vec2 kReferenceScreen{1080, 1920};

/// The scale from reference pixels to screen pixels: the largest that fits the reference screen in
/// `screen` (so a wider screen shows the same UI with more room at the sides).
float UiScale(Vec2 screen);

/// The layout of one UI element. The parent's rectangle is the nearest ancestor's `UiRect`, or
/// the whole screen.
class UiRect : public Component {
 public:
  /// The point of the parent's rectangle the element hangs from, 0..1 on each axis
  /// ([0.5, 0.5] the centre, [0.5, 1] the top centre).
  Vec2 anchor{0.5f, 0.5f};
  /// The point of the element that sits at the anchor, 0..1 of its own size.
  Vec2 pivot{0.5f, 0.5f};
  /// Offset of the pivot from the anchor, in reference pixels.
  Vec2 position;
  /// Size in reference pixels. A size of 0 on an axis stretches over the parent on that axis.
  Vec2 size{100, 100};

  /// The element's rectangle on a screen of `screen` pixels.
  ScreenRect RectOn(Vec2 screen) const;
  /// The element's rectangle on the runtime's screen.
  ScreenRect ScreenRectNow() const;
  /// The factor from reference pixels to screen pixels on the runtime's screen.
  float Scale() const;
};

}  // namespace engine
