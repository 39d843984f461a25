#include "platform/notifications/local_notifications.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <utility>

#include "common/local_stand_ins.h"
#include "common/stand_in.h"
#include "engine/core/clock.h"
#include "engine/core/file_write.h"
#include "engine/core/json_file.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "platform/analytics/analytics_outbox.h"

namespace platform {
namespace {

using nlohmann::json;

// A schedule file is a few kilobytes of a flat array of flat objects; anything far larger or deeper
// is not one of ours. The writer keeps to the same size, so that what it writes is always read back.
const engine::JsonLimits kLimits{"notifications file", kMaxNotificationsFileBytes, 4};

// The file's text: "[", one notification per line, "]". Compact, so that a schedule read from a
// compact file is never written back larger than the reader takes; a line each, for a reader's eye.
std::string EntryLine(const LocalNotification& n) {
  json delay;
  if (n.delayHours == std::floor(n.delayHours) && std::fabs(n.delayHours) < 1e15) {
    delay = static_cast<int64_t>(n.delayHours);
  } else {
    delay = n.delayHours;
  }
  const json entry = {{"title", n.title},
                      {"text", n.text},
                      {"delay_hours", delay},
                      {"fire_at", FormatFireTime(n.fireAt)},
                      {"small_icon", n.smallIcon},
                      {"large_icon", n.largeIcon},
                      {"data", n.data}};
  // Texts that are not UTF-8 are written with replacement characters rather than failing the post.
  return entry.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string FileText(const std::vector<std::string>& lines) {
  if (lines.empty()) return "[]\n";
  std::string text = "[\n";
  for (size_t i = 0; i < lines.size(); ++i) text += lines[i] + (i + 1 < lines.size() ? ",\n" : "\n");
  return text + "]\n";
}

// The bytes of `FileText` for lines of these sizes.
size_t FileBytes(size_t lineBytes, size_t lines) { return lines == 0 ? 3 : lineBytes + 2 * lines + 3; }

// Holds an exclusive lock on the schedule's lock file while it lives, so that runs at once on one
// data folder take turns to read, change and rewrite the schedule. Where the lock cannot be had
// (a read-only folder) the work goes on without it: the write then fails and says so.
class ScheduleLock {
 public:
  explicit ScheduleLock(const std::filesystem::path& file) {
    std::filesystem::path lock = file;
    lock += ".lock";
    fd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ >= 0) {
      while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  ~ScheduleLock() {
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  ScheduleLock(const ScheduleLock&) = delete;
  ScheduleLock& operator=(const ScheduleLock&) = delete;

 private:
  int fd_ = -1;
};

std::string Describe(const std::filesystem::path& file, size_t index, const char* key, const char* expected) {
  return file.string() + ": notification " + std::to_string(index) + ": \"" + key + "\" must be " + expected;
}

std::string TextField(const json& entry, const std::filesystem::path& file, size_t index, const char* key) {
  const auto it = entry.find(key);
  if (it == entry.end() || !it->is_string()) throw std::runtime_error(Describe(file, index, key, "a text"));
  return it->get<std::string>();
}

class LocalNotifications final : public ILocalNotifications {
 public:
  void Post(const std::string& title, const std::string& text, engine::TimeSpan delay, const std::string& smallIcon,
            const std::string& largeIcon, const std::string& data) override {
    const engine::DateTime now = engine::Clock::Now();
    // Only a time of the years 1 to 9999 has a form in the file (and a place on a device's calendar).
    if (int64_t at = 0; __builtin_add_overflow(now.ticks, delay.ticks, &at) ||
                        engine::DateTime{at} < engine::DateTime::FromParts(1, 1, 1) ||
                        engine::DateTime{at} >= engine::DateTime::FromParts(10000, 1, 1)) {
      engine::Log::Error("Local notifications: \"" + title + "\" is due " + std::to_string(delay.TotalHours()) +
                         " hours from now, past the year 9999 or before the year 1; not scheduled");
      return;
    }
    LocalNotification n;
    n.title = title;
    n.text = text;
    n.delayHours = delay.TotalHours();
    n.fireAt = now + delay;
    n.smallIcon = smallIcon;
    n.largeIcon = largeIcon;
    n.data = data;
    Open();
    // The device keeps one schedule for every run: another run may have posted since this one
    // started, so the file is read again, under the lock, before this post is added to it.
    const ScheduleLock lock(file_);
    Load(true);
    list_.push_back(std::move(n));
    DropDelivered(now);
    MakeRoom();
    // The device's scheduler does not report its failures to the game; the stand-in logs them.
    try {
      WriteNotificationsFile(file_, list_);
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("Local notifications: ") + e.what());
    }
  }

  std::vector<LocalNotification> Scheduled() const override {
    Open();
    std::vector<LocalNotification> out;
    const engine::DateTime now = engine::Clock::Now();
    for (const auto& n : list_) {
      if (n.fireAt > now) out.push_back(n);
    }
    return out;
  }

 private:
  void DropDelivered(engine::DateTime now) {
    std::erase_if(list_, [now](const LocalNotification& n) { return n.fireAt <= now; });
  }

  // The oldest posts go where the schedule would outgrow its file, with a warning.
  void MakeRoom() {
    std::vector<size_t> sizes;
    size_t total = 0;
    for (const LocalNotification& n : list_) total += sizes.emplace_back(EntryLine(n).size());
    size_t drop = 0;
    while (drop < list_.size() && FileBytes(total, list_.size() - drop) > kMaxNotificationsFileBytes) total -= sizes[drop++];
    if (drop == 0) return;
    engine::Log::Warning("Local notifications: the schedule may take " +
                         std::to_string(kMaxNotificationsFileBytes / engine::kMiB) + " MiB in " + file_.string() +
                         "; the " + std::to_string(drop) + " oldest of " + std::to_string(list_.size()) +
                         " notifications are dropped to make room");
    list_.erase(list_.begin(), list_.begin() + static_cast<std::ptrdiff_t>(drop));
  }

  // The first call reads the schedule of the data folder in force then: the stand-in is made with
  // its run, before the run settles on its data folder.
  void Open() const {
    if (opened_) return;
    opened_ = true;
    file_ = engine::Paths::DataDir() / kNotificationsFileName;
    Load();
  }

  // Reads the file into the schedule. At the start (`again` false) a missing file is an empty
  // schedule; read again before a post, a missing or unreadable file leaves what this run knows.
  void Load(bool again = false) const {
    std::error_code ec;
    if (!std::filesystem::exists(file_, ec)) return;
    try {
      list_ = ReadNotificationsFile(file_);
    } catch (const std::exception& e) {
      // Keep the unreadable file for a look later rather than overwrite it at the next post.
      std::filesystem::path aside;
      for (int i = 1;; ++i) {
        aside = file_;
        aside += ".unreadable-" + std::to_string(i);
        if (!std::filesystem::exists(aside, ec)) break;
      }
      std::filesystem::rename(file_, aside, ec);
      engine::Log::Error(std::string("Local notifications: ") + e.what() + "; kept as " + aside.string() +
                         (ec ? " (the move failed: " + ec.message() + ")" : ""));
      if (!again) list_.clear();
    }
  }

  mutable bool opened_ = false;
  mutable std::filesystem::path file_;
  mutable std::vector<LocalNotification> list_;
};


}  // namespace

std::string FormatFireTime(engine::DateTime t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.Year(), t.Month(), t.Day(), t.Hour(), t.Minute(),
                t.Second());
  return text;
}

std::vector<LocalNotification> ReadNotificationsFile(const std::filesystem::path& file) {
  // The bounded reader refuses a file that is too large, too deep or holds a number beyond a double
  // (1e309), naming the file and the place; the plain parser threw those past its syntax handler.
  const json root = engine::ReadJsonFile(file, kLimits);
  if (!root.is_array()) throw std::runtime_error(file.string() + ": must hold a JSON array of notifications");
  std::vector<LocalNotification> out;
  for (size_t i = 0; i < root.size(); ++i) {
    const json& entry = root[i];
    if (!entry.is_object()) throw std::runtime_error(file.string() + ": notification " + std::to_string(i) + " must be an object");
    LocalNotification n;
    n.title = TextField(entry, file, i, "title");
    n.text = TextField(entry, file, i, "text");
    const auto delay = entry.find("delay_hours");
    if (delay == entry.end() || !delay->is_number()) throw std::runtime_error(Describe(file, i, "delay_hours", "a number"));
    n.delayHours = delay->get<double>();
    const std::optional<engine::DateTime> fireAt = ParseLocalIsoTime(TextField(entry, file, i, "fire_at"));
    if (!fireAt) throw std::runtime_error(Describe(file, i, "fire_at", "a local date and time (yyyy-MM-ddTHH:mm:ss)"));
    n.fireAt = *fireAt;
    n.smallIcon = TextField(entry, file, i, "small_icon");
    n.largeIcon = TextField(entry, file, i, "large_icon");
    n.data = TextField(entry, file, i, "data");
    out.push_back(std::move(n));
  }
  return out;
}

void WriteNotificationsFile(const std::filesystem::path& file, const std::vector<LocalNotification>& list) {
  std::vector<std::string> lines;
  lines.reserve(list.size());
  for (const auto& n : list) lines.push_back(EntryLine(n));
  const std::string bytes = FileText(lines);
  if (bytes.size() > kMaxNotificationsFileBytes) {
    throw std::runtime_error("cannot write " + file.string() + ": " + std::to_string(list.size()) +
                             " notifications take " + std::to_string(bytes.size()) + " bytes, more than the " +
                             std::to_string(kMaxNotificationsFileBytes / engine::kMiB) + " MiB that it may hold");
  }

  // A temporary file of this process, renamed over the schedule: runs at once on one data folder
  // never write into each other's half-written file, and a starting run reads a whole one.
  engine::WriteFileAtomically(file, bytes);
}

ILocalNotifications& detail::LocalNotificationsIn(engine::RunContext& run) {
  return run.Get<detail::StandIn<LocalNotifications>>().Get();
}

void ResetLocalNotifications() { detail::Shared<LocalNotifications>().Reset(); }

}  // namespace platform
