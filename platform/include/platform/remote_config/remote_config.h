#pragma once
// The remote-configuration service with its analytics collection switch. The local stand-in answers
// from a "server" file (JSON):
//
//   {"dependencies": "available" | "unavailable",
//    "fetch": "success" | "throttled" | "error" | "invalid" | "pending",
//    "throttled_until": "2026-12-23T15:00:00",
//    "latency_seconds": 0.3,
//    "values": {"new_ads_time": 90}}
//
// Every key may be left out (available, success, now, 0.3 s, no values). Latencies are unscaled
// game-clock seconds. Every asynchronous answer runs on the main thread through the running
// runtime's service queue.

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/datetime.h"

namespace platform {

enum class DependencyStatus { Available, Unavailable };
enum class LastFetchStatus { Success, Failure, Pending };
enum class FetchFailureReason { Invalid, Throttled, Error };

/// Where a value came from: the last activated fetch, an in-app default, or nowhere (a key the
/// service does not know; its value is empty).
enum class ValueSource { Remote, Default, Static };

/// One configuration value, kept as the text the server sent; converts on reading.
class ConfigValue {
 public:
  ConfigValue() = default;
  ConfigValue(std::string text, ValueSource source) : text_(std::move(text)), source_(source) {}

  /// The value as a whole number: decimal text, or a number with a fraction cut off; 0 otherwise.
  int64_t LongValue() const;
  /// The value as a number; 0 when it is not one.
  double DoubleValue() const;
  /// "true"/"1"/"yes"/"on" (any case) are true.
  bool BooleanValue() const;
  const std::string& StringValue() const { return text_; }
  ValueSource Source() const { return source_; }

  friend bool operator==(const ConfigValue&, const ConfigValue&) = default;

 private:
  std::string text_;
  ValueSource source_ = ValueSource::Static;
};

struct FetchInfo {
  LastFetchStatus status = LastFetchStatus::Pending;
  /// Meaningful when `status` is `Failure`.
  FetchFailureReason reason = FetchFailureReason::Error;
  /// When throttling ends; meaningful for the reason `Throttled`.
  engine::DateTime throttledEndTime;
  /// When the last fetch finished (local clock).
  engine::DateTime fetchTime;
};

/// A running fetch. Completes once; continuations added after completion run on the next frame.
class FetchTask : public std::enable_shared_from_this<FetchTask> {
 public:
  bool IsCompleted() const { return completed_; }
  /// Runs `fn` on the main thread once the fetch completed (never inside this call).
  void ContinueOnMainThread(std::function<void(const FetchTask&)> fn);

  // Written by the service.
  void Complete();

 private:
  bool completed_ = false;
  std::vector<std::function<void(const FetchTask&)>> continuations_;
};
using FetchHandle = std::shared_ptr<FetchTask>;

/// The app instance of the service.
struct RemoteApp {
  std::string name;
};

class IRemoteConfig {
 public:
  virtual ~IRemoteConfig() = default;
  /// Checks what the service needs on this device; `done` receives the status on the main thread.
  virtual void CheckAndFixDependenciesAsync(std::function<void(DependencyStatus)> done) = 0;
  virtual void SetAnalyticsCollectionEnabled(bool on) = 0;
  virtual bool AnalyticsCollectionEnabled() const = 0;
  virtual const RemoteApp& DefaultApp() = 0;
  /// Asks the server for the current values; a cache expiration of zero always asks.
  virtual FetchHandle FetchAsync(engine::TimeSpan cacheExpiration) = 0;
  /// Makes the fetched values the active ones; `done` receives whether anything changed.
  virtual void ActivateAsync(std::function<void(bool)> done) = 0;
  /// The active values.
  virtual std::map<std::string, ConfigValue> AllValues() const = 0;
  /// The active value of `key`; an in-app default; or an empty value of source `Static`.
  virtual ConfigValue GetValue(std::string_view key) const = 0;
  virtual void SetDefaults(const std::map<std::string, std::string>& defaults) = 0;
  virtual FetchInfo Info() const = 0;
};

/// The server file that the stand-in answers from; read at every dependency check and fetch.
/// Checks the file at once and throws `std::runtime_error` naming the file and the bad key. An empty
/// path goes back to the shipped default, `resources/remote_config_server.json` in the content folder.
void SetRemoteServerFile(const std::filesystem::path& file);
std::filesystem::path RemoteServerFile();

/// What a server file says.
struct RemoteServer {
  DependencyStatus dependencies = DependencyStatus::Available;
  enum class Fetch { Success, Throttled, Error, Invalid, Pending } fetch = Fetch::Success;
  std::optional<engine::DateTime> throttledUntil;
  double latencySeconds = 0.3;
  /// Values as text (numbers in their shortest form, bools "true"/"false").
  std::map<std::string, std::string> values;
};
/// Reads a server file; throws `std::runtime_error` naming the file and the bad key.
RemoteServer ReadRemoteServerFile(const std::filesystem::path& file);

/// Starts over as a new process would (values, fetch state, server file). For tests and tools.
void ResetRemoteConfig();

}  // namespace platform
