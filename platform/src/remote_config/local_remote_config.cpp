// The local stand-in of the remote-configuration service: answers from the server file.

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "common/main_thread.h"
#include "common/local_stand_ins.h"
#include "common/stand_in.h"

#include "engine/core/clock.h"
#include "engine/core/float_chars.h"
#include "engine/core/json_file.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "platform/analytics/analytics_outbox.h"
#include "platform/remote_config/remote_config.h"

namespace platform {
namespace {

std::string Lower(std::string text) {
  // std::tolower is undefined for negative values other than EOF, so bytes above 127 must pass
  // through unsigned char.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Turns a JSON value into the text that ConfigValue later parses: true becomes "true" and 5
// becomes "5". Strings are taken as they are, because dump would put quotes around them.
std::string ValueText(const nlohmann::json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  if (v.is_number_integer()) return v.dump();
  if (v.is_number_float()) {
    char text[40];
    auto [end, ec] = engine::FloatToChars(text, text + sizeof text, v.get<double>());
    return std::string(text, end);
  }
  return v.dump();  // objects and arrays travel as their JSON text, as the service sends them
}

// Values move in two steps: a fetch puts them in fetched_, and only ActivateAsync moves them to
// active_, where the getters see them. Callbacks go through AfterLatency, so they never run inside
// the call that asked for them.
class LocalRemoteConfig final : public IRemoteConfig {
 public:
  void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) override;
  void SetAnalyticsCollectionEnabled(bool on) override { collection_ = on; }
  bool AnalyticsCollectionEnabled() const override { return collection_; }
  const RemoteApp& DefaultApp() override { return app_; }
  FetchHandle FetchAsync(engine::TimeSpan cacheExpiration) override;
  void ActivateAsync(std::function<void(bool)> done) override;
  std::map<std::string, ConfigValue> AllValues() const override;
  ConfigValue GetValue(std::string_view key) const override;
  void SetDefaults(const std::map<std::string, std::string>& defaults) override { defaults_ = defaults; }
  FetchInfo Info() const override { return info_; }

 private:
  /// The server file, or an error answer when it cannot be read.
  std::optional<RemoteServer> ReadServer() const;

  RemoteApp app_{"[DEFAULT]"};
  bool collection_ = false;
  FetchInfo info_;
  // Fetched but not yet activated. No value means there is nothing to activate, while an empty map
  // is a real answer that clears active_.
  std::optional<std::map<std::string, std::string>> fetched_;
  /// The values of the last successful fetch from the server, which a cached fetch answers with.
  std::map<std::string, std::string> lastFetched_;
  // Moves only on a success from the server, so answers from the cache do not prolong the cache's
  // life.
  std::optional<engine::DateTime> lastFetchAt_;
  std::map<std::string, std::string> active_;
  std::map<std::string, std::string> defaults_;
};

/// Runs `fn` after `seconds` with the service it was queued for, unless that was reset since.
void AfterLatency(double seconds, std::function<void(LocalRemoteConfig&)> fn) {
  detail::Shared<LocalRemoteConfig>().After(seconds, std::move(fn));
}

std::optional<RemoteServer> LocalRemoteConfig::ReadServer() const {
  try {
    return ReadRemoteServerFile(RemoteServerFile());
  } catch (const std::exception& e) {
    // The failure ends here as a log line; callers get no value and report Unavailable or a fetch
    // error instead of throwing.
    engine::Log::Error(std::string("Remote configuration server: ") + e.what());
    return std::nullopt;
  }
}

void LocalRemoteConfig::CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) {
  // The file is read at the time of the call, so a change made before the callback runs does not
  // alter the status it gets.
  const auto server = ReadServer();
  const DependencyStatus status = server ? server->dependencies : DependencyStatus::Unavailable;
  AfterLatency(0, [status, done = std::move(done)](LocalRemoteConfig&) {
    if (done) done(status);
  });
}

FetchHandle LocalRemoteConfig::FetchAsync(engine::TimeSpan cacheExpiration) {
  auto task = std::make_shared<FetchTask>();
  // The server's answer is fixed now and travels with the queued step, whereas the cache is judged
  // when the latency has passed. An unreadable file gives no latency and ends in the Error
  // outcome.
  const auto server = ReadServer();
  const double latency = server ? server->latencySeconds : 0.0;
  AfterLatency(latency, [task, server, cacheExpiration](LocalRemoteConfig& self) {
    const engine::DateTime now = engine::Clock::Now();
    // A fetch within the cache expiration of the last successful one is answered from the cache.
    const bool cached = self.lastFetchAt_ && cacheExpiration.ticks > 0 && now - *self.lastFetchAt_ < cacheExpiration;
    // After a success at 12:00 with an expiration of one hour, a fetch landing at 12:30 uses the
    // cache and one at 13:00 takes the server's answer. An expiration of zero or less always takes
    // the server's answer.
    if (!cached) {
      using Fetch = RemoteServer::Fetch;
      // A missing server maps to Error, so the cases below that dereference server are reached
      // only when it holds a value.
      const Fetch outcome = server ? server->fetch : Fetch::Error;
      switch (outcome) {
        case Fetch::Success:
          self.info_.status = LastFetchStatus::Success;
          self.fetched_ = server->values;
          self.lastFetched_ = server->values;
          self.lastFetchAt_ = now;
          break;
        case Fetch::Throttled:
          self.info_.status = LastFetchStatus::Failure;
          self.info_.reason = FetchFailureReason::Throttled;
          // Without a time in the server file the throttling ends at the moment of this answer.
          self.info_.throttledEndTime = server->throttledUntil.value_or(now);
          break;
        case Fetch::Error:
          self.info_.status = LastFetchStatus::Failure;
          self.info_.reason = FetchFailureReason::Error;
          break;
        case Fetch::Invalid:
          self.info_.status = LastFetchStatus::Failure;
          self.info_.reason = FetchFailureReason::Invalid;
          break;
        case Fetch::Pending:
          self.info_.status = LastFetchStatus::Pending;
          break;
      }
    } else {
      // The cached values stand ready for activation again, as a fresh fetch's would.
      self.info_.status = LastFetchStatus::Success;
      self.fetched_ = self.lastFetched_;
    }
    self.info_.fetchTime = now;
    // Completion does not mean success: failures and Pending complete the task too. It comes last,
    // so that info_ already describes this fetch when continuations are posted.
    task->Complete();
  });
  return task;
}

void LocalRemoteConfig::ActivateAsync(std::function<void(bool)> done) {
  AfterLatency(0, [done = std::move(done)](LocalRemoteConfig& self) {
    bool changed = false;
    if (self.fetched_) {
      // The comparison must come before the assignment. Activating the same values again reports
      // false, as does a call with nothing fetched.
      changed = *self.fetched_ != self.active_;
      self.active_ = *self.fetched_;
      self.fetched_.reset();
    }
    if (done) done(changed);
  });
}

// Defaults go in first so that an active remote value with the same key replaces both the text and
// the source.
std::map<std::string, ConfigValue> LocalRemoteConfig::AllValues() const {
  std::map<std::string, ConfigValue> out;
  for (const auto& [key, text] : defaults_) out[key] = ConfigValue(text, ValueSource::Default);
  for (const auto& [key, text] : active_) out[key] = ConfigValue(text, ValueSource::Remote);
  return out;
}

// Follows the same precedence as AllValues; a key found in neither map comes back with the source
// Static.
ConfigValue LocalRemoteConfig::GetValue(std::string_view key) const {
  const std::string k(key);
  if (auto it = active_.find(k); it != active_.end()) return ConfigValue(it->second, ValueSource::Remote);
  if (auto it = defaults_.find(k); it != defaults_.end()) return ConfigValue(it->second, ValueSource::Default);
  return ConfigValue({}, ValueSource::Static);
}

// The server file set for the run; empty: the content's own.
struct ServerFile {
  std::filesystem::path file;
};
// Kept per run, so a file set in one run does not carry over to the next.
std::filesystem::path& ServerFileSetting() { return detail::InThisRun<ServerFile>().file; }

}  // namespace

