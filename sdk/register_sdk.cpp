#include "sdk/register_sdk.h"

#include "engine/scene_data/registry.h"

namespace sdk {

// Each service module adds its registration call here.
void RegisterSdkComponents(engine::ComponentRegistry& registry) { (void)registry; }

}  // namespace sdk
