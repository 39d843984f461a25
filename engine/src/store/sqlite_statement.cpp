/*
 * Wraps the SQLite C API so that failures surface as SqliteError and handles are released by
 * destructors. A Statement is bound, stepped row by row while its columns are read, then reset for
 * another round. A Transaction begins on construction and rolls back on destruction unless Commit
 * succeeded. Error paths prefer the connection's extended code, and RetryWhileBusy catches these
 * exceptions to repeat work that met a lock.
 */
#include "engine/store/sqlite_statement.h"

#include <sqlite3.h>

#include <chrono>
#include <thread>
#include <utility>

namespace engine::sqlite {

void Throw(sqlite3* db, int rc) {
  // The connection's message belongs to its last failure; a code without a connection has its own.
  const char* message = db && sqlite3_errcode(db) != SQLITE_OK ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  const int code = db && sqlite3_extended_errcode(db) != SQLITE_OK ? sqlite3_extended_errcode(db) : rc;
  throw SqliteError(code, message ? message : "unknown error");
}

void Exec(sqlite3* db, std::string_view sql) {
  // sqlite3_exec needs a terminating zero, which a string_view doesn't promise.
  const std::string text(sql);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, text.c_str(), nullptr, nullptr, &error);
  if (rc == SQLITE_OK) return;
  // Copied before the free below, since the error text belongs to SQLite's allocator.
  const std::string message = error ? error : sqlite3_errstr(rc);
  sqlite3_free(error);
  throw SqliteError(sqlite3_extended_errcode(db) != SQLITE_OK ? sqlite3_extended_errcode(db) : rc, message);
}

// Runs the attempt at least once, even with a timeout of 0. A failed attempt is run again from its
// beginning, so it must be repeatable.
void RetryWhileBusy(int timeoutMs, const std::function<void()>& attempt) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    try {
      attempt();
      return;
    } catch (const SqliteError& e) {
      // Thrown codes may be extended, so the primary one is compared: 517 (SQLITE_BUSY_SNAPSHOT)
      // has 5 (SQLITE_BUSY) in its low byte.
      if (e.PrimaryCode() != SQLITE_BUSY || std::chrono::steady_clock::now() >= deadline) throw;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
}

void ExecWaitingWhileBusy(sqlite3* db, std::string_view sql, int timeoutMs) {
  RetryWhileBusy(timeoutMs, [&] { Exec(db, sql); });
}

Statement::Statement(sqlite3* db, std::string_view sql) : db_(db) {
  const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr);
  if (rc != SQLITE_OK) {
    // The destructor doesn't run when a constructor throws, so cleanup happens here; finalizing
    // null does nothing.
    sqlite3_finalize(stmt_);
    stmt_ = nullptr;
    Throw(db, rc);
  }
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

// Parameter indexes start at 1, while the column readers below count from 0.
Statement& Statement::Bind(int index, int64_t value) {
  if (const int rc = sqlite3_bind_int64(stmt_, index, value); rc != SQLITE_OK) Throw(db_, rc);
  return *this;
}

Statement& Statement::Bind(int index, double value) {
  if (const int rc = sqlite3_bind_double(stmt_, index, value); rc != SQLITE_OK) Throw(db_, rc);
  return *this;
}

Statement& Statement::Bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's buffer may go away before Step.
  const int rc = sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  if (rc != SQLITE_OK) Throw(db_, rc);
  return *this;
}

Statement& Statement::BindBlob(int index, const void* data, int size) {
  if (const int rc = sqlite3_bind_blob(stmt_, index, data, size, SQLITE_TRANSIENT); rc != SQLITE_OK) Throw(db_, rc);
  return *this;
}

bool Statement::Step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // The message first: resetting the statement keeps it, but the code is the step's.
  const std::string message = sqlite3_errmsg(db_);
  const int code = sqlite3_extended_errcode(db_);
  sqlite3_reset(stmt_);
  throw SqliteError(code != SQLITE_OK ? code : rc, message);
}

void Statement::Run() {
  Step();
  Reset();
}

void Statement::Reset() {
  // A reset alone keeps the old bindings; clearing them turns parameters not bound again into
  // NULL.
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

int Statement::Type(int column) const { return sqlite3_column_type(stmt_, column); }
int64_t Statement::Int(int column) const { return sqlite3_column_int64(stmt_, column); }
double Statement::Double(int column) const { return sqlite3_column_double(stmt_, column); }

std::string Statement::Text(int column) const {
  // The text is fetched before its byte count, because the fetch may convert the value and change
  // its size. SQL NULL gives an empty string.
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
  return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(stmt_, column))) : std::string();
}

// The pointer holds only until the statement is stepped, reset or finalized, or the column is
// converted.
const void* Statement::Blob(int column) const { return sqlite3_column_blob(stmt_, column); }
int Statement::Bytes(int column) const { return sqlite3_column_bytes(stmt_, column); }

// IMMEDIATE takes the write lock now, so a busy database fails here and not at a later write.
Transaction::Transaction(sqlite3* db) : db_(db) { Exec(db, "BEGIN IMMEDIATE"); }

Transaction::~Transaction() {
  // Autocommit is back on if SQLite already rolled back by itself. The raw call ignores errors, as
  // a destructor must not throw.
  if (open_ && !sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::Commit() {
  Exec(db_, "COMMIT");
  // Reached only if COMMIT succeeded; after a failure the destructor still rolls back.
  open_ = false;
}

}  // namespace engine::sqlite
