#include "platform/analytics/analytics_outbox.h"

#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/store/sqlite_statement.h"

namespace platform {
namespace {

// Rows wait in `events`; `sending` marks the rows of the delivery under way and `delivery` holds the
// size of `events.jsonl` before that delivery began. Both are written in one transaction before
// the first byte is appended, and cleared in one transaction with the delivered rows after the
// last, so that a process killed in between leaves enough to redo the delivery exactly once.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS events (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  service TEXT NOT NULL,
  name TEXT NOT NULL,
  params TEXT NOT NULL,
  at INTEGER NOT NULL,
  queued_at INTEGER NOT NULL,
  batched INTEGER NOT NULL,
  sending INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS delivery (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  file_size INTEGER NOT NULL
);
)sql";

using engine::sqlite::Statement;
using engine::sqlite::Transaction;

std::string Line(const std::string& service, const std::string& name, const std::string& paramsJson,
                 engine::DateTime at) {
  // Written by hand to keep the key order of the format (service, name, params, at).
  std::string line = "{\"service\":";
  line += nlohmann::json(service).dump();
  line += ",\"name\":";
  line += nlohmann::json(name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  line += ",\"params\":";
  line += paramsJson;
  line += ",\"at\":\"";
  line += FormatLocalIsoTime(at);
  line += "\"}\n";
  return line;
}

}  // namespace

AnalyticsOutbox::AnalyticsOutbox(const std::filesystem::path& dataDir, OutboxDef def)
    : def_(def), file_(dataDir / kFileName), eventsFile_(dataDir / kEventsFileName) {
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  if (sqlite3_open(file_.c_str(), &db_) != SQLITE_OK) {
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("analytics outbox " + file_.string() + ": " + message);
  }
  constexpr int kBusyTimeoutMs = 2000;
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  try {
    // WAL with normal syncing: a commit survives the process being killed at any point.
    engine::sqlite::ExecWaitingWhileBusy(db_, "PRAGMA journal_mode=WAL", kBusyTimeoutMs);
    Exec("PRAGMA synchronous=NORMAL");
    Exec(kSchema);
    FinishInterruptedDelivery();
  } catch (const std::exception& e) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("analytics outbox " + file_.string() + ": " + e.what());
  }
}

AnalyticsOutbox::~AnalyticsOutbox() { sqlite3_close(db_); }

void AnalyticsOutbox::Exec(const char* sql) { engine::sqlite::Exec(db_, sql); }

std::runtime_error AnalyticsOutbox::Failure(const std::exception& e) const {
  return std::runtime_error("analytics outbox " + file_.string() + ": " + e.what());
}

void AnalyticsOutbox::Add(std::string_view service, std::string_view name, const EventParams& params,
                          engine::DateTime at, bool batched) {
  const std::string paramsJson = params.ToJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  int64_t dropped = 0;
  try {
    Transaction transaction(db_);
    Statement insert(db_,
                     "INSERT INTO events (service, name, params, at, queued_at, batched) VALUES (?, ?, ?, ?, ?, ?)");
    insert.Bind(1, service).Bind(2, name).Bind(3, paramsJson).Bind(4, at.ticks);
    insert.Bind(5, engine::Clock::Now().ticks).Bind(6, int64_t{batched ? 1 : 0});
    insert.Step();

    Statement count(db_, "SELECT COUNT(*) FROM events");
    count.Step();
    const int64_t over = count.Int(0) - static_cast<int64_t>(def_.maxEvents);
    if (over > 0) {
      Statement drop(db_, "DELETE FROM events WHERE id IN (SELECT id FROM events ORDER BY id LIMIT ?)");
      drop.Bind(1, over).Step();
      dropped = over;
    }
    count = {};
    transaction.Commit();
  } catch (const engine::sqlite::SqliteError& e) {
    throw Failure(e);
  }
  if (dropped > 0) {
    engine::Log::Warning("Analytics queue full (" + std::to_string(def_.maxEvents) + " events): dropped the " +
                         std::to_string(dropped) + " oldest");
  }
}

size_t AnalyticsOutbox::Waiting() const {
  try {
    Statement count(db_, "SELECT COUNT(*) FROM events");
    count.Step();
    return static_cast<size_t>(count.Int(0));
  } catch (const engine::sqlite::SqliteError& e) {
    throw Failure(e);
  }
}

size_t AnalyticsOutbox::DeliverDue() { return Deliver(false); }
size_t AnalyticsOutbox::DeliverAll() { return Deliver(true); }

size_t AnalyticsOutbox::Deliver(bool all) {
  try {
    return DeliverOrThrow(all);
  } catch (const engine::sqlite::SqliteError& e) {
    throw Failure(e);
  }
}

