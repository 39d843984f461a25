#pragma once
// Remote configuration: at start-up, check the service, switch its analytics collection on, fetch
// the current values (always from the server), activate them and hand all of them to the callback
// in one `RemoteConfigResponse`; on a failure hand over a response without values. Every answer
// comes later, on the main thread, and at most once per `Init`.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "engine/core/run_value.h"
#include "platform/remote_config/remote_config.h"

namespace sdk {

class FirebaseManager {
 public:
  /// The remote values after a fetch and activation.
  struct RemoteConfigResponse {
    /// Every active value by key; none on failure.
    std::optional<std::map<std::string, platform::ConfigValue>> remoteConfig;
    /// True only when the values were fetched and activated.
    bool isSuccess = false;
  };
  using ConfigCallback = std::function<void(RemoteConfigResponse)>;

  /// Set when a fetch succeeded; nothing reads it.
  static constexpr engine::RunValue<bool, struct FirebaseInitialized> initialized{};
  /// The callback of the last `Init` that took one; may be empty.
  static constexpr engine::RunValue<ConfigCallback, struct FirebaseCallback> configCallback{};

  /// Keeps `callback`, then checks the service and fetches; `callback` is answered later.
  static void Init(ConfigCallback callback);
  /// The same start, leaving `configCallback` as it is.
  static void Init();
  /// Starts a fetch.
  static void InitializeFirebase();
  /// Fetches with a cache expiration of zero; `FetchComplete` follows on the main thread.
  static platform::FetchHandle FetchDataAsync();
  /// The follow-up of a fetch: activate and answer on success; answer the failure and log why.
  static void FetchComplete(const platform::FetchTask& fetch);
  /// The service's current value of `key` (an empty value of source `Static` for an unknown key).
  static platform::ConfigValue GetValue(const std::string& key);
  /// Registers no in-app defaults: a key the server does not send stays missing.
  static void SetDefaultValuesForRemote();

  // Analytics half: the game reports through the other services; these send nothing.
  static void SendLevelStartedEvent(int32_t level);
  static void SendLevelCompletedEvent(int32_t level);
  static void SendLevelFailedEvent(int32_t level);
  static void SendFireBaseEvent(const std::string& eventName, const std::string& parameterName, int32_t value);

  /// Forgets the callback and the flag. For tests and tools.
  static void Reset();

 private:
  static void Answer(RemoteConfigResponse response);
  static void StartAfterDependencyCheck();
};

}  // namespace sdk
