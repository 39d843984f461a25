#pragma once
// Each stand-in's own part of `LocalStandIns`: its instance in a given run, made there on first call.

#include "engine/core/run_context.h"
#include "platform/outside_services.h"

namespace platform::detail {

IHaptics& LocalHaptics(engine::RunContext& run);
ILocalNotifications& LocalNotificationsIn(engine::RunContext& run);
IRemoteConfig& LocalRemoteConfigIn(engine::RunContext& run);
/// Event analytics, attribution, ad revenue, the social platform and game analytics, which share
/// one outbox.
void AddLocalAnalytics(engine::RunContext& run, OutsideServices& services);

}  // namespace platform::detail
