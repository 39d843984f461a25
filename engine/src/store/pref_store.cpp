#include "engine/store/pref_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <system_error>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/run_context.h"
#include "engine/store/sqlite_statement.h"

namespace engine {
namespace {

// Version written to `PRAGMA user_version` of files this build creates. A file that was written
// with the same table by a tool carries 0, which reads the same; a larger number is a newer layout
// this build does not know.
constexpr int kSchemaVersion = 1;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL CHECK (kind IN ('int','float','text')), value)";

bool IsUnreadable(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string Quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

// Floats compare by their bits, so -0 and 0 differ and a NaN equals itself.
bool SameValue(const PrefValue& a, const PrefValue& b) {
  if (a.index() != b.index()) return false;
  if (const auto* f = std::get_if<float>(&a)) return std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(std::get<float>(b));
  return a == b;
}

// SQLite turns a NaN real into NULL, which would read back as 0. A NaN float is kept instead as its
// four bytes of bits, least significant first, in the float row's value.
std::array<unsigned char, 4> FloatBytes(float value) {
  const auto bits = std::bit_cast<uint32_t>(value);
  return {static_cast<unsigned char>(bits), static_cast<unsigned char>(bits >> 8),
          static_cast<unsigned char>(bits >> 16), static_cast<unsigned char>(bits >> 24)};
}

float FloatFromBytes(const unsigned char* bytes) {
  const uint32_t bits =
      uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
  return std::bit_cast<float>(bits);
}

// A short, one-line piece of a stored value for a warning.
std::string Excerpt(const sqlite::Statement& s, int column) {
  switch (s.Type(column)) {
    case SQLITE_NULL:
      return "NULL";
    case SQLITE_INTEGER:
      return "the integer " + std::to_string(s.Int(column));
    case SQLITE_FLOAT:
      return "the real " + std::to_string(s.Double(column));
    case SQLITE_BLOB:
      return "a blob of " + std::to_string(s.Bytes(column)) + " bytes";
    default: {
      std::string text = s.Text(column);
      constexpr size_t kMax = 40;
      const bool cut = text.size() > kMax;
      if (cut) text.resize(kMax);
      for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
      }
      return "the text \"" + text + (cut ? "...\"" : "\"");
    }
  }
}

// `file:` URI of a path, for the read-only opening that ignores locks (immutable).
std::string FileUri(const std::filesystem::path& file) {
  std::string uri = "file:";
  for (const char c : std::filesystem::absolute(file).string()) {
    if (c == '%' || c == '?' || c == '#') {
      static constexpr char kHex[] = "0123456789ABCDEF";
      uri += '%';
      uri += kHex[(static_cast<unsigned char>(c) >> 4) & 0xf];
      uri += kHex[static_cast<unsigned char>(c) & 0xf];
    } else {
      uri += c;
    }
  }
  return uri + "?immutable=1";
}

}  // namespace

std::string_view PrefKindName(PrefKind kind) {
  switch (kind) {
    case PrefKind::Int:
      return "int";
    case PrefKind::Float:
      return "float";
    case PrefKind::Text:
      return "text";
  }
  return "?";
}

struct PrefStore::Statements {
  sqlite::Statement begin, commit, rollback, upsert, erase, eraseAll;
};

PrefStore::PrefStore(std::filesystem::path file, PrefStoreOptions options) : file_(std::move(file)), options_(options) {
  try {
    OpenAndRead(values_);
  } catch (const StoreOpenError& e) {
    if (options_.readOnly) {
      if (!ReadWithoutIndex(values_)) throw;
      return;
    }
    if (!options_.keepInMemoryOnFailure) throw;
    KeepInMemory(e.what());
  }
}

PrefStore::~PrefStore() {
  try {
    if (!options_.readOnly) Save();
  } catch (const StoreError& e) {
    Log::Error(e.what());
  }
  if (HasPendingChanges()) {
    Log::Error("Preference store " + file_.string() + ": closing with " + std::to_string(pending_.size()) +
               " change(s) that could not be saved" + (problem_.empty() ? "" : " (" + problem_ + ")"));
  }
  CloseHandle();
}

void PrefStore::OpenAndRead(Rows& rows) {
  const bool writable = !options_.readOnly;
  OpenFile(writable);
  std::string reason = CheckAndLoad(rows, writable);
  if (reason.empty()) return;
  if (!options_.moveAsideUnreadable || !writable) {
    CloseHandle();
    throw StoreOpenError("Preference store " + file_.string() + " is not readable: " + reason);
  }
  MoveAside(reason);
  OpenFile(writable);
  if (reason = CheckAndLoad(rows, writable); !reason.empty()) {
    CloseHandle();
    throw StoreOpenError("Could not start a fresh preference store at " + file_.string() + ": " + reason);
  }
}

