// The shipped game scene for tests of the game's flow: every component it uses registered, then
// the scene loaded from content/scenes/game.json.
#pragma once

#include "engine/scene_data/loader.h"
#include "engine/scene_data/registry.h"
#include "game/register_game.h"
#include "sdk/register_sdk.h"

namespace game_test {

inline void LoadShippedGame(engine::Scene& scene) {
  engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
  engine::RegisterEngineComponents(registry);
  sdk::RegisterSdkComponents(registry);
  game::RegisterGameComponents(registry);
  engine::LoadScene(scene, engine::ScenePath("game"));
}

}  // namespace game_test
