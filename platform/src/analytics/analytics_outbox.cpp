#include "platform/analytics/analytics_outbox.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <thread>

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

// How long a connection waits for another run's write lock, and `DeliverAll` for its delivery.
constexpr int kBusyTimeoutMs = 2000;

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

// The statements of the outbox, prepared once for the connection's life: a delivery looks at the
// file every few frames, and preparing a statement costs more than running it.
struct AnalyticsOutbox::Statements {
  explicit Statements(sqlite3* db)
      : insert(db, "INSERT INTO events (service, name, params, at, queued_at, batched) VALUES (?, ?, ?, ?, ?, ?)"),
        count(db, "SELECT COUNT(*) FROM events"),
        dropOldest(db, "DELETE FROM events WHERE id IN (SELECT id FROM events ORDER BY id LIMIT ?)"),
        recount(db,
                "SELECT COALESCE(SUM(batched = 0), 0), COALESCE(SUM(batched = 1), 0), "
                "MIN(CASE WHEN batched = 1 THEN queued_at END) FROM events"),
        readMark(db, "SELECT file_size FROM delivery WHERE id = 1"),
        markAll(db, "UPDATE events SET sending = 1 WHERE sending = 0"),
        markUnbatched(db, "UPDATE events SET sending = 1 WHERE sending = 0 AND batched = 0"),
        writeMark(db, "INSERT OR REPLACE INTO delivery (id, file_size) VALUES (1, ?)"),
        marked(db, "SELECT service, name, params, at FROM events WHERE sending = 1 ORDER BY id"),
        clearMarked(db, "DELETE FROM events WHERE sending = 1"),
        clearMark(db, "DELETE FROM delivery"),
        unmark(db, "UPDATE events SET sending = 0 WHERE sending = 1") {}

  Statement insert, count, dropOldest, recount, readMark, markAll, markUnbatched, writeMark, marked, clearMarked,
      clearMark, unmark;

  std::optional<int64_t> Mark() {
    std::optional<int64_t> size;
    if (readMark.Step()) size = readMark.Int(0);
    readMark.Reset();
    return size;
  }
};

// The exclusive right to write `events.jsonl`, held from a delivery's mark to its clean-up: an
// advisory lock on the file itself, which the system drops with the descriptor, so a killed run
// never leaves it held. While it is held, a mark in the outbox can only be one that a run left
// unfinished (killed, or this run after a failed append), never a delivery under way.
class AnalyticsOutbox::DeliveryLock {
 public:
  /// Tries for `waitMs` milliseconds (0: once). `Held` says whether it got the lock; `Error` why
  /// not, when the file could not be opened or locked at all.
  DeliveryLock(const std::filesystem::path& file, int waitMs) : file_(file) {
    // Opened without blocking, so that a named pipe in the file's place fails here instead of
    // waiting for a reader for ever; only a regular file takes deliveries.
    fd_ = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd_ < 0) {
      // A pipe with nobody reading it fails a writer's non-blocking open with ENXIO.
      error_ = "cannot append to " + file.string() + ": " +
               (errno == ENXIO ? std::string("not a regular file") : std::string(std::strerror(errno)));
      return;
    }
    struct stat st {};
    if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
      error_ = "cannot append to " + file.string() + ": not a regular file";
      return;
    }
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      error_ = "cannot append to " + file.string() + ": " + std::strerror(errno);
      return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        held_ = true;
        return;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) {
        error_ = "cannot lock " + file.string() + ": " + std::strerror(errno);
        return;
      }
      if (std::chrono::steady_clock::now() >= deadline) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ~DeliveryLock() {
    if (fd_ >= 0) ::close(fd_);  // the lock goes with the descriptor
  }
  DeliveryLock(const DeliveryLock&) = delete;
  DeliveryLock& operator=(const DeliveryLock&) = delete;

  bool Held() const { return held_; }
  const std::string& Error() const { return error_; }

  int64_t Size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) throw std::runtime_error("cannot read the size of " + file_.string());
    return static_cast<int64_t>(st.st_size);
  }
  /// Cuts off what a delivery left unfinished wrote past `size`.
  void CutBackTo(int64_t size) const {
    if (Size() > size && ::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
      throw std::runtime_error("cannot repair " + file_.string() + ": " + std::strerror(errno));
    }
  }
  void Append(std::string_view text) const {
    while (!text.empty()) {
      const ssize_t n = ::write(fd_, text.data(), text.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw std::runtime_error("cannot append to " + file_.string() + ": " + std::strerror(errno));
      text.remove_prefix(static_cast<size_t>(n));
    }
  }

 private:
  std::filesystem::path file_;
  int fd_ = -1;
  bool held_ = false;
  std::string error_;
};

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
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  try {
    // WAL with normal syncing: a commit survives the process being killed at any point.
    engine::sqlite::ExecWaitingWhileBusy(db_, "PRAGMA journal_mode=WAL", kBusyTimeoutMs);
    Exec("PRAGMA synchronous=NORMAL");
    Exec(kSchema);
    statements_ = std::make_unique<Statements>(db_);
    FinishInterruptedDelivery();
    Recount();
  } catch (const std::exception& e) {
    statements_.reset();
    sqlite3_close(db_);
    db_ = nullptr;
    throw std::runtime_error("analytics outbox " + file_.string() + ": " + e.what());
  }
}

