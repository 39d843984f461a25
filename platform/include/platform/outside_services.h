#pragma once
// The outside services of one run, as the front-end hands them to the service layer when it makes
// the run: the local stand-ins, or whatever a test puts in their place.

#include <functional>
#include <memory>

namespace engine {
class RunContext;
}

namespace platform {

class IHaptics;
class ILocalNotifications;
class IRemoteConfig;
class IEventAnalytics;
class IAttribution;
class IAdRevenue;
class ISocialPlatform;
class IGameAnalytics;
namespace ads {
class IMediationNetwork;
}

/// One run's outside services. None of them is owned here: each lives at least as long as the run.
struct OutsideServices {
  IHaptics* haptics = nullptr;
  ILocalNotifications* notifications = nullptr;
  IRemoteConfig* remoteConfig = nullptr;
  IEventAnalytics* eventAnalytics = nullptr;
  IAttribution* attribution = nullptr;
  IAdRevenue* adRevenue = nullptr;
  ISocialPlatform* social = nullptr;
  IGameAnalytics* gameAnalytics = nullptr;
  /// Makes the ad mediation network of one ad mediation (each has its own), with the ad profile and
  /// viewer in force when it is called.
  std::function<std::unique_ptr<ads::IMediationNetwork>()> makeAdNetwork;
};

/// The local stand-ins of `run`: made in it on the first call (a later call gives the same ones) and
/// ended with it. They read the run's settings (data folder, server file, ad profile) on their
/// first use, not here, so a run may hand them out before it settles those. They serve `run` while
/// it is the current one.
OutsideServices LocalStandIns(engine::RunContext& run);

}  // namespace platform
