#include "sdk/register_sdk.h"

#include "engine/scene_data/registry.h"
#include "sdk/services/config/brix_sdk_manager.h"

namespace sdk {

// Each service module adds its registration call here.
void RegisterSdkComponents(engine::ComponentRegistry& registry) {
  RegisterServiceComponents(registry);
}

}  // namespace sdk
