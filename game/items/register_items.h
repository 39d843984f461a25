#pragma once

namespace engine {
class ComponentRegistry;
}

namespace game {

/// Registers the level items for scene files: cannon and projectile, crashable and equipable
/// items, trap door lock, falling pieces.
void RegisterItemComponents(engine::ComponentRegistry& registry);

}  // namespace game
