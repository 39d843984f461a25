#pragma once
// Schedules eight reminder notifications the first time the game loses focus in a run, at whole
// hours chosen so that they arrive at the target hour of the day, one per interval (by default at
// 19 o'clock on each of the next eight days). The texts are fixed; their order is shuffled.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/component.h"

namespace engine {
class ComponentRegistry;
}

namespace sdk {

struct NotificationData {
  std::string title;
  std::string message;
};

class LocalNotiManager : public engine::Component {
 public:
  /// The eight texts of the last focus change, in shuffled order.
  std::vector<NotificationData> _messages;
  /// Set once the notifications have been scheduled; never cleared during the run.
  bool notiSended = false;

  /// The texts in the order they are built.
  static std::vector<NotificationData> Messages();
  /// Hours from now of reminder `index` (0..7) when the hour of the day is `currentHour`, counted
  /// in 64 bits: stored settings of any size give their true delay, never a wrapped one.
  static int64_t DelayHours(int32_t targetHour, int32_t currentHour, int32_t everyHours, int32_t index);
  /// The longest delay that is scheduled: a hundred years of hours.
  static constexpr int64_t kMaxDelayHours = int64_t{24} * 36525;

  void OnFocusChanged(bool focused) override;
};

/// Registers `LocalNotiManager` for scene files.
void RegisterNotificationComponents(engine::ComponentRegistry& registry);

}  // namespace sdk
