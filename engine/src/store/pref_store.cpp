#include "engine/store/pref_store.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"

namespace engine {
namespace {

// Version written to `PRAGMA user_version` of files this build creates. A file that was written
// with the same table by a tool carries 0, which reads the same; a larger number is a newer layout
// this build does not know.
constexpr int kSchemaVersion = 1;

constexpr const char* kCreateTable =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL CHECK (kind IN ('int','float','text')), value)";

bool IsUnreadable(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

std::string Quoted(std::string_view key) { return "\"" + std::string(key) + "\""; }

// Floats compare by their bits, so -0 and 0 differ and a NaN equals itself.
bool SameValue(const PrefValue& a, const PrefValue& b) {
  if (a.index() != b.index()) return false;
  if (const auto* f = std::get_if<float>(&a)) {
    return std::bit_cast<uint32_t>(*f) == std::bit_cast<uint32_t>(std::get<float>(b));
  }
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

// Runs statements that return no rows of interest; returns the result code.
int Exec(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

struct Statement {
  sqlite3_stmt* stmt = nullptr;
  ~Statement() { sqlite3_finalize(stmt); }
};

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
  Statement begin, commit, rollback, upsert, erase, eraseAll;
};

PrefStore::PrefStore(std::filesystem::path file, PrefStoreOptions options) : file_(std::move(file)), options_(options) {
  OpenFile();
  const std::string reason = CheckAndLoad();
  if (reason.empty()) return;
  if (!options_.moveAsideUnreadable) {
    CloseHandle();
    throw StoreOpenError("Preference store " + file_.string() + " is not readable: " + reason);
  }
  MoveAside(reason);
  OpenFile();
  if (const std::string again = CheckAndLoad(); !again.empty()) {
    CloseHandle();
    throw StoreOpenError("Could not start a fresh preference store at " + file_.string() + ": " + again);
  }
}

PrefStore::~PrefStore() {
  try {
    Save();
  } catch (const StoreError& e) {
    Log::Error(e.what());
  }
  CloseHandle();
}

void PrefStore::OpenFile() {
  std::error_code ec;
  const bool exists = std::filesystem::exists(file_, ec);
  if (!exists && !options_.createIfMissing) {
    throw StoreOpenError("No preference store at " + file_.string());
  }
  if (!exists && file_.has_parent_path()) std::filesystem::create_directories(file_.parent_path(), ec);
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
  if (options_.createIfMissing) flags |= SQLITE_OPEN_CREATE;
  const int rc = sqlite3_open_v2(file_.c_str(), &db_, flags, nullptr);
  if (rc != SQLITE_OK) {
    const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
    CloseHandle();
    throw StoreOpenError("Could not open preference store " + file_.string() + ": " + message);
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_busy_timeout(db_, options_.busyTimeoutMs);
}

std::string PrefStore::CheckAndLoad() {
  // Fails on anything that is not a database file at all; the first read of the header happens here.
  auto fail = [this](int rc) -> std::string {
    const std::string message = sqlite3_errmsg(db_);
    if (IsUnreadable(rc)) return message.empty() ? "not a database" : message;
    const std::string what = "Could not open preference store " + file_.string() + ": " + message;
    CloseHandle();
    throw StoreOpenError(what);
  };

  int version = 0;
  {
    Statement s;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &s.stmt, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(s.stmt);
    if (rc != SQLITE_ROW) return fail(rc);
    version = sqlite3_column_int(s.stmt, 0);
  }
  if (version > kSchemaVersion) {
    return "written by a newer version of the game (layout " + std::to_string(version) + ")";
  }
  {
    Statement s;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA quick_check", -1, &s.stmt, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(s.stmt);
    if (rc != SQLITE_ROW) return fail(rc);
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0));
    if (!text || std::string_view(text) != "ok") {
      std::string detail = text ? text : "?";
      for (size_t at; (at = detail.find('\n')) != std::string::npos;) detail.replace(at, 1, "; ");
      return "damaged: " + detail;
    }
  }

  // The table: absent in a new (empty) file, exactly our three columns otherwise.
  bool hasKey = false, keyIsPrimary = false, hasKind = false, hasValue = false, hasTable = false;
  {
    Statement s;
    int rc = sqlite3_prepare_v2(db_, "PRAGMA table_info(prefs)", -1, &s.stmt, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
      hasTable = true;
      const std::string_view name = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 1));
      if (name == "key") {
        hasKey = true;
        keyIsPrimary = sqlite3_column_int(s.stmt, 5) == 1;
      } else if (name == "kind") {
        hasKind = true;
      } else if (name == "value") {
        hasValue = true;
      }
    }
    if (rc != SQLITE_DONE) return fail(rc);
  }
  if (!hasTable) {
    Statement s;
    int rc = sqlite3_prepare_v2(db_, "SELECT count(*) FROM sqlite_master", -1, &s.stmt, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(s.stmt);
    if (rc != SQLITE_ROW) return fail(rc);
    if (sqlite3_column_int(s.stmt, 0) != 0) return "holds other tables but no prefs table";
  } else if (!hasKey || !keyIsPrimary || !hasKind || !hasValue) {
    return "its prefs table has another layout";
  }

  // A commit appends to the write-ahead log and does not wait for the disk: once committed, a save
  // is in the operating system's hands and survives the process being killed. Only checkpoints
  // (the log copied back into the file) flush, and a power cut can cost the last commits, never
  // the file's consistency.
  if (int rc = Exec(db_, PrefStore::kConnectionSettings); rc != SQLITE_OK) return fail(rc);
  if (!hasTable) {
    const std::string create = std::string("BEGIN IMMEDIATE; ") + kCreateTable +
                               "; PRAGMA user_version=" + std::to_string(kSchemaVersion) + "; COMMIT";
    if (int rc = Exec(db_, create.c_str()); rc != SQLITE_OK) {
      Exec(db_, "ROLLBACK");
      return fail(rc);
    }
  }

  values_.clear();
  {
    Statement s;
    int rc = sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM prefs", -1, &s.stmt, nullptr);
    if (rc != SQLITE_OK) return fail(rc);
    while ((rc = sqlite3_step(s.stmt)) == SQLITE_ROW) {
      const auto* keyText = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 0));
      const auto* kindText = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 1));
      if (!keyText || !kindText) continue;
      const std::string key = keyText;
      const std::string_view kind = kindText;
      if (kind == "int") {
        const sqlite3_int64 v = sqlite3_column_int64(s.stmt, 2);
        if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
          Log::Warning("Preference store " + file_.string() + ": key " + Quoted(key) + " holds " + std::to_string(v) +
                       ", beyond a 32-bit integer; it reads clamped");
        }
        values_[key] = static_cast<int32_t>(
            std::clamp<sqlite3_int64>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
      } else if (kind == "float") {
        if (sqlite3_column_type(s.stmt, 2) == SQLITE_BLOB && sqlite3_column_bytes(s.stmt, 2) == 4) {
          values_[key] = FloatFromBytes(static_cast<const unsigned char*>(sqlite3_column_blob(s.stmt, 2)));
        } else {
          values_[key] = static_cast<float>(sqlite3_column_double(s.stmt, 2));
        }
      } else if (kind == "text") {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s.stmt, 2));
        values_[key] = std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(s.stmt, 2)));
      } else {
        Log::Warning("Preference store " + file_.string() + ": key " + Quoted(key) + " has unknown kind " +
                     Quoted(kind) + "; it is ignored");
      }
    }
    if (rc != SQLITE_DONE) return fail(rc);
  }

  statements_ = std::make_unique<Statements>();
  const std::pair<Statement*, const char*> sql[] = {
      {&statements_->begin, "BEGIN IMMEDIATE"},
      {&statements_->commit, "COMMIT"},
      {&statements_->rollback, "ROLLBACK"},
      {&statements_->upsert,
       "INSERT INTO prefs(key, kind, value) VALUES(?1, ?2, ?3) "
       "ON CONFLICT(key) DO UPDATE SET kind = excluded.kind, value = excluded.value"},
      {&statements_->erase, "DELETE FROM prefs WHERE key = ?1"},
      {&statements_->eraseAll, "DELETE FROM prefs"},
  };
  for (const auto& [statement, text] : sql) {
    if (int rc = sqlite3_prepare_v2(db_, text, -1, &statement->stmt, nullptr); rc != SQLITE_OK) return fail(rc);
  }
  return {};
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

