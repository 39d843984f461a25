#pragma once
// Local reminder notifications of the device. The stand-in delivers nothing; it keeps every posted
// notification in `notifications.json` in the data folder, a JSON array of
//
//   {"title": "...", "text": "...", "delay_hours": 9, "fire_at": "2026-12-23T19:25:00",
//    "small_icon": "icon_0", "large_icon": "icon_1", "data": ""}
//
// (`fire_at` in local time), one notification per line. The file is rewritten whole at every post,
// atomically (a temporary file of the writing process is written, flushed to the disk and renamed
// over it), so a killed process leaves the old file or the new one, and a run starting meanwhile
// reads one of them whole. Runs at once on one data folder share the schedule as a device does:
// each post reads the file again under a lock (`notifications.json.lock`) and adds to it.
// Notifications of earlier runs stay until their `fire_at` has passed; one whose time has come
// counts as delivered and is dropped at the next rewrite. The file holds at most
// `kMaxNotificationsFileBytes` (some 15,000 notifications of the game's texts): a post that would
// outgrow it drops the oldest notifications, with a warning, so that what is written always reads back.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/datetime.h"

namespace platform {

/// The file name in the data folder.
inline constexpr const char* kNotificationsFileName = "notifications.json";
/// The largest notifications file that is read, and written.
inline constexpr size_t kMaxNotificationsFileBytes = size_t{4} * 1024 * 1024;

struct LocalNotification {
  std::string title;
  std::string text;
  /// The delay asked for, in hours (whole hours are written as integers).
  double delayHours = 0;
  /// When it shows: the post time plus the delay (local clock).
  engine::DateTime fireAt;
  std::string smallIcon;
  std::string largeIcon;
  std::string data;

  friend bool operator==(const LocalNotification&, const LocalNotification&) = default;
};

/// The local stand-in (`LocalStandIns`) reads `notifications.json` of the data folder at its first
/// call; a file it cannot read is moved aside (kept as `notifications.json.unreadable-N`) with an
/// error in the log naming the file and the fault, and the schedule starts empty.
class ILocalNotifications {
 public:
  virtual ~ILocalNotifications() = default;
  /// Schedules one notification `delay` from now (the engine clock).
  virtual void Post(const std::string& title, const std::string& text, engine::TimeSpan delay,
                    const std::string& smallIcon, const std::string& largeIcon, const std::string& data) = 0;
  /// The notifications not yet delivered, oldest post first.
  virtual std::vector<LocalNotification> Scheduled() const = 0;
};

/// The current run's stand-in starts over as in a new process (the file is read again on next use),
/// where it was: whoever was handed it keeps it. For tests and tools.
void ResetLocalNotifications();

/// Reads a notifications file; throws `std::runtime_error` naming the file and where it is bad.
std::vector<LocalNotification> ReadNotificationsFile(const std::filesystem::path& file);
/// Writes the whole list atomically: a temporary file beside it, flushed to the disk, renamed over
/// it, and the folder flushed. Throws `std::runtime_error` naming the file when the disk refuses,
/// or when the list would take more than `kMaxNotificationsFileBytes` (nothing is written then).
void WriteNotificationsFile(const std::filesystem::path& file, const std::vector<LocalNotification>& list);
/// `yyyy-MM-ddTHH:mm:ss`.
std::string FormatFireTime(engine::DateTime time);

}  // namespace platform