AnalyticsOutbox::~AnalyticsOutbox() {
  statements_.reset();  // finalised before the connection closes
  sqlite3_close(db_);
}

void AnalyticsOutbox::Exec(const char* sql) { engine::sqlite::Exec(db_, sql); }

std::runtime_error AnalyticsOutbox::Failure(const std::exception& e) const {
  return std::runtime_error("analytics outbox " + file_.string() + ": " + e.what());
}

void AnalyticsOutbox::Add(std::string_view service, std::string_view name, const EventParams& params,
                          engine::DateTime at, bool batched) {
  const std::string paramsJson = params.ToJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  const engine::DateTime queuedAt = engine::Clock::Now();
  int64_t dropped = 0;
  Statements& s = *statements_;
  // SQLite answers "busy" at once, without waiting its busy timeout, in some moments of another
  // run's life on the same file (its recovery of a log that a killed run left, say); such an
  // answer is tried again until the timeout has passed, so that no event is lost to it.
  try {
    engine::sqlite::RetryWhileBusy(kBusyTimeoutMs, [&] {
      dropped = 0;
      try {
        Transaction transaction(db_);
        s.insert.Bind(1, service).Bind(2, name).Bind(3, paramsJson).Bind(4, at.ticks);
        s.insert.Bind(5, queuedAt.ticks).Bind(6, int64_t{batched ? 1 : 0});
        s.insert.Run();
        s.count.Step();
        const int64_t over = s.count.Int(0) - static_cast<int64_t>(def_.maxEvents);
        s.count.Reset();
        if (over > 0) {
          s.dropOldest.Bind(1, over).Run();
          dropped = over;
        }
        transaction.Commit();
      } catch (const engine::sqlite::SqliteError&) {
        s.insert.Reset();
        s.count.Reset();
        s.dropOldest.Reset();
        throw;
      }
    });
  } catch (const engine::sqlite::SqliteError& e) {
    throw Failure(e);
  }
  if (dropped > 0) {
    engine::Log::Warning("Analytics queue full (" + std::to_string(def_.maxEvents) + " events): dropped the " +
                         std::to_string(dropped) + " oldest");
    try {
      Recount();
    } catch (const engine::sqlite::SqliteError& e) {
      throw Failure(e);
    }
    return;
  }
  if (!batched) {
    ++unbatched_;
  } else if (batched_++ == 0) {
    oldestBatched_ = queuedAt;
  }
}

