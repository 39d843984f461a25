#pragma once
// The preference store: a key-value file of the data folder, each key holding one integer, one
// float or one text. Changes are visible to reads at once and reach the file at `Save`, all of them
// in one committed transaction, so a process killed mid-save finds either the old or the new values.
// What survives: every committed save survives the process being killed at any moment, while a
// power cut (or an operating system crash) may lose the last saves before it, never the file.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

namespace engine {
namespace sqlite {
class Statement;
}

/// Base of every error of the preference store; the message names the file (and key) at fault.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The store file could not be opened or created (missing folder, no access, locked, ...).
class StoreOpenError : public StoreError {
 public:
  using StoreError::StoreError;
};

/// Pending changes could not be committed; they stay pending and a later `Save` may retry.
class StoreWriteError : public StoreError {
 public:
  using StoreError::StoreError;
};

enum class PrefKind { Int, Float, Text };

/// "int", "float", "text": the names kept in the file.
std::string_view PrefKindName(PrefKind kind);

/// One stored value; the alternative is the kind (int, float, text in that order).
using PrefValue = std::variant<int32_t, float, std::string>;

inline PrefKind KindOf(const PrefValue& value) { return static_cast<PrefKind>(value.index()); }

struct PrefStoreOptions {
  /// Create the file when it is missing (tools that only look set this false).
  bool createIfMissing = true;
  /// Move a file that is not a readable store aside and start a fresh one; when false, opening
  /// such a file throws `StoreOpenError` and leaves it untouched.
  bool moveAsideUnreadable = true;
  /// How long an open or a save waits for another process that holds the file's lock. Two seconds:
  /// long enough for several runs started at once on one data folder to take turns, short enough
  /// that a stuck second process cannot freeze the game for long.
  int busyTimeoutMs = 2000;
  /// Only look: the file is opened read-only and never created, changed or moved, so that a store
  /// in a read-only folder or on a full disk can still be listed. `Save` then throws.
  bool readOnly = false;
  /// The game's choice: where the file cannot be opened or written (a read-only folder, a full
  /// disk, a folder or a pipe in its place, a lock held too long), the store neither throws nor
  /// stops. It says once in the log what failed, keeps every value in memory (read from the file
  /// when the file can still be read), tries again at each save and writes all that is pending as
  /// soon as it can.
  bool keepInMemoryOnFailure = false;
};

class PrefStore {
 public:
  /// The store's file name inside the data folder.
  static constexpr const char* kFileName = "prefs.sqlite3";
  /// What every connection of the store runs first: the write-ahead log, and commits that do not
  /// wait for the disk. Benchmarks and tools that write the file beside the store use the same.
  static constexpr const char* kConnectionSettings = "PRAGMA synchronous=NORMAL; PRAGMA journal_mode=WAL";

  /// Opens (or creates) the store file at `file`. Throws `StoreOpenError`, unless
  /// `keepInMemoryOnFailure`.
  explicit PrefStore(std::filesystem::path file, PrefStoreOptions options = {});
  /// Commits what is still pending; a failure there is logged, not thrown.
  ~PrefStore();
  PrefStore(const PrefStore&) = delete;
  PrefStore& operator=(const PrefStore&) = delete;

  const std::filesystem::path& File() const { return file_; }

  bool Has(std::string_view key) const;
  /// The value under `key`, or nothing when the key is absent.
  const PrefValue* Find(std::string_view key) const;
  /// The integer under `key`; 0 when the key is absent or holds another kind.
  int32_t GetInt(std::string_view key) const;
  /// The float under `key`; 0 when the key is absent or holds another kind.
  float GetFloat(std::string_view key) const;
  /// The text under `key`; empty when the key is absent or holds another kind.
  std::string GetText(std::string_view key) const;

  void SetInt(std::string_view key, int32_t value);
  void SetFloat(std::string_view key, float value);
  void SetText(std::string_view key, std::string_view value);
  void Set(std::string_view key, PrefValue value);
  void Delete(std::string_view key);
  void DeleteAll();