void PrefStore::CheckFileType() const {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::file_status status = fs::symlink_status(file_, ec);
  if (status.type() == fs::file_type::not_found) return;
  if (fs::is_symlink(status)) {
    status = fs::status(file_, ec);
    if (status.type() == fs::file_type::not_found) {
      const fs::path target = fs::read_symlink(file_, ec);
      throw StoreOpenError("Preference store " + file_.string() + " is a link to " + target.string() +
                           ", which does not exist");
    }
  }
  switch (status.type()) {
    case fs::file_type::regular:
      return;
    case fs::file_type::directory:
      throw StoreOpenError("Preference store " + file_.string() + " is a folder, not a file");
    case fs::file_type::fifo:
      throw StoreOpenError("Preference store " + file_.string() + " is a named pipe, not a file");
    default:
      throw StoreOpenError("Preference store " + file_.string() + " is not a regular file");
  }
}

void PrefStore::OpenFile(bool writable) {
  CheckFileType();
  std::error_code ec;
  const bool exists = std::filesystem::exists(file_, ec);
  if (!exists && (!options_.createIfMissing || !writable)) {
    throw StoreOpenError("No preference store at " + file_.string());
  }
  if (!exists && file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
  int flags = (writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY) | SQLITE_OPEN_NOMUTEX;
  if (writable && options_.createIfMissing) flags |= SQLITE_OPEN_CREATE;
  const int rc = sqlite3_open_v2(file_.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    CloseHandle();
    throw StoreOpenError("Could not open preference store " + file_.string() + ": " + message);
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, options_.busyTimeoutMs);
}

bool PrefStore::ReadSnapshot(Rows& rows) {
  try {
    OpenFile(false);
    if (CheckAndLoad(rows, false).empty()) return true;
    CloseHandle();
    return false;
  } catch (const StoreOpenError&) {
  }
  return ReadWithoutIndex(rows);
}

bool PrefStore::ReadWithoutIndex(Rows& rows) {
  // A read-only opening still needs the shared-memory index beside a write-ahead log; in a
  // read-only folder or on a full disk it cannot be made. When no log holds commits, the file
  // alone is the whole store and can be read without one.
  CloseHandle();
  std::error_code ec;
  std::filesystem::path wal = file_;
  wal += "-wal";
  const auto walSize = std::filesystem::file_size(wal, ec);
  if (!ec && walSize > 0) return false;
  if (!std::filesystem::is_regular_file(file_, ec)) return false;
  const std::string uri = FileUri(file_);
  if (sqlite3_open_v2(uri.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr) !=
      SQLITE_OK) {
    CloseHandle();
    return false;
  }
  sqlite3_extended_result_codes(db_, 1);
  try {
    if (CheckAndLoad(rows, false).empty()) return true;
  } catch (const StoreOpenError&) {
  }
  CloseHandle();
  return false;
}

std::string PrefStore::CheckAndLoad(Rows& rows, bool writable) {
  try {
    bool hasTable = false;
    if (std::string reason = CheckLayout(hasTable); !reason.empty()) return reason;
    rows.clear();
    if (writable) {
      PrepareForWrites(hasTable);
    } else if (!hasTable) {
      return {};  // an empty file read without writing: a store without keys
    }
    ReadRows(rows);
    if (writable) PrepareStatements();
  } catch (const sqlite::SqliteError& e) {
    if (db_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    if (IsUnreadable(e.Code())) return *e.what() ? e.what() : "not a database";
    const std::string what = "Could not open preference store " + file_.string() + ": " + e.what();
    CloseHandle();
    throw StoreOpenError(what);
  }
  return {};
}

std::string PrefStore::CheckLayout(bool& hasTable) {
  // One read transaction, so that every check sees the same state of a file that other processes
  // may be creating at this moment.
  sqlite::Exec(db_, "BEGIN");
  std::string reason = VersionProblem();
  if (reason.empty()) reason = DamageProblem();
  if (reason.empty()) reason = TableProblem(hasTable);
  sqlite::Exec(db_, reason.empty() ? "COMMIT" : "ROLLBACK");
  return reason;
}

std::string PrefStore::VersionProblem() {
  int version = 0;
  sqlite::Statement s(db_, "PRAGMA user_version");
  if (s.Step()) version = static_cast<int>(s.Int(0));
  if (version <= kSchemaVersion) return {};
  return "written by a newer version of the game (layout " + std::to_string(version) + ")";
}

std::string PrefStore::DamageProblem() {
  sqlite::Statement s(db_, "PRAGMA quick_check");
  const std::string text = s.Step() ? s.Text(0) : "?";
  if (text == "ok") return {};
  std::string detail = text;
  for (size_t at; (at = detail.find('\n')) != std::string::npos;) detail.replace(at, 1, "; ");
  return "damaged: " + detail;
}

std::string PrefStore::TableProblem(bool& hasTable) {
  // The table: absent in a new (empty) file, exactly our three columns otherwise.
  bool hasKey = false, keyIsPrimary = false, hasKind = false, hasValue = false;
  hasTable = false;
  {
    sqlite::Statement s(db_, "PRAGMA table_info(prefs)");
    while (s.Step()) {
      hasTable = true;
      const std::string name = s.Text(1);
      if (name == "key") {
        hasKey = true;
        keyIsPrimary = s.Int(5) == 1;
      } else if (name == "kind") {
        hasKind = true;
      } else if (name == "value") {
        hasValue = true;
      }
    }
  }
  if (!hasTable) {
    sqlite::Statement s(db_, "SELECT count(*) FROM sqlite_master");
    if (s.Step() && s.Int(0) != 0) return "holds other tables but no prefs table";
  } else if (!hasKey || !keyIsPrimary || !hasKind || !hasValue) {
    return "its prefs table has another layout";
  }
  return {};
}

void PrefStore::PrepareForWrites(bool hasTable) {
  // A commit appends to the write-ahead log and does not wait for the disk: once committed, a save
  // is in the operating system's hands and survives the process being killed. Only checkpoints
  // (the log copied back into the file) flush, and a power cut can cost the last commits, never
  // the file's consistency.
  if (!hasTable) {
    // A new file holds nothing that could be lost, so making it (the switch to the log and the
    // table) does not wait for the disk either: that would be four flushes before the first
    // frame. A power cut in that moment leaves at worst a damaged empty file, which the next start
    // moves aside and makes again.
    sqlite::Exec(db_, "PRAGMA synchronous=OFF");
    sqlite::ExecWaitingWhileBusy(db_, "PRAGMA journal_mode=WAL", options_.busyTimeoutMs);
    // Several runs started at once on a new folder all find it empty: the first to take the write
    // lock makes the table, the others find it made.
    sqlite::Exec(db_, std::string("BEGIN IMMEDIATE; ") + kCreateTable + "; PRAGMA user_version=" +
                          std::to_string(kSchemaVersion) + "; COMMIT");
  }
  sqlite::ExecWaitingWhileBusy(db_, PrefStore::kConnectionSettings, options_.busyTimeoutMs);
}

void PrefStore::ReadRows(Rows& rows) {
  sqlite::Statement s(db_, "SELECT key, kind, value FROM prefs");
  while (s.Step()) ReadRow(s, rows);
}

void PrefStore::ReadRow(sqlite::Statement& s, Rows& rows) {
  const std::string kind = s.Text(1);
  if (s.Type(0) == SQLITE_NULL) {
    Log::Warning("Preference store " + file_.string() + ": a row without a key (NULL), of kind " + Quoted(kind) +
                 " and holding " + Excerpt(s, 2) + ", is ignored");
    return;
  }
  const std::string key = s.Text(0);
  const int type = s.Type(2);
  const auto unreadable = [&](const char* wanted) {
    Log::Warning("Preference store " + file_.string() + ": key " + Quoted(key) + " of kind " + Quoted(kind) +
                 " holds " + Excerpt(s, 2) + ", which is not " + wanted + "; the key reads as absent");
  };
  if (kind == "int") {
    const double real = type == SQLITE_FLOAT ? s.Double(2) : 0.0;
    if (type != SQLITE_INTEGER && !(type == SQLITE_FLOAT && real == std::trunc(real) && std::isfinite(real))) {
      unreadable("an integer");
      return;
    }
    const sqlite3_int64 v = s.Int(2);
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
      Log::Warning("Preference store " + file_.string() + ": key " + Quoted(key) + " holds " + std::to_string(v) +
                   ", beyond a 32-bit integer; it reads clamped");
    }
    rows[key] = static_cast<int32_t>(
        std::clamp<sqlite3_int64>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
  } else if (kind == "float") {
    if (type == SQLITE_BLOB && s.Bytes(2) == 4) {
      rows[key] = FloatFromBytes(static_cast<const unsigned char*>(s.Blob(2)));
    } else if (type == SQLITE_FLOAT || type == SQLITE_INTEGER) {
      rows[key] = static_cast<float>(s.Double(2));
    } else {
      unreadable("a number");
    }
  } else if (kind == "text") {
    if (type == SQLITE_NULL) {
      unreadable("a text");
      return;
    }
    rows[key] = s.Text(2);
  } else {
    Log::Warning("Preference store " + file_.string() + ": key " + Quoted(key) + " has unknown kind " +
                 Quoted(kind) + "; it is ignored");
  }
}

void PrefStore::PrepareStatements() {
  auto statements = std::make_unique<Statements>();
  statements->begin = sqlite::Statement(db_, "BEGIN IMMEDIATE");
  statements->commit = sqlite::Statement(db_, "COMMIT");
  statements->rollback = sqlite::Statement(db_, "ROLLBACK");
  statements->upsert = sqlite::Statement(db_,
                                         "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
                                         "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
  statements->erase = sqlite::Statement(db_, "DELETE FROM prefs WHERE key = ?1");
  statements->eraseAll = sqlite::Statement(db_, "DELETE FROM prefs");
  statements_ = std::move(statements);
}

void PrefStore::MoveAside(const std::string& reason) {
  CloseHandle();
  const DateTime now = Clock::RealNow();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", now.Year(), now.Month(), now.Day(), now.Hour(),
                now.Minute(), now.Second());
  const std::string stem = file_.stem().string();
  const std::string extension = file_.extension().string();
  std::filesystem::path aside;
  std::error_code ec;
  for (int n = 1;; ++n) {
    std::string name = stem + ".unreadable-" + stamp;
    if (n > 1) name += "-" + std::to_string(n);
    aside = file_.parent_path() / (name + extension);
    if (!std::filesystem::exists(aside, ec)) break;
  }
  std::filesystem::rename(file_, aside, ec);
  if (ec) {
    throw StoreOpenError("Preference store " + file_.string() + " is not readable (" + reason +
                         ") and could not be moved to " + aside.string() + ": " + ec.message());
  }
  // The journal files belong to the old file; they go with it under the matching names.
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    std::filesystem::path side = file_;
    side += suffix;
    if (!std::filesystem::exists(side, ec)) continue;
    std::filesystem::path sideAside = aside;
    sideAside += suffix;
    std::filesystem::rename(side, sideAside, ec);
    if (ec) std::filesystem::remove(side, ec);
  }
  Log::Error("Preference store " + file_.string() + " is not readable (" + reason + "); moved it to " + aside.string() +
             " and started a fresh store");
}

void PrefStore::CloseHandle() {
  statements_.reset();
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

bool PrefStore::Has(std::string_view key) const { return values_.find(key) != values_.end(); }

const PrefValue* PrefStore::Find(std::string_view key) const {
  const auto it = values_.find(key);
  return it == values_.end() ? nullptr : &it->second;
}

int32_t PrefStore::GetInt(std::string_view key) const {
  const PrefValue* v = Find(key);
  return v && std::holds_alternative<int32_t>(*v) ? std::get<int32_t>(*v) : 0;
}

float PrefStore::GetFloat(std::string_view key) const {
  const PrefValue* v = Find(key);
  return v && std::holds_alternative<float>(*v) ? std::get<float>(*v) : 0.0f;
}

std::string PrefStore::GetText(std::string_view key) const {
  const PrefValue* v = Find(key);
  return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : std::string();
}

void PrefStore::SetInt(std::string_view key, int32_t value) { Set(key, value); }
void PrefStore::SetFloat(std::string_view key, float value) { Set(key, value); }
void PrefStore::SetText(std::string_view key, std::string_view value) { Set(key, std::string(value)); }

void PrefStore::Set(std::string_view key, PrefValue value) {
  // Writing what the key already holds changes nothing in the file; skipping it spares a commit.
  if (const auto it = values_.find(key); it != values_.end() && SameValue(it->second, value)) return;
  values_.insert_or_assign(std::string(key), value);
  pending_.insert_or_assign(std::string(key), std::move(value));
}

void PrefStore::Delete(std::string_view key) {
  const auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  pending_.insert_or_assign(std::string(key), std::nullopt);
}

void PrefStore::DeleteAll() {
  values_.clear();
  pending_.clear();
  clearAll_ = true;
}

void PrefStore::KeepInMemory(const std::string& reason) {
  CloseHandle();
  problem_ = reason;
  Rows rows;
  blind_ = !ReadSnapshot(rows);
  CloseHandle();
  values_ = std::move(rows);
  Log::Error(reason + ". The game goes on with its values in memory" +
             (blind_ ? " (the saved ones could not be read)" : ", as read from that file,") +
             " and saves them as soon as the file can be written");
}

bool PrefStore::Reattach() {
  Rows rows;
  try {
    OpenAndRead(rows);
  } catch (const StoreOpenError& e) {
    Log::Debug(std::string("Preference store still cannot be opened: ") + e.what());
    return false;
  }
  if (blind_ && !rows.empty()) {
    refused_ = true;
    CloseHandle();
    Log::Error("Preference store " + file_.string() +
               " can be read now, but this run began without its saved values; so as not to overwrite them, "
               "this run's changes stay in memory and are not saved");
    return false;
  }
  // What the file holds now, with this run's changes on top.
  if (clearAll_) rows.clear();
  for (const auto& [key, value] : pending_) {
    if (value) {
      rows.insert_or_assign(key, *value);
    } else {
      rows.erase(key);
    }
  }
  values_ = std::move(rows);
  blind_ = false;
  return true;
}

void PrefStore::Save() {
  if (!HasPendingChanges()) return;
  if (options_.readOnly) throw StoreWriteError("Preference store " + file_.string() + " is open only for reading");
  if (!db_ || !statements_) {
    if (!options_.keepInMemoryOnFailure) throw StoreWriteError("Preference store " + file_.string() + " is closed");
    if (refused_ || !Reattach()) return;
  }
  try {
    Commit();
  } catch (const StoreWriteError& e) {
    if (!options_.keepInMemoryOnFailure) throw;
    if (problem_.empty()) {
      problem_ = e.what();
      Log::Error(problem_ + ". The game goes on with its values in memory and saves them as soon as it can");
    }
    return;
  }
  if (!problem_.empty()) {
    Log::Info("Preference store " + file_.string() + " saved again: every change kept in memory is written");
    problem_.clear();
  }
}

void PrefStore::Commit() {
  std::string failedKey;
  try {
    statements_->begin.Run();
    if (clearAll_) statements_->eraseAll.Run();
    for (const auto& [key, value] : pending_) {
      failedKey = key;
      sqlite::Statement& statement = value ? statements_->upsert : statements_->erase;
      statement.Bind(1, key);
      if (value) {
        statement.Bind(2, PrefKindName(KindOf(*value)));
        if (const auto* i = std::get_if<int32_t>(&*value)) {
          statement.Bind(3, *i);
        } else if (const auto* f = std::get_if<float>(&*value); f && std::isnan(*f)) {
          const auto bytes = FloatBytes(*f);
          statement.BindBlob(3, bytes.data(), static_cast<int>(bytes.size()));
        } else if (f) {
          // A double holds every float exactly; reading it back as a float gives the same bits.
          statement.Bind(3, static_cast<double>(*f));
        } else {
          statement.Bind(3, std::string_view(std::get<std::string>(*value)));
        }
      }
      statement.Run();
    }
    failedKey.clear();
    statements_->commit.Run();
  } catch (const sqlite::SqliteError& e) {
    if (!sqlite3_get_autocommit(db_)) {
      try {
        statements_->rollback.Run();
      } catch (const sqlite::SqliteError&) {
        // The transaction is gone with the failure; the changes stay pending either way.
      }
    }
    throw StoreWriteError("Could not save preference store " + file_.string() +
                          (failedKey.empty() ? "" : " (key " + Quoted(failedKey) + ")") + ": " + e.what());
  }
  pending_.clear();
  clearAll_ = false;
}

namespace {
// The store of the run's data folder, opened on first use; it closes with its run.
struct DefaultStoreSlot {
  std::unique_ptr<PrefStore> store;
};
std::unique_ptr<PrefStore>& DefaultStore() { return RunContext::Current().Get<DefaultStoreSlot>().store; }
}  // namespace

PrefStore& PrefStore::Default() {
  auto& store = DefaultStore();
  // Logging first makes the log outlive the store at exit, so its closing save can still report.
  if (!store) Log::Debug("Opening the preference store in " + Paths::DataDir().string());
  if (!store) {
    PrefStoreOptions options;
    options.keepInMemoryOnFailure = true;  // a store that cannot be written must not stop the game
    store = std::make_unique<PrefStore>(Paths::DataDir() / kFileName, options);
  }
  return *store;
}

void PrefStore::CloseDefault() { DefaultStore().reset(); }

}  // namespace engine
