#include "app/desktop/ui_renderer.h"

#include "app/desktop/canvas_2d.h"
#include "engine/core/scene.h"

namespace desktop {

void UiRenderer::Draw(engine::Scene&, Canvas2D&, engine::Vec2, engine::Vec2) {}

}  // namespace desktop
