#include "platform/notifications/local_notifications.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "common/stand_in.h"
#include "engine/core/clock.h"
#include "engine/core/json_file.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "platform/analytics/analytics_outbox.h"

namespace platform {
namespace {

using nlohmann::json;

// A schedule file is a few kilobytes of a flat array of flat objects; anything far larger or deeper
// is not one of ours.
const engine::JsonLimits kLimits{"notifications file", 4 * engine::kMiB, 4};

std::string Describe(const std::filesystem::path& file, size_t index, const char* key, const char* expected) {
  return file.string() + ": notification " + std::to_string(index) + ": \"" + key + "\" must be " + expected;
}

std::string TextField(const json& entry, const std::filesystem::path& file, size_t index, const char* key) {
  const auto it = entry.find(key);
  if (it == entry.end() || !it->is_string()) throw std::runtime_error(Describe(file, index, key, "a text"));
  return it->get<std::string>();
}

void WriteAll(int fd, const std::string& bytes, const std::filesystem::path& file) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw std::runtime_error("cannot write " + file.string() + ": " + std::strerror(errno));
    done += static_cast<size_t>(n);
  }
}

class LocalNotifications final : public ILocalNotifications {
 public:
  LocalNotifications() : file_(engine::Paths::DataDir() / kNotificationsFileName) { Load(); }

  void Post(const std::string& title, const std::string& text, engine::TimeSpan delay, const std::string& smallIcon,
            const std::string& largeIcon, const std::string& data) override {
    const engine::DateTime now = engine::Clock::Now();
    LocalNotification n;
    n.title = title;
    n.text = text;
    n.delayHours = delay.TotalHours();
    n.fireAt = now + delay;
    n.smallIcon = smallIcon;
    n.largeIcon = largeIcon;
    n.data = data;
    list_.push_back(std::move(n));
    DropDelivered(now);
    // The device's scheduler does not report its failures to the game; the stand-in logs them.
    try {
      WriteNotificationsFile(file_, list_);
    } catch (const std::exception& e) {
      engine::Log::Error(std::string("Local notifications: ") + e.what());
    }
  }

  std::vector<LocalNotification> Scheduled() const override {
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

  void Load() {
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
      list_.clear();
    }
  }

  std::filesystem::path file_;
  std::vector<LocalNotification> list_;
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
  json root = json::array();
  for (const auto& n : list) {
    json delay;
    if (n.delayHours == std::floor(n.delayHours) && std::fabs(n.delayHours) < 1e15) {
      delay = static_cast<int64_t>(n.delayHours);
    } else {
      delay = n.delayHours;
    }
    root.push_back({{"title", n.title},
                    {"text", n.text},
                    {"delay_hours", delay},
                    {"fire_at", FormatFireTime(n.fireAt)},
                    {"small_icon", n.smallIcon},
                    {"large_icon", n.largeIcon},
                    {"data", n.data}});
  }
  // Texts that are not UTF-8 are written with replacement characters rather than failing the post.
  const std::string bytes = root.dump(2, ' ', false, json::error_handler_t::replace) + "\n";

  std::filesystem::path temp = file;
  temp += ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot write " + temp.string() + ": " + std::strerror(errno));
  try {
    WriteAll(fd, bytes, temp);
    if (::fsync(fd) != 0) throw std::runtime_error("cannot flush " + temp.string() + ": " + std::strerror(errno));
  } catch (...) {
    ::close(fd);
    ::unlink(temp.c_str());
    throw;
  }
  ::close(fd);
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    const std::string why = std::strerror(errno);
    ::unlink(temp.c_str());
    throw std::runtime_error("cannot replace " + file.string() + ": " + why);
  }
  // The rename itself must reach the disk too.
  const std::filesystem::path dir = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
}

ILocalNotifications& SharedLocalNotifications() { return detail::Shared<LocalNotifications>().Get(); }

void ResetLocalNotifications() { detail::Shared<LocalNotifications>().Reset(); }

}  // namespace platform
