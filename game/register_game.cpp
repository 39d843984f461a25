/*
 * Passes one component registry in turn through the registration functions of the flow, rig and
 * item code, so that a caller needs a single entry point. It keeps no state of its own and hands
 * each function the same registry.
 */
#include "game/register_game.h"

#include "engine/scene_data/registry.h"
#include "game/flow/hint_controller.h"
#include "game/flow/register_flow.h"
#include "game/flow/settings_menu.h"
#include "game/flow/settings_toggle.h"
#include "game/flow/sound_trigger.h"
#include "game/items/register_items.h"
#include "game/rig/register_rig.h"
#include "game/rig/register_rig_physics.h"

namespace game {

// Each game module adds its registration call here.
void RegisterGameComponents(engine::ComponentRegistry& registry) {
  RegisterFlowComponents(registry);
  RegisterSettingsToggle(registry);
  RegisterSoundTrigger(registry);
  RegisterHints(registry);
  RegisterSettingsMenu(registry);
  RegisterRigPhysicsComponents(registry);
  RegisterRigComponents(registry);
  RegisterItemComponents(registry);
}

}  // namespace game