void PrefStore::Save() {
  if (!HasPendingChanges()) return;
  if (!db_ || !statements_) throw StoreWriteError("Preference store " + file_.string() + " is closed");
  std::string failedKey;
  auto run = [this](sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return rc;
  };
  int rc = run(statements_->begin.stmt);
  if (rc == SQLITE_DONE && clearAll_) rc = run(statements_->eraseAll.stmt);
  if (rc == SQLITE_DONE) {
    for (const auto& [key, value] : pending_) {
      sqlite3_stmt* stmt = value ? statements_->upsert.stmt : statements_->erase.stmt;
      sqlite3_bind_text(stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
      if (value) {
        const std::string_view kind = PrefKindName(KindOf(*value));
        sqlite3_bind_text(stmt, 2, kind.data(), static_cast<int>(kind.size()), SQLITE_STATIC);
        if (const auto* i = std::get_if<int32_t>(&*value)) {
          sqlite3_bind_int(stmt, 3, *i);
        } else if (const auto* f = std::get_if<float>(&*value); f && std::isnan(*f)) {
          const auto bytes = FloatBytes(*f);
          sqlite3_bind_blob(stmt, 3, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
        } else if (f) {
          // A double holds every float exactly; reading it back as a float gives the same bits.
          sqlite3_bind_double(stmt, 3, static_cast<double>(*f));
        } else {
          const auto& text = std::get<std::string>(*value);
          sqlite3_bind_text(stmt, 3, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
        }
      }
      rc = run(stmt);
      if (rc != SQLITE_DONE) {
        failedKey = key;
        break;
      }
    }
  }
  if (rc == SQLITE_DONE) rc = run(statements_->commit.stmt);
  if (rc != SQLITE_DONE) {
    const std::string message = sqlite3_errmsg(db_);
    if (!sqlite3_get_autocommit(db_)) run(statements_->rollback.stmt);
    throw StoreWriteError("Could not save preference store " + file_.string() +
                          (failedKey.empty() ? "" : " (key " + Quoted(failedKey) + ")") + ": " + message);
  }
  pending_.clear();
  clearAll_ = false;
}

namespace {
std::unique_ptr<PrefStore>& DefaultStore() {
  static std::unique_ptr<PrefStore> store;
  return store;
}
}  // namespace

PrefStore& PrefStore::Default() {
  auto& store = DefaultStore();
  // Logging first makes the log outlive the store at exit, so its closing save can still report.
  if (!store) Log::Debug("Opening the preference store in " + Paths::DataDir().string());
  if (!store) store = std::make_unique<PrefStore>(Paths::DataDir() / kFileName);
  return *store;
}

void PrefStore::CloseDefault() { DefaultStore().reset(); }

}  // namespace engine
