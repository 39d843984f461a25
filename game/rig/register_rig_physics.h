#pragma once

namespace engine {
class ComponentRegistry;
}

namespace game {

/// Registers the rig's springs, mid-point tracker, target drives and mouse drag object.
void RegisterRigPhysicsComponents(engine::ComponentRegistry& registry);

}  // namespace game
