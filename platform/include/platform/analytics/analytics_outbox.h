#pragma once
// The durable queue behind the analytics stand-ins: every event is committed to an SQLite file in
// the data folder when it is logged and leaves it only once it was appended to `events.jsonl`.
// A delivery interrupted by a killed process is finished by the next open, so that no event is lost
// and none is written twice. Several runs may share one data folder (two windows on one machine):
// a delivery holds an exclusive lock on `events.jsonl` from its mark to its clean-up, so that only
// one run at a time writes the file and a run never takes another live run's delivery for a dead
// one. The lock goes with the process that holds it, killed or not.
//
// One line of `events.jsonl`:
//   {"service":"event-analytics","name":"Bootstrap","params":[{"name":"bootstrap_step_nb",
//    "type":"int","value":1}, ...],"at":"2026-12-23T14:05:00.250"}
// `service` is one of `kServiceNames`; `at` is the local time at which the event was logged.

#include <array>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/datetime.h"
#include "platform/analytics/event_params.h"

struct sqlite3;

namespace platform {

inline constexpr std::string_view kEventAnalyticsService = "event-analytics";
inline constexpr std::string_view kAttributionService = "attribution";
inline constexpr std::string_view kAdRevenueService = "ad-revenue";
inline constexpr std::string_view kSocialService = "social";
inline constexpr std::string_view kGameAnalyticsService = "game-analytics";
inline constexpr std::array<std::string_view, 5> kServiceNames = {
    kEventAnalyticsService, kAttributionService, kAdRevenueService, kSocialService, kGameAnalyticsService};

struct OutboxDef {
  /// Batched events go once this many wait.
  size_t batchSize = 30;
  /// ... or once the oldest has waited this many seconds of wall time (`engine::Clock`).
  double batchSeconds = 30.0;
  /// Past this many waiting events the oldest are dropped, with a warning.
  size_t maxEvents = 10'000;
};

/// One delivered event, as read back from `events.jsonl`.
struct DeliveredEvent {
  std::string service;
  std::string name;
  EventParams params;
  std::string at;
};

class AnalyticsOutbox {
 public:
  static constexpr const char* kFileName = "analytics_outbox.sqlite3";
  static constexpr const char* kEventsFileName = "events.jsonl";

  /// Opens (or creates) the outbox in `dataDir` and finishes a delivery that a killed process left
  /// half done. Throws `std::runtime_error` naming the file when it cannot be opened.
  explicit AnalyticsOutbox(const std::filesystem::path& dataDir, OutboxDef def = {});
  ~AnalyticsOutbox();
  AnalyticsOutbox(const AnalyticsOutbox&) = delete;
  AnalyticsOutbox& operator=(const AnalyticsOutbox&) = delete;

  /// Commits one event. `batched` events wait for a batch; the others go with the next delivery.
  void Add(std::string_view service, std::string_view name, const EventParams& params, engine::DateTime at,
           bool batched);
  /// Events waiting, all services (a look at the file).
  size_t Waiting() const;
  /// Events waiting as this outbox last counted them, without a look at the file: what it added
  /// since and what it found at open or after its last delivery. Other runs on the same folder may
  /// have added or delivered some meanwhile.
  size_t KnownWaiting() const { return unbatched_ + batched_; }
  /// Delivers the unbatched events, and the batched ones when a batch is due. Returns how many went.
  /// Costs no file access while this outbox knows of nothing due, so that it can be asked every
  /// frame. Returns 0 without waiting while another run is delivering.
  size_t DeliverDue();
  /// Delivers everything waiting; waits up to a few seconds for another run's delivery to end
  /// (after that, the events wait for a later delivery and a warning says so).
  size_t DeliverAll();

  const std::filesystem::path& EventsFile() const { return eventsFile_; }

 private:
  struct Statements;
  class DeliveryLock;
  enum class Scope { MarkedOnly, Unbatched, All };

  void Exec(const char* sql);
  /// The error a caller sees: the file and what failed.
  std::runtime_error Failure(const std::exception& e) const;
  bool BatchDue() const;
  void FinishInterruptedDelivery();
  /// Nothing when another run kept the delivery lock for `waitMs`.
  std::optional<size_t> Deliver(Scope scope, int waitMs);
  size_t DeliverLocked(const DeliveryLock& lock, Scope scope);
  /// Reads what waits into `unbatched_`, `batched_` and `oldestBatched_`.
  void Recount();

  OutboxDef def_;
  std::filesystem::path file_;
  std::filesystem::path eventsFile_;
  sqlite3* db_ = nullptr;
  std::unique_ptr<Statements> statements_;
  // What waits, as last counted; see `KnownWaiting`.
  size_t unbatched_ = 0;
  size_t batched_ = 0;
  engine::DateTime oldestBatched_{};
};

/// `yyyy-MM-ddTHH:mm:ss.fff`.
std::string FormatLocalIsoTime(engine::DateTime time);
/// Reads `yyyy-MM-ddTHH:mm:ss[.f...]` (a blank instead of the `T`, and no seconds, are accepted).
std::optional<engine::DateTime> ParseLocalIsoTime(std::string_view text);

/// Every event of an `events.jsonl` file, in file order. Throws `std::runtime_error` naming the file
/// and line of a line that is not a delivered event.
std::vector<DeliveredEvent> ReadDeliveredEvents(const std::filesystem::path& file);

}  // namespace platform
