/*
 * Computes where a UiRect lies in screen pixels from its anchor, pivot, position and size,
 * recursing up to the enclosing rectangles.
 */
#include "engine/ui/ui_rect.h"

#include <algorithm>

#include "engine/core/node.h"
#include "engine/core/runtime.h"

namespace engine {

float UiScale(Vec2 screen) {
  if (screen.x <= 0 || screen.y <= 0) return 1;
  return std::min(screen.x / kReferenceScreen.x, screen.y / kReferenceScreen.y);
}

ScreenRect UiRect::RectOn(Vec2 screen) const {
  ScreenRect parent{{0, 0}, screen};
  // The nearest ancestor with a UiRect is the parent; nodes without one are passed over, and with
  // none the whole screen serves.
  for (Node* n = GetNode().Parent(); n; n = n->Parent()) {
    if (auto* rect = n->GetComponent<UiRect>()) {
      parent = rect->RectOn(screen);
      break;
    }
  }
  const float scale = UiScale(screen);
  const Vec2 parentSize = parent.Size();
  const Vec2 sizePx{size.x > 0 ? size.x * scale : parentSize.x, size.y > 0 ? size.y * scale : parentSize.y};
  const Vec2 anchorPx{parent.min.x + parentSize.x * anchor.x, parent.min.y + parentSize.y * anchor.y};
  // With scale 2, a parent 1000 wide from 0, anchor 0.5, position 10, size 100 and pivot 0.5, x
  // runs from 500 + 20 - 100 = 420 to 620.
  const Vec2 min{anchorPx.x + position.x * scale - sizePx.x * pivot.x,
                 anchorPx.y + position.y * scale - sizePx.y * pivot.y};
  return {min, min + sizePx};
}

ScreenRect UiRect::ScreenRectNow() const { return RectOn(GetRuntime().ScreenSize()); }

float UiRect::Scale() const { return UiScale(GetRuntime().ScreenSize()); }

}  // namespace engine
