#pragma once

namespace engine {
class ComponentRegistry;
}

namespace game {
/// Registers the game's scene components (flow, rig, items).
void RegisterGameComponents(engine::ComponentRegistry& registry);
}  // namespace game
