#pragma once

namespace engine {
class ComponentRegistry;
}

namespace game {
/// Registers the game-flow components (managers, levels, result screens) for scene files.
void RegisterFlowComponents(engine::ComponentRegistry& registry);
}  // namespace game
