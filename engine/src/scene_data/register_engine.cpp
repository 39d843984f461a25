#include "engine/scene_data/registry.h"

namespace engine {

// Each engine module adds its registration call here.
void RegisterEngineComponents(ComponentRegistry& registry) { (void)registry; }

}  // namespace engine
