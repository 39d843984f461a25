/*
 * Fills one component registry by handing it to the camera, UI, physics, render and audio modules
 * in turn; each adds its own types to the same object.
 */
#include "engine/scene_data/registry.h"

#include "engine/audio/audio_source.h"
#include "engine/camera/camera.h"
#include "engine/ui/button.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_world.h"

namespace engine {

// Each engine module adds its registration call here.
void RegisterEngineComponents(ComponentRegistry& registry) {
  RegisterCameraComponents(registry);
  RegisterUiComponents(registry);
  RegisterPhysicsComponents(registry);
  RegisterRenderComponents(registry);
  RegisterAudioComponents(registry);
}

}  // namespace engine
