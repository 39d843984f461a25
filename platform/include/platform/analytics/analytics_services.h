#pragma once
// The outside analytics services the service layer reports to: event analytics, attribution with
// its ad-revenue add-on, the social platform and game analytics. Each is a small interface with a
// local stand-in; the stand-ins keep what they are sent in one durable outbox in the data folder and
// deliver it to `events.jsonl` there. Callbacks run on the main thread, through the running
// runtime's service queue, never inside the call that caused them. Keys handed to these services
// are kept in memory only: never logged, never stored, never part of an event.

#include <functional>
#include <string>
#include <string_view>

#include "platform/analytics/event_params.h"

namespace platform {

/// Event analytics: events with typed parameters, queued and sent in batches.
class IEventAnalytics {
 public:
  virtual ~IEventAnalytics() = default;
  /// The service's own diagnostics (one debug line per logged event, by name).
  virtual void SetLogging(bool on) = 0;
  virtual void SetSessionTracking(bool on) = 0;
  /// Starts the service with its key. Events logged before are dropped.
  virtual void Init(std::string_view apiKey) = 0;
  virtual bool IsInitialized() const = 0;
  /// Queues one event; it is sent with the next batch (30 events waiting, the oldest waiting 30 s
  /// of wall time, or `UploadNow`).
  virtual void LogEvent(std::string_view name, const EventParams& params) = 0;
  /// Sends every queued event now.
  virtual void UploadNow() = 0;
};

/// Install attribution: named events with text values.
class IAttribution {
 public:
  virtual ~IAttribution() = default;
  virtual void Init(std::string_view devKey, std::string_view appId) = 0;
  /// Begins sending; events sent before the start are dropped.
  virtual void Start() = 0;
  virtual bool IsStarted() const = 0;
  /// `values` are sent as text whatever their kind.
  virtual void SendEvent(std::string_view name, const EventParams& values) = 0;
};

/// Identifiers of the mediation networks that the ad-revenue add-on knows.
enum class MediationNetwork { ApplovinMax, IronSource, Custom };
/// "applovin_max", "ironsource", "custom".
std::string_view MediationNetworkName(MediationNetwork network);

/// The ad-revenue add-on of the attribution service.
class IAdRevenue {
 public:
  virtual ~IAdRevenue() = default;
  virtual void Start() = 0;
  virtual bool IsStarted() const = 0;
  /// One paid impression. `extra` values are sent as text.
  virtual void LogAdRevenue(std::string_view networkName, MediationNetwork mediation, double amount,
                            std::string_view currency, const EventParams& extra) = 0;
};

/// The social platform's app events.
class ISocialPlatform {
 public:
  virtual ~ISocialPlatform() = default;
  virtual bool IsInitialized() const = 0;
  /// Starts the SDK. `onInitComplete` runs once when the start finished (successfully or not: ask
  /// `IsInitialized`); `onHideGame(false)` runs when the SDK covers the game, `(true)` when it
  /// shows it again.
  virtual void Init(std::function<void()> onInitComplete, std::function<void(bool isGameShown)> onHideGame) = 0;
  virtual void ActivateApp() = 0;
  virtual void SetAdvertiserTracking(bool on) = 0;
  virtual bool AdvertiserTracking() const = 0;
  /// Dropped while the SDK is not initialised.
  virtual void LogAppEvent(std::string_view name, const EventParams& params) = 0;
};

/// Game analytics.
class IGameAnalytics {
 public:
  virtual ~IGameAnalytics() = default;
  /// May throw when the SDK cannot start.
  virtual void Initialize() = 0;
  virtual bool IsInitialized() const = 0;
  /// The SDK's version text.
  virtual std::string Version() const = 0;
};

/// What the local stand-ins do where a real service could fail; for tests and the runner.
struct LocalAnalyticsBehaviour {
  /// The social SDK's start succeeds.
  bool socialInitSucceeds = true;
  /// The game-analytics start throws.
  bool gameAnalyticsInitThrows = false;
};
void SetLocalAnalyticsBehaviour(const LocalAnalyticsBehaviour& behaviour);

/// The social stand-in covers the game with its own screen (`covered` true) or gives it back; the
/// hide callback of `Init` hears of it through the service queue.
void SimulateSocialOverlay(bool covered);

/// The current run's stand-ins start over as in a new process, where they were (whoever was handed
/// them keeps them): the outbox closes and every behaviour is forgotten, so that the next use opens
/// the outbox of the data folder in force then. Events still
/// queued stay in the outbox file for the next run. For tests and tools.
void ResetAnalyticsServices();

}  // namespace platform
