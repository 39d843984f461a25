#pragma once
// The durable queue behind the analytics stand-ins: every event is committed to an SQLite file in
// the data folder when it is logged and leaves it only once it was appended to `events.jsonl`.
// A delivery interrupted by a killed process is finished by the next open, so that no event is lost
// and none is written twice.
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
  /// Events waiting, all services.
  size_t Waiting() const;
  /// Delivers the unbatched events, and the batched ones when a batch is due. Returns how many went.
  size_t DeliverDue();
  /// Delivers everything waiting.
  size_t DeliverAll();

  const std::filesystem::path& EventsFile() const { return eventsFile_; }

 private:
  void Exec(const char* sql);
  /// The error a caller sees: the file and what failed.
  std::runtime_error Failure(const std::exception& e) const;
  void FinishInterruptedDelivery();
  size_t Deliver(bool all);
  size_t DeliverOrThrow(bool all);
  void AppendMarked();

  OutboxDef def_;
  std::filesystem::path file_;
  std::filesystem::path eventsFile_;
  sqlite3* db_ = nullptr;
};

/// `yyyy-MM-ddTHH:mm:ss.fff`.
std::string FormatLocalIsoTime(engine::DateTime time);
/// Reads `yyyy-MM-ddTHH:mm:ss[.f...]` (a blank instead of the `T`, and no seconds, are accepted).
std::optional<engine::DateTime> ParseLocalIsoTime(std::string_view text);

/// Every event of an `events.jsonl` file, in file order. Throws `std::runtime_error` naming the file
/// and line of a line that is not a delivered event.
std::vector<DeliveredEvent> ReadDeliveredEvents(const std::filesystem::path& file);

}  // namespace platform
