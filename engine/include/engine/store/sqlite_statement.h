#pragma once
// A thin owner of SQLite prepared statements and transactions for the engine's files (the
// preference store) and the platform stand-ins' queues. Every failure throws `SqliteError`, which
// keeps the result code and the connection's message as they were at the failure (a later call on
// the connection, a rollback for instance, would replace the message).

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace engine::sqlite {

class SqliteError : public std::runtime_error {
 public:
  SqliteError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  /// The extended result code (SQLITE_BUSY, SQLITE_FULL, SQLITE_NOTADB, ...).
  int Code() const { return code_; }
  /// The primary result code, the low byte of the extended one.
  int PrimaryCode() const { return code_ & 0xff; }

 private:
  int code_;
};

/// Throws `SqliteError` for `rc` with the connection's message (or the code's when it has none).
[[noreturn]] void Throw(sqlite3* db, int rc);

/// Runs one or more statements whose rows are of no interest.
void Exec(sqlite3* db, std::string_view sql);

/// `Exec`, tried again while the file is busy, for up to `timeoutMs`. For the switch of a new file
/// to the write-ahead log, which needs the file to itself for a moment and for which SQLite does
/// not wait with the connection's busy timeout: several processes opening one new file at once
/// otherwise fail at once with "database is locked".
void ExecWaitingWhileBusy(sqlite3* db, std::string_view sql, int timeoutMs);
/// Runs `attempt` again, 2 ms apart, while it throws a `SqliteError` of SQLITE_BUSY, for up to
/// `timeoutMs`; then, or on any other error, the error goes on to the caller. For statements that
/// SQLite answers "busy" at once, without its busy timeout.
void RetryWhileBusy(int timeoutMs, const std::function<void()>& attempt);

class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, std::string_view sql);
  ~Statement();
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  /// Parameters count from 1. Texts and blobs are copied, so they may die before the step.
  Statement& Bind(int index, int64_t value);
  Statement& Bind(int index, int32_t value) { return Bind(index, static_cast<int64_t>(value)); }
  Statement& Bind(int index, double value);
  Statement& Bind(int index, std::string_view text);
  Statement& Bind(int index, const char* text) { return Bind(index, std::string_view(text)); }
  Statement& BindBlob(int index, const void* data, int size);

  /// True while there is a row; false when the statement is done. Throws on failure, after which
  /// the statement is reset.
  bool Step();
  /// Steps a statement that returns no rows, then resets it and clears its parameters for reuse.
  void Run();
  /// Makes the statement ready to run again and clears its parameters.
  void Reset();

  /// The fundamental type of a column of the current row (SQLITE_INTEGER, SQLITE_FLOAT,
  /// SQLITE_TEXT, SQLITE_BLOB, SQLITE_NULL).
  int Type(int column) const;
  int64_t Int(int column) const;
  double Double(int column) const;
  /// The column as text; empty for NULL.
  std::string Text(int column) const;
  const void* Blob(int column) const;
  int Bytes(int column) const;

  sqlite3_stmt* Handle() const { return stmt_; }

 private:
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

/// `BEGIN IMMEDIATE` at construction (the write lock at once, waiting the connection's busy
/// timeout); rolled back at destruction unless `Commit` succeeded.
class Transaction {
 public:
  explicit Transaction(sqlite3* db);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  void Commit();

 private:
  sqlite3* db_;
  bool open_ = true;
};

}  // namespace engine::sqlite
