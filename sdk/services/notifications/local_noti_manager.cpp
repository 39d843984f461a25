/*
 * Posts a shuffled batch of reminders when the game loses focus, and defines how their texts are
 * read from scene data. Every focus change rebuilds and shuffles the list, but posting needs a
 * loss of focus with `notiSended` still false. `DelayHours` works from the position in the list,
 * so shuffling changes which text comes when, not the times.
 */
#include "sdk/services/notifications/local_noti_manager.h"

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/scene_data/field_codec.h"
#include "engine/scene_data/registry.h"
#include "platform/notifications/local_notifications.h"
#include "sdk/data/data_model.h"
#include "sdk/data/helper.h"
#include "sdk/services/outside_services.h"

namespace engine {

/// {"title": "...", "message": "..."}; a missing member stays empty.
template <>
struct FieldCodec<sdk::NotificationData> {
  // Members with other names are ignored. Each pair holds a pointer into `out`, so one loop fills
  // both texts.
  static void Read(const nlohmann::json& j, sdk::NotificationData& out, LoadContext& ctx) {
    if (!j.is_object()) ctx.Fail("an object with the texts title and message");
    for (auto [name, slot] : {std::pair{"title", &out.title}, std::pair{"message", &out.message}}) {
      if (!j.contains(name)) continue;
      if (!j[name].is_string()) ctx.Fail("a string", std::string("/") + name);
      *slot = j[name].get<std::string>();
    }
  }
};

}  // namespace engine

namespace sdk {

std::vector<NotificationData> LocalNotiManager::Messages() {
  return {
      {"Clown invasion at the park.🤡🤡", "Time to clown around and restore order!🚨🚔🚨"},
      {"Rampaging chickens at the park.🐔🐔", "Time to ruffle some feathers!🆘🚔🆘"},
      {"Penguins invading ice cream shop.🍦🍦🍦", "Freeze their shenanigans!🐧🔫🐧"},
      {"Emergency!🆘🆘", "Donut shop under attack.🍩🍩 Save the sprinkles!"},
      {"Squirrel heist!🐿️🐿️", "Go nuts and catch those critters!🆘🚔🆘"},
      {"Bank robbery in motion!💰💰💰", "Apprehend the thieves!👮👊"},
      {"VIP under threat!👑👑", "Ensure their safety!🚨🚔🚨"},
      {"High-speed chase!🚨🚨", "Catch the suspect!🚔"},
  };
}

// If the target hour is still ahead today, the first reminder comes today; otherwise one interval
// is added. With target 19 and interval 24, at 10 o'clock the delays are 9, 33, 57 and so on; at
// 20 o'clock they are 23, 47, 71. At 19 itself the difference is 0, so the first one waits 24
// hours.
int64_t LocalNotiManager::DelayHours(int32_t targetHour, int32_t currentHour, int32_t everyHours, int32_t index) {
  const int64_t d = int64_t{targetHour} - currentHour;
  return d > 0 ? d + int64_t{everyHours} * index : d + int64_t{everyHours} * (int64_t{index} + 1);
}

void LocalNotiManager::OnFocusChanged(bool focused) {
  _messages = Messages();
  Helper::ShuffleArray(_messages);
  const engine::DateTime now = engine::Clock::Now();
  const int targetHour = DataModel::NotiTargetHour().Value();
  // Minutes are not counted: at 10:40 a target of 19 gives 9 hours, which end at 19:40.
  const int currentHour = now.Hour();
  const int everyHours = DataModel::NotiCheckEveryHour().Value();
  // Tested after the shuffle, so `_messages` gets a new order even when nothing is posted.
  if (focused || notiSended) return;

  platform::ILocalNotifications& notifications = *Outside().notifications;
  for (size_t i = 0; i < _messages.size(); ++i) {
    const int64_t hours = DelayHours(targetHour, currentHour, everyHours, static_cast<int32_t>(i));
    // A reminder due now or in the past (only a tiny interval and a long-past target hour give
    // one) would greet the player as they leave; it is left out. So is one that hand-edited
    // settings put centuries away, past any calendar the device keeps.
    if (hours <= 0 || hours > kMaxDelayHours) {
      engine::Log::Warning("LocalNotiManager: reminder " + std::to_string(i) + " would come " + std::to_string(hours) +
                           " hours from now; not scheduled");
      // Later positions may still be in range. With target 0, current hour 3 and interval 1 the
      // delays run -2, -1, 0, 1, so posting begins with the fourth.
      continue;
    }
    notifications.Post(_messages[i].title, _messages[i].message, engine::TimeSpan::FromHours(static_cast<double>(hours)), "icon_0", "icon_1",
                       "");
  }
  // Set even when every reminder was skipped, so a later loss of focus does not try again.
  notiSended = true;
}

void RegisterNotificationComponents(engine::ComponentRegistry& registry) {
  registry.Register<LocalNotiManager>("LocalNotiManager")
      .Field("_messages", &LocalNotiManager::_messages)
      .Field("notiSended", &LocalNotiManager::notiSended);
}

}  // namespace sdk
