/*
 * Starts the remote configuration, fetches its values and passes the outcome to the game's
 * callback. The path is dependency check, fetch, activation, then `Answer`; a failed check or
 * fetch goes straight to `Answer` with no values and `false`. The steps share only the stored
 * callback and the `initialized` flag, so the callback is stored before the chain starts.
 */
#include "sdk/services/remote/firebase_manager.h"

#include "engine/core/log.h"
#include "sdk/data/text_forms.h"
#include "sdk/services/outside_services.h"

namespace sdk {

void FirebaseManager::Init(ConfigCallback callback) {
  configCallback = std::move(callback);
  Init();
}

void FirebaseManager::Init() {
  Outside().remoteConfig->CheckAndFixDependenciesAsync([](platform::DependencyStatus status) {
    if (status != platform::DependencyStatus::Available) {
      Answer({std::nullopt, false});
      return;
    }
    StartAfterDependencyCheck();
  });
}

void FirebaseManager::StartAfterDependencyCheck() {
  platform::IRemoteConfig& remote = *Outside().remoteConfig;
  FetchDataAsync();
  remote.SetAnalyticsCollectionEnabled(true);
  (void)remote.DefaultApp();
}

void FirebaseManager::InitializeFirebase() { FetchDataAsync(); }

platform::FetchHandle FirebaseManager::FetchDataAsync() {
  platform::FetchHandle fetch = Outside().remoteConfig->FetchAsync(engine::TimeSpan{0});
  // Each fetch ends in `FetchComplete`, so a further call, also through `InitializeFirebase`, can
  // make the stored callback run again.
  fetch->ContinueOnMainThread(&FirebaseManager::FetchComplete);
  return fetch;
}

void FirebaseManager::FetchComplete(const platform::FetchTask& fetch) {
  (void)fetch;
  platform::IRemoteConfig& remote = *Outside().remoteConfig;
  const platform::FetchInfo info = remote.Info();
  switch (info.status) {
    case platform::LastFetchStatus::Success:
      // Already true while the activation is still to finish, so the flag does not mean that the
      // callback has run.
      initialized = true;
      // The values are read inside the continuation, once activation has reported back. Its bool
      // is not looked at: the answer carries `true` either way.
      remote.ActivateAsync([](bool) { Answer({Outside().remoteConfig->AllValues(), true}); });
      break;
    case platform::LastFetchStatus::Failure:
      Answer({std::nullopt, false});
      if (info.reason == platform::FetchFailureReason::Throttled) {
        engine::Log::Error("Fetch throttled until " + FormatDateTime(info.throttledEndTime));
      } else if (info.reason == platform::FetchFailureReason::Error) {
        engine::Log::Error("Fetch failed for unknown reason");
      }
      break;
    case platform::LastFetchStatus::Pending:
      break;
  }
}

platform::ConfigValue FirebaseManager::GetValue(const std::string& key) {
  return Outside().remoteConfig->GetValue(key);
}

void FirebaseManager::SetDefaultValuesForRemote() {}

void FirebaseManager::SendLevelStartedEvent(int32_t level) { (void)level; }
void FirebaseManager::SendLevelCompletedEvent(int32_t level) { (void)level; }
void FirebaseManager::SendLevelFailedEvent(int32_t level) { (void)level; }
void FirebaseManager::SendFireBaseEvent(const std::string& eventName, const std::string& parameterName, int32_t value) {
  (void)eventName;
  (void)parameterName;
  (void)value;
}

// Without a stored callback the response is dropped. The callback is kept after the call.
void FirebaseManager::Answer(RemoteConfigResponse response) {
  if (const ConfigCallback& callback = configCallback.Get()) callback(std::move(response));
}

// A fetch under way is not cancelled: it may still set `initialized` again, but its answer finds
// no callback.
void FirebaseManager::Reset() {
  initialized = false;
  configCallback = ConfigCallback();
}

}  // namespace sdk