size_t AnalyticsOutbox::DeliverOrThrow(bool all) {
  bool batchDue = all;
  if (!batchDue) {
    Statement s(db_, "SELECT COUNT(*), MIN(queued_at) FROM events WHERE batched = 1");
    s.Step();
    const int64_t waiting = s.Int(0);
    const engine::DateTime oldest{s.Int(1)};
    batchDue = waiting > 0 && (static_cast<size_t>(waiting) >= def_.batchSize ||
                               (engine::Clock::Now() - oldest).TotalSeconds() >= def_.batchSeconds);
  }

  // A delivery of this run that failed half way (its append threw) left its mark: cut off whatever
  // part of it reached the file and send its rows again with this one, so that no line is broken
  // or written twice.
  std::optional<int64_t> unfinished;
  {
    Statement s(db_, "SELECT file_size FROM delivery WHERE id = 1");
    if (s.Step()) unfinished = s.Int(0);
  }
  std::error_code ec;
  auto size = std::filesystem::file_size(eventsFile_, ec);
  if (unfinished && !ec && static_cast<int64_t>(size) > *unfinished) {
    std::filesystem::resize_file(eventsFile_, static_cast<uintmax_t>(*unfinished), ec);
    if (ec) throw std::runtime_error("analytics outbox: cannot repair " + eventsFile_.string() + ": " + ec.message());
    size = static_cast<uintmax_t>(*unfinished);
  }
  int changed = 0;
  {
    Transaction transaction(db_);
    Exec(batchDue ? "UPDATE events SET sending = 1" : "UPDATE events SET sending = 1 WHERE batched = 0");
    changed = sqlite3_changes(db_);
    if (changed > 0) {
      Statement mark(db_, "INSERT OR REPLACE INTO delivery (id, file_size) VALUES (1, ?)");
      mark.Bind(1, static_cast<int64_t>(ec ? 0 : size)).Step();
    }
    transaction.Commit();
  }
  if (changed == 0) return 0;
  AppendMarked();
  return static_cast<size_t>(changed);
}

void AnalyticsOutbox::AppendMarked() {
  std::string text;
  {
    Statement rows(db_, "SELECT service, name, params, at FROM events WHERE sending = 1 ORDER BY id");
    while (rows.Step()) text += Line(rows.Text(0), rows.Text(1), rows.Text(2), engine::DateTime{rows.Int(3)});
  }
  {
    std::ofstream out(eventsFile_, std::ios::binary | std::ios::app);
    out << text;
    out.flush();
    if (!out) throw std::runtime_error("analytics outbox: cannot append to " + eventsFile_.string());
  }
  Transaction transaction(db_);
  Exec("DELETE FROM events WHERE sending = 1");
  Exec("DELETE FROM delivery");
  transaction.Commit();
}

void AnalyticsOutbox::FinishInterruptedDelivery() {
  std::optional<int64_t> before;
  {
    Statement s(db_, "SELECT file_size FROM delivery WHERE id = 1");
    if (s.Step()) before = s.Int(0);
  }
  if (!before) {
    Exec("UPDATE events SET sending = 0 WHERE sending = 1");
    return;
  }
  // Whatever of that delivery reached the file goes again, so that it is there exactly once.
  std::error_code ec;
  const auto size = std::filesystem::file_size(eventsFile_, ec);
  if (!ec && static_cast<int64_t>(size) > *before) {
    std::filesystem::resize_file(eventsFile_, static_cast<uintmax_t>(*before), ec);
    if (ec) throw std::runtime_error("cannot repair " + eventsFile_.string() + ": " + ec.message());
  }
  engine::Log::Info("Analytics outbox: finishing a delivery that an earlier run left unfinished");
  AppendMarked();
}

std::string FormatLocalIsoTime(engine::DateTime t) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d", t.Year(), t.Month(), t.Day(), t.Hour(),
                t.Minute(), t.Second(), static_cast<int>(t.SubSecondTicks() / 10'000));
  return text;
}

std::optional<engine::DateTime> ParseLocalIsoTime(std::string_view text) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  char sep = 0;
  int used = 0;
  const std::string copy(text);
  const int n = std::sscanf(copy.c_str(), "%4d-%2d-%2d%c%2d:%2d%n", &y, &mo, &d, &sep, &h, &mi, &used);
  if (n < 6 || (sep != 'T' && sep != ' ')) return std::nullopt;
  size_t pos = static_cast<size_t>(used);
  int64_t fraction = 0;
  if (pos < copy.size() && copy[pos] == ':') {
    int usedSeconds = 0;
    if (std::sscanf(copy.c_str() + pos, ":%2d%n", &s, &usedSeconds) != 1) return std::nullopt;
    pos += static_cast<size_t>(usedSeconds);
    if (pos < copy.size() && copy[pos] == '.') {
      ++pos;
      int64_t scale = engine::TimeSpan::kTicksPerSecond;
      const size_t start = pos;
      while (pos < copy.size() && copy[pos] >= '0' && copy[pos] <= '9') {
        scale /= 10;
        fraction += (copy[pos] - '0') * scale;
        ++pos;
      }
      if (pos == start) return std::nullopt;
    }
  }
  if (pos != copy.size()) return std::nullopt;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59 || h < 0 || mi < 0 || s < 0) {
    return std::nullopt;
  }
  const engine::DateTime date = engine::DateTime::FromParts(y, mo, d);
  if (date.Day() != d) return std::nullopt;  // 30 February and the like
  return engine::DateTime::FromParts(y, mo, d, h, mi, s, fraction);
}

std::vector<DeliveredEvent> ReadDeliveredEvents(const std::filesystem::path& file) {
  std::vector<DeliveredEvent> out;
  std::ifstream in(file, std::ios::binary);
  if (!in) return out;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = file.string() + ":" + std::to_string(number) + ": ";
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) throw std::runtime_error(where + "not a JSON object");
    for (const char* key : {"service", "name", "at"}) {
      if (!j.contains(key) || !j[key].is_string()) throw std::runtime_error(where + "missing text \"" + key + "\"");
    }
    if (!j.contains("params")) throw std::runtime_error(where + "missing \"params\"");
    try {
      out.push_back({j["service"], j["name"], EventParams::FromJson(j["params"]), j["at"]});
    } catch (const std::runtime_error& e) {
      throw std::runtime_error(where + e.what());
    }
  }
  return out;
}

}  // namespace platform
