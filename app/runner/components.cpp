#include "app/runner/components.h"

#include "engine/scene_data/registry.h"

namespace app {

void RegisterAllComponents() {
  engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
  engine::RegisterEngineComponents(registry);
  // The game's and the service layer's registration calls go here.
}

}  // namespace app
