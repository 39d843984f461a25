#include "sdk/register_sdk.h"

#include "engine/scene_data/registry.h"
#include "sdk/feedback/sound_manager.h"
#include "sdk/services/config/brix_sdk_manager.h"
#include "sdk/services/notifications/local_noti_manager.h"

namespace sdk {

// Each service module adds its registration call here.
void RegisterSdkComponents(engine::ComponentRegistry& registry) {
  RegisterServiceComponents(registry);
  RegisterNotificationComponents(registry);
  RegisterFeedbackComponents(registry);
}

}  // namespace sdk
