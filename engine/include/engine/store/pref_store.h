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
  /// How long a save waits for another process that holds the file's write lock.
  int busyTimeoutMs = 2000;
};

class PrefStore {
 public:
  /// The store's file name inside the data folder.
  static constexpr const char* kFileName = "prefs.sqlite3";
  /// What every connection of the store runs first: the write-ahead log, and commits that do not
  /// wait for the disk. Benchmarks and tools that write the file beside the store use the same.
  static constexpr const char* kConnectionSettings = "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL";

  /// Opens (or creates) the store file at `file`. Throws `StoreOpenError`.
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
  /// stay pending.
  void Save();
  bool HasPendingChanges() const { return clearAll_ || !pending_.empty(); }

  /// Every key with its value, sorted by key.
  const std::map<std::string, PrefValue, std::less<>>& Entries() const { return values_; }

  /// The process-wide store in `Paths::DataDir()`, opened at first use.
  static PrefStore& Default();
  /// Closes the process-wide store (committing what is pending); the next `Default()` opens the
  /// file of the data folder in force then. For tests and tools that change the data folder.
  static void CloseDefault();

 private:
  struct Statements;

  void OpenFile();
  /// Empty when the open file is a readable store (and creates the table in an empty file);
  /// otherwise why it is not.
  std::string CheckAndLoad();
  void MoveAside(const std::string& reason);
  void CloseHandle();

  std::filesystem::path file_;
  PrefStoreOptions options_;
  sqlite3* db_ = nullptr;
  std::unique_ptr<Statements> statements_;
  // What reads see: the committed file plus every pending change.
  std::map<std::string, PrefValue, std::less<>> values_;
  // Changes not yet committed: a value to write, or nothing for a deletion.
  std::map<std::string, std::optional<PrefValue>, std::less<>> pending_;
  bool clearAll_ = false;
};

}  // namespace engine