size_t AnalyticsOutbox::Waiting() const {
  try {
    Statement& count = statements_->count;
    count.Step();
    const auto n = static_cast<size_t>(count.Int(0));
    count.Reset();
    return n;
  } catch (const engine::sqlite::SqliteError& e) {
    throw Failure(e);
  }
}

bool AnalyticsOutbox::BatchDue() const {
  return batched_ > 0 && (batched_ >= def_.batchSize ||
                          (engine::Clock::Now() - oldestBatched_).TotalSeconds() >= def_.batchSeconds);
}

size_t AnalyticsOutbox::DeliverDue() {
  if (BatchDue()) return Deliver(Scope::All, 0).value_or(0);
  if (unbatched_ > 0) return Deliver(Scope::Unbatched, 0).value_or(0);
  return 0;
}

size_t AnalyticsOutbox::DeliverAll() {
  const std::optional<size_t> delivered = Deliver(Scope::All, kBusyTimeoutMs);
  if (!delivered) {
    engine::Log::Warning("Analytics outbox: another run on " + eventsFile_.parent_path().string() +
                         " kept delivering; " + std::to_string(KnownWaiting()) +
                         " event(s) wait in the outbox for a later delivery");
  }
  return delivered.value_or(0);
}

std::optional<size_t> AnalyticsOutbox::Deliver(Scope scope, int waitMs) {
  try {
    const DeliveryLock lock(eventsFile_, waitMs);
    if (!lock.Error().empty()) throw std::runtime_error(lock.Error());
    if (!lock.Held()) return std::nullopt;  // another run is delivering; this one tries again later
    const size_t delivered = DeliverLocked(lock, scope);
    Recount();
    return delivered;
  } catch (const std::exception& e) {
    throw Failure(e);
  }
}

size_t AnalyticsOutbox::DeliverLocked(const DeliveryLock& lock, Scope scope) {
  Statements& s = *statements_;
  // A delivery that did not finish (a run killed in it, or this run's append that threw) left its
  // mark: cut off whatever part of it reached the file and send its rows again with this one, so
  // that no line is broken or written twice.
  int64_t size = lock.Size();
  if (const std::optional<int64_t> unfinished = s.Mark()) {
    lock.CutBackTo(*unfinished);
    size = std::min(size, *unfinished);
  }
  std::string text;
  size_t count = 0;
  {
    Transaction transaction(db_);
    if (scope == Scope::All) s.markAll.Run();
    if (scope == Scope::Unbatched) s.markUnbatched.Run();
    try {
      while (s.marked.Step()) {
        text += Line(s.marked.Text(0), s.marked.Text(1), s.marked.Text(2), engine::DateTime{s.marked.Int(3)});
        ++count;
      }
    } catch (...) {
      s.marked.Reset();
      throw;
    }
    s.marked.Reset();
    if (count == 0) {
      s.clearMark.Run();
      transaction.Commit();
      return 0;
    }
    s.writeMark.Bind(1, size).Run();
    transaction.Commit();
  }
  lock.Append(text);
  Transaction transaction(db_);
  s.clearMarked.Run();
  s.clearMark.Run();
  transaction.Commit();
  return count;
}

void AnalyticsOutbox::Recount() {
  Statement& recount = statements_->recount;
  recount.Step();
  unbatched_ = static_cast<size_t>(recount.Int(0));
  batched_ = static_cast<size_t>(recount.Int(1));
  oldestBatched_ = engine::DateTime{recount.Int(2)};
  recount.Reset();
}

void AnalyticsOutbox::FinishInterruptedDelivery() {
  const DeliveryLock lock(eventsFile_, 0);
  // Held by another run: that run is delivering, and it finishes whatever mark it finds. A file
  // that cannot be written fails the first delivery, which says so; the events wait meanwhile.
  if (!lock.Held()) return;
  if (!statements_->Mark()) {
    statements_->unmark.Run();
    return;
  }
  engine::Log::Info("Analytics outbox: finishing a delivery that an earlier run left unfinished");
  DeliverLocked(lock, Scope::MarkedOnly);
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