  /// Commits every pending change in one transaction. Throws `StoreWriteError`; the changes then
  /// stay pending. With `keepInMemoryOnFailure` a failure is logged (once until a save succeeds
  /// again) instead, and a store that could not be opened tries to open its file first.
  void Save();
  bool HasPendingChanges() const { return clearAll_ || !pending_.empty(); }
  /// Why the file cannot be written now; empty while saves reach it.
  const std::string& Problem() const { return problem_; }

  /// Every key with its value, sorted by key.
  const std::map<std::string, PrefValue, std::less<>>& Entries() const { return values_; }

  /// The store of the run going on (`RunContext`) in `Paths::DataDir()`, opened at first use with
  /// `keepInMemoryOnFailure`: the game's store never throws for its file. It closes with its run.
  static PrefStore& Default();
  /// Closes the run's store (committing what is pending); the next `Default()` opens the
  /// file of the data folder in force then. For tests and tools that change the data folder.
  static void CloseDefault();

 private:
  struct Statements;
  using Rows = std::map<std::string, PrefValue, std::less<>>;

  /// Opens the file for writing (or only for reading, `readOnly`) and reads its rows, moving an
  /// unreadable file aside when allowed. Throws `StoreOpenError`.
  void OpenAndRead(Rows& rows);
  /// Refuses what is not a regular file (or a link to one) before SQLite opens it: a folder, a
  /// named pipe (whose read would block for ever), a dangling link.
  void CheckFileType() const;
  void OpenFile(bool writable);
  /// Opens the file read-only and reads its rows; false when it cannot be read.
  bool ReadSnapshot(Rows& rows);
  /// Reads the file alone, without the index that a write-ahead log needs; false when a log beside
  /// it holds commits (they would be missed) or the file cannot be read.
  bool ReadWithoutIndex(Rows& rows);
  /// Empty when the open file is a readable store (and, when writable, creates the table in an
  /// empty file and prepares the statements of a save); otherwise why it is not.
  std::string CheckAndLoad(Rows& rows, bool writable);
  // The steps of `CheckAndLoad`, in order. Each check gives why the file is not a store, or empty.
  /// The layout version, the file's integrity and the table, in one read transaction.
  std::string CheckLayout(bool& hasTable);
  std::string VersionProblem();
  std::string DamageProblem();
  std::string TableProblem(bool& hasTable);
  /// Makes the table in a new file and sets the connection up for saves.
  void PrepareForWrites(bool hasTable);
  void ReadRows(Rows& rows);
  /// One row into `rows`; a row that does not read is left out with a warning naming it.
  void ReadRow(sqlite::Statement& s, Rows& rows);
  /// The statements of a save.
  void PrepareStatements();
  void MoveAside(const std::string& reason);
  void CloseHandle();
  /// The in-memory fallback after `reason`: reads what it can of the file, says so once.
  void KeepInMemory(const std::string& reason);
  /// Opens the file again for a save of the in-memory store; false while it still cannot.
  bool Reattach();
  void Commit();

  std::filesystem::path file_;
  PrefStoreOptions options_;
  sqlite3* db_ = nullptr;
  std::unique_ptr<Statements> statements_;
  // What reads see: the committed file plus every pending change.
  std::map<std::string, PrefValue, std::less<>> values_;
  // Changes not yet committed: a value to write, or nothing for a deletion.
  std::map<std::string, std::optional<PrefValue>, std::less<>> pending_;
  bool clearAll_ = false;
  // Set while saves fail: what failed, as logged.
  std::string problem_;
  // The file's rows could not be read when the store started: its values began empty.
  bool blind_ = false;
  // A store that began without the file's rows found them later: saving would overwrite them
  // with what this process derived from defaults, so its changes stay in memory.
  bool refused_ = false;
};

}  // namespace engine