// Tries a whole number first, because a double cannot hold every large integer: 9007199254740993
// would lose its last unit. Other numbers are cut toward zero, so "42.9" gives 42, and text that
// is no number gives 0.
int64_t ConfigValue::LongValue() const {
  int64_t whole = 0;
  const char* first = text_.data();
  const char* last = first + text_.size();
  if (auto [end, ec] = std::from_chars(first, last, whole); ec == std::errc() && end == last) return whole;
  const double number = DoubleValue();
  // The bound lies just under the int64_t limit of about 9.22e18, beyond which the cast would be
  // undefined; "1e19" therefore gives 0.
  if (std::isfinite(number) && std::fabs(number) < 9.2e18) return static_cast<int64_t>(number);
  return 0;
}

double ConfigValue::DoubleValue() const {
  double number = 0;
  const char* first = text_.data();
  const char* last = first + text_.size();
  // The whole text must be used up, so "1.5x" gives 0 rather than 1.5.
  if (auto [end, ec] = engine::FloatFromChars(first, last, number); ec == std::errc() && end == last) return number;
  return 0;
}

// Ignores case, so "ON" is true; text outside these four words, such as "2", is false.
bool ConfigValue::BooleanValue() const {
  const std::string t = Lower(text_);
  return t == "true" || t == "1" || t == "yes" || t == "on";
}

