#include "platform/outside_services.h"

#include "common/local_stand_ins.h"
#include "platform/ads/mediation_network.h"

namespace platform {

OutsideServices LocalStandIns(engine::RunContext& run) {
  OutsideServices services;
  services.haptics = &detail::LocalHaptics(run);
  services.notifications = &detail::LocalNotificationsIn(run);
  services.remoteConfig = &detail::LocalRemoteConfigIn(run);
  detail::AddLocalAnalytics(run, services);
  services.makeAdNetwork = ads::CreateMediationNetwork;
  return services;
}

}  // namespace platform
