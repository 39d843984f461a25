/*
 * Hands the one process-wide component registry to the engine, util, sdk and game layers in turn;
 * a run does this before loading its scene.
 */
#include "app/runner/components.h"

#include "engine/scene_data/registry.h"
#include "game/register_game.h"
#include "sdk/register_sdk.h"
#include "util/register_util.h"

namespace app {

void RegisterAllComponents() {
  engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
  engine::RegisterEngineComponents(registry);
  util::RegisterUtilComponents(registry);
  sdk::RegisterSdkComponents(registry);
  game::RegisterGameComponents(registry);
}

}  // namespace app