// The continuation is never run inline, even on a completed task. The posted call holds the task
// through shared_from_this, which needs the task to be owned by a shared_ptr, as FetchAsync makes
// it.
void FetchTask::ContinueOnMainThread(std::function<void(const FetchTask&)> fn) {
  if (!completed_) {
    continuations_.push_back(std::move(fn));
    return;
  }
  detail::PostToMainThread([self = shared_from_this(), fn = std::move(fn)] { fn(*self); });
}

void FetchTask::Complete() {
  // A second call does nothing, so each continuation is posted at most once.
  if (completed_) return;
  completed_ = true;
  for (auto& fn : continuations_) {
    detail::PostToMainThread([self = shared_from_this(), fn = std::move(fn)] { fn(*self); });
  }
  continuations_.clear();
}

// Strict by intent of its checks: an unknown key or a wrong value throws, and no half-read server
// is returned. Keys left out keep the initial values of RemoteServer.
RemoteServer ReadRemoteServerFile(const std::filesystem::path& file) {
  // A server answer of a few hundred values; the values may be JSON of their own, a few levels deep.
  constexpr engine::JsonLimits kServerLimits{"remote configuration server file", engine::kMiB, 32};
  const std::string name = file.string();
  nlohmann::json j;
  try {
    j = engine::ReadJsonFile(file, kServerLimits);
  } catch (const engine::JsonFileError& e) {
    throw std::runtime_error(e.what());
  }
  if (!j.is_object()) throw std::runtime_error(name + ": expected a JSON object");

  RemoteServer server;
  auto fail = [&](const std::string& key, const std::string& expected) {
    throw std::runtime_error(name + ": key " + engine::QuoteExcerpt(key) + ": expected " + expected);
  };
  for (const auto& [key, value] : j.items()) {
    if (key == "dependencies") {
      if (value == "available")
        server.dependencies = DependencyStatus::Available;
      else if (value == "unavailable")
        server.dependencies = DependencyStatus::Unavailable;
      else
        fail(key, "\"available\" or \"unavailable\"");
    } else if (key == "fetch") {
      using Fetch = RemoteServer::Fetch;
      if (value == "success")
        server.fetch = Fetch::Success;
      else if (value == "throttled")
        server.fetch = Fetch::Throttled;
      else if (value == "error")
        server.fetch = Fetch::Error;
      else if (value == "invalid")
        server.fetch = Fetch::Invalid;
      else if (value == "pending")
        server.fetch = Fetch::Pending;
      else
        fail(key, "\"success\", \"throttled\", \"error\", \"invalid\" or \"pending\"");
    } else if (key == "throttled_until") {
      std::optional<engine::DateTime> when;
      if (value.is_string()) when = ParseLocalIsoTime(value.get<std::string>());
      // A value that is not a string leaves when empty and fails here as well; fail throws, so the
      // next line has a time.
      if (!when) fail(key, "a local time such as \"2026-12-23T15:00:00\"");
      server.throttledUntil = when;
    } else if (key == "latency_seconds") {
      // The type is tested first, because get<double> throws its own error on a value such as a
      // string.
      if (!value.is_number() || value.get<double>() < 0 || !std::isfinite(value.get<double>())) {
        fail(key, "a number of seconds, 0 or more");
      }
      server.latencySeconds = value.get<double>();
    } else if (key == "values") {
      if (!value.is_object()) fail(key, "an object of remote values");
      for (const auto& [k, v] : value.items()) {
        // ValueText would otherwise pass a null on as the text "null".
        if (v.is_null()) fail("values/" + k, "a value");
        server.values[k] = ValueText(v);
      }
    } else {
      throw std::runtime_error(name + ": unknown key " + engine::QuoteExcerpt(key));
    }
  }
  return server;
}

void SetRemoteServerFile(const std::filesystem::path& file) {
  // Read only to check it: a bad file throws before the setting changes, so the earlier one stays
  // in force. Later calls read the file afresh.
  if (!file.empty()) ReadRemoteServerFile(file);
  ServerFileSetting() = file;
}

std::filesystem::path RemoteServerFile() {
  if (!ServerFileSetting().empty()) return ServerFileSetting();
  return engine::Paths::ContentDir() / "resources" / "remote_config_server.json";
}

IRemoteConfig& detail::LocalRemoteConfigIn(engine::RunContext& run) {
  return run.Get<detail::StandIn<LocalRemoteConfig>>().Get();
}

void ResetRemoteConfig() {
  detail::Shared<LocalRemoteConfig>().Reset();
  ServerFileSetting().clear();
}

}  // namespace platform
