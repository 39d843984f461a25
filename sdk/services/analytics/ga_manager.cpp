#include "sdk/services/analytics/ga_manager.h"

#include "engine/core/log.h"
#include "platform/analytics/analytics_services.h"
#include "sdk/services/outside_services.h"

namespace sdk {

void GAManager::Init() {
  try {
    engine::Log::Info("GA INIT Start!!!");
    Outside().gameAnalytics->Initialize();
    engine::Log::Info("GA INIT End!!!");
  } catch (...) {
    // A failing start costs the game nothing; it says nothing either.
  }
}

}  // namespace sdk
