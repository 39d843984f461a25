#pragma once

namespace engine {
class ComponentRegistry;
}

namespace game {

/// Registers the glass, the drag handles and followers, the finish zone and the camera controller.
void RegisterRigComponents(engine::ComponentRegistry& registry);

}  // namespace game
