#include "game/register_game.h"

#include "engine/scene_data/registry.h"

namespace game {

// Each game module adds its registration call here.
void RegisterGameComponents(engine::ComponentRegistry& registry) { (void)registry; }

}  // namespace game
