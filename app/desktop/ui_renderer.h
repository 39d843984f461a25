#pragma once
// Draws the game's UI layer (labels, images, buttons, the HUD and the result panels) from the
// scene's UI data, scaled from the game's screen to the viewport.

#include "engine/math/vec.h"

namespace engine {
class Scene;
}

namespace desktop {

class Canvas2D;

class UiRenderer {
 public:
  /// Draws `scene`'s visible UI into a viewport of `viewport` pixels; the game lays it out on a
  /// screen of `gameScreen` pixels.
  void Draw(engine::Scene& scene, Canvas2D& canvas, engine::Vec2 viewport, engine::Vec2 gameScreen);
};

}  // namespace desktop
