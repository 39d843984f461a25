// A store whose file cannot be opened, read or written does not stop the game: it keeps the values
// in memory, says once what failed and where, tries again at each save and writes everything that
// is pending once it can, never writing defaults over values it could not read.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <future>

#include "engine/core/log.h"
#include "engine/store/pref_store.h"
#include "engine/store/store_test_support.h"
#include "support/tmpfs_mount.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using store_test::RawDb;
using store_test::TempDir;

// With these options a failed open or save leaves the values in memory and does not throw, as it
// does under the default options.
PrefStoreOptions GameOptions() {
  PrefStoreOptions options;
  options.keepInMemoryOnFailure = true;
  return options;
}

// Counts the Error lines that contain the text. Callers pass the file's path and expect 1, which
// proves that repeated failures are logged once.
size_t ErrorsAbout(const LogCapture& log, const std::string& text) {
  const auto lines = log.Lines();
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(), [&](const LogCapture::Line& line) {
    return line.level == LogLevel::Error && line.message.find(text) != std::string::npos;
  }));
}

// Writes a file that takes every free byte of the disk under `dir`.
void FillDisk(const fs::path& file) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const std::string chunk(4096, 'f');
  // A short write still counts as progress; the loop ends when write returns 0 or -1 because no
  // byte fits. It would fill whatever disk holds the file, so callers mount a small one first.
  while (::write(fd, chunk.data(), chunk.size()) > 0) {
  }
  ::close(fd);
}

// Uses the default options and never calls Save: the destructor commits on close. Later checks
// rely on these values, level 7 and gold 50.
void WriteStore(const fs::path& file) {
  PrefStore store(file);
  store.SetInt("CurrentLevel", 7);
  store.SetInt("GoldCount", 50);
}

TEST(PrefStoreFailure, AReadOnlyFolderKeepsTheSavedValuesInMemoryAndWritesOnceWritable) {
  TempDir dir;
  test_support::TmpfsMount disk(dir / "disk", 1 << 20);
  ROPEBOWL_REQUIRE_MOUNT(disk);
  const fs::path file = disk.Path() / "prefs.sqlite3";
  WriteStore(file);  // closed cleanly: the file alone, no write-ahead log beside it
  ASSERT_TRUE(disk.SetReadOnly(true));

  LogCapture log;
  PrefStore store(file, GameOptions());
  EXPECT_EQ(store.GetInt("CurrentLevel"), 7) << "the saved values are read even where they cannot be written";
  EXPECT_FALSE(store.Problem().empty());
  // Two saves fail on top of the problem found at opening, yet one error line is allowed for all
  // of them.
  store.SetInt("GoldCount", 100);
  store.Save();
  store.SetInt("CurrentLevel", 8);
  store.Save();
  EXPECT_EQ(store.GetInt("GoldCount"), 100);
  EXPECT_TRUE(store.HasPendingChanges());
  EXPECT_EQ(ErrorsAbout(log, file.string()), 1u) << "said once, naming the file";

  ASSERT_TRUE(disk.SetReadOnly(false));
  // This save must also carry the two changes the failed ones left pending: gold 100 and level 8
  // reach the file together with the new name.
  store.SetText("Nickname", "ME");
  store.Save();
  EXPECT_FALSE(store.HasPendingChanges());
  EXPECT_TRUE(store.Problem().empty());
  EXPECT_TRUE(log.Contains("saved again", LogLevel::Info));
  RawDb raw(file);
  EXPECT_EQ(raw.Row("CurrentLevel"), "int|integer|8");
  EXPECT_EQ(raw.Row("GoldCount"), "int|integer|100");
  EXPECT_EQ(raw.Row("Nickname"), "text|text|'ME'");
}

TEST(PrefStoreFailure, AReadOnlyFolderStillReadsCommitsThatOnlyTheWriteAheadLogHolds) {
  TempDir dir;
  test_support::TmpfsMount disk(dir / "disk", 1 << 20);
  ROPEBOWL_REQUIRE_MOUNT(disk);
  const fs::path file = disk.Path() / "prefs.sqlite3";
  WriteStore(file);
  // A process that dies without closing leaves its last commits in the log only.
  const pid_t child = fork();
  if (child == 0) {
    PrefStore store(file);
    store.SetInt("CurrentLevel", 9);
    store.Save();
    // _Exit runs no destructors, so the store is not closed and SQLite does not fold the log into
    // the main file and delete it.
    std::_Exit(0);
  }
  int status = 0;
  // The child must be gone before the disk turns read-only, or its commit could fail or still be
  // under way.
  waitpid(child, &status, 0);
  // Guards the setup: with no log left beside the file, reading 9 below would not show that the
  // log was used.
  ASSERT_TRUE(fs::exists(file.string() + "-wal"));
  ASSERT_TRUE(disk.SetReadOnly(true));

  PrefStore store(file, GameOptions());
  EXPECT_EQ(store.GetInt("CurrentLevel"), 9);
  EXPECT_EQ(store.GetInt("GoldCount"), 50);
}

// The disk fills up either before the store opens or while it is open; both must end in the same
// state.
struct FullDiskCase {
  const char* name;
  bool fullBeforeOpen;
};

class PrefStoreFullDisk : public testing::TestWithParam<FullDiskCase> {};

TEST_P(PrefStoreFullDisk, KeepsPlayingInMemoryAndWritesEverythingOnceThereIsRoom) {
  TempDir dir;
  test_support::TmpfsMount disk(dir / "disk", 1 << 20);
  ROPEBOWL_REQUIRE_MOUNT(disk);
  const fs::path file = disk.Path() / "prefs.sqlite3";
  const fs::path filler = disk.Path() / "filler";
  WriteStore(file);
  if (GetParam().fullBeforeOpen) FillDisk(filler);

  LogCapture log;
  PrefStore store(file, GameOptions());
  EXPECT_EQ(store.GetInt("CurrentLevel"), 7);
  if (!GetParam().fullBeforeOpen) FillDisk(filler);
  // Larger than any log space left from earlier saves, so the write needs new room.
  const std::string big(size_t{300} * 1024, 'x');
  // 307200 bytes fit in the 1 MiB disk once the filler is gone, but not while it stands.
  store.SetText("Big", big);
  store.Save();
  store.SetInt("GoldCount", 60);
  store.Save();
  EXPECT_TRUE(store.HasPendingChanges());
  EXPECT_FALSE(store.Problem().empty());
  EXPECT_EQ(store.GetInt("GoldCount"), 60);
  EXPECT_EQ(ErrorsAbout(log, file.string()), 1u);

  fs::remove(filler);
  // Nothing is set again and the store is not reopened: this save retries what the two failed ones
  // kept.
  store.Save();
  EXPECT_FALSE(store.HasPendingChanges());
  RawDb raw(file);
  EXPECT_EQ(raw.Row("CurrentLevel"), "int|integer|7") << "a saved value survives";
  EXPECT_EQ(raw.Row("GoldCount"), "int|integer|60");
  EXPECT_EQ(raw.Text("SELECT length(value) FROM prefs WHERE key = 'Big'"), std::to_string(big.size()));
}

INSTANTIATE_TEST_SUITE_P(Disk, PrefStoreFullDisk,
                         testing::Values(FullDiskCase{"FillsWhileOpen", false}, FullDiskCase{"FullAtStart", true}),
                         [](const testing::TestParamInfo<FullDiskCase>& info) { return std::string(info.param.name); });

// One thing that is not a regular file but stands at the store's path: make puts it there, and
// says is the phrase that both the logged error and the thrown one must contain.
struct WrongFileCase {
  const char* name;
  void (*make)(const fs::path& file);
  const char* says;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of its pointers.
void PrintTo(const WrongFileCase& c, std::ostream* os) { *os << c.name; }

class PrefStoreWrongFile : public testing::TestWithParam<WrongFileCase> {};

TEST_P(PrefStoreWrongFile, IsNamedLeftAloneAndTheGameGoesOnInMemory) {
  TempDir dir;
  const fs::path file = dir / "prefs.sqlite3";
  GetParam().make(file);
  // symlink_status does not follow links, so a dangling link reads as a link here and not as a
  // missing file.
  const auto type = fs::symlink_status(file).type();

  // Opening must not block: a named pipe's read waits for a writer for ever.
  auto opened = std::async(std::launch::async, [&] {
    LogCapture log;
    PrefStore store(file, GameOptions());
    store.SetInt("CurrentLevel", 3);
    store.Save();
    store.Save();
    // The pair is built before store and log are destroyed, so it covers the open and both saves
    // but nothing logged while closing.
    return std::make_pair(ErrorsAbout(log, file.string()), log.Contains(GetParam().says, LogLevel::Error)) ;
  });
  ASSERT_EQ(opened.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the store hangs on the file";
  const auto [errors, says] = opened.get();
  EXPECT_EQ(errors, 1u);
  EXPECT_TRUE(says) << "the error says what is there: " << GetParam().says;
  EXPECT_EQ(fs::symlink_status(file).type(), type) << "what stands there is left as it is";
  EXPECT_FALSE(fs::exists(dir / "nowhere")) << "nothing is made at a dangling link's target";

  // The tools' way still refuses with the same words.
  try {
    PrefStore store(file);
    FAIL() << "expected StoreOpenError";
  } catch (const StoreOpenError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().says), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, PrefStoreWrongFile,
    testing::Values(WrongFileCase{"Folder", [](const fs::path& f) { fs::create_directory(f); }, "is a folder"},
                    WrongFileCase{"NamedPipe", [](const fs::path& f) { ASSERT_EQ(mkfifo(f.c_str(), 0644), 0); },
                                  "is a named pipe"},
                    WrongFileCase{"DanglingLink",
                                  [](const fs::path& f) { fs::create_symlink(f.parent_path() / "nowhere", f); },
                                  "which does not exist"}),
    [](const testing::TestParamInfo<WrongFileCase>& info) { return std::string(info.param.name); });

TEST(PrefStoreFailure, AStoreThatBeganWithoutItsFileWritesWhenTheWayIsClearButNeverOverSavedValues) {
  TempDir dir;
  const fs::path file = dir / "prefs.sqlite3";
  {
    // The way is clear later and nothing was there: everything pending is written.
    fs::create_directory(file);
    // A folder stands at the path, so the store starts in memory, with nothing read from disk.
    PrefStore store(file, GameOptions());
    store.SetInt("CurrentLevel", 0);
    store.SetInt("GoldCount", 10);
    store.Save();
    fs::remove(file);
    store.Save();
    EXPECT_FALSE(store.HasPendingChanges());
    EXPECT_EQ(RawDb(file).Row("GoldCount"), "int|integer|10");
  }
  fs::remove(file);
  fs::create_directory(file);
  LogCapture log;
  PrefStore store(file, GameOptions());
  store.SetInt("CurrentLevel", 0);  // what a catalogue writes when it finds nothing: its default
  store.Save();
  // Saved values turn up where the store could not read at its start: they are kept, not overwritten.
  fs::remove(file);
  // Another store writes level 7 and gold 50 while this one still holds a pending level 0, set
  // without having read the file. From here its saves must leave the file alone, including the
  // gold 1 set later, which stays in memory.
  WriteStore(file);
  store.Save();
  store.SetInt("GoldCount", 1);
  store.Save();
  RawDb raw(file);
  EXPECT_EQ(raw.Row("CurrentLevel"), "int|integer|7");
  EXPECT_EQ(raw.Row("GoldCount"), "int|integer|50");
  EXPECT_TRUE(log.Contains("not saved", LogLevel::Error));
  EXPECT_EQ(store.GetInt("GoldCount"), 1) << "the run goes on with its own values";
}

struct BadRowCase {
  const char* name;
  const char* insert;  // the row, written as a tool could
  const char* says;    // the key (or what stands for it) in the warning
};

class PrefStoreBadRow : public testing::TestWithParam<BadRowCase> {};

TEST_P(PrefStoreBadRow, IsWarnedAboutByKeyAndNotReadAsZero) {
  TempDir dir;
  const fs::path file = dir / "prefs.sqlite3";
  {
    RawDb raw(file);
    // SQLite lets a TEXT PRIMARY KEY hold NULL, and value has no declared type, so each bad row
    // below can be inserted; the CHECK covers kind alone.
    raw.Exec(
        "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL CHECK (kind IN ('int','float','text')), value);"
        "INSERT INTO prefs VALUES('Fine', 'int', 4);");
    raw.Exec(std::string("INSERT INTO prefs VALUES") + GetParam().insert);
  }
  // The writable open comes first. The warning must come again in the read-only pass, so opening
  // must neither repair nor delete the bad row.
  for (const bool readOnly : {false, true}) {
    LogCapture log;
    PrefStoreOptions options;
    options.readOnly = readOnly;
    PrefStore store(file, options);
    EXPECT_EQ(store.GetInt("Fine"), 4);
    EXPECT_EQ(store.Entries().size(), 1u) << "the bad row does not read as a value";
    EXPECT_TRUE(log.Contains(GetParam().says, LogLevel::Warning)) << "read-only: " << readOnly;
  }
}

// The quote marks are part of the expected text, so a key must appear quoted in the warning; a
// NULL key has no name to show and gets its own phrase.
INSTANTIATE_TEST_SUITE_P(Rows, PrefStoreBadRow,
                         testing::Values(BadRowCase{"FloatHoldingText", "('AdsTime', 'float', 'sixty')", "\"AdsTime\""},
                                         BadRowCase{"IntHoldingText", "('CurrentLevel', 'int', '7a')", "\"CurrentLevel\""},
                                         BadRowCase{"IntHoldingAFraction", "('GoldCount', 'int', 2.5)", "\"GoldCount\""},
                                         BadRowCase{"IntHoldingNull", "('XP', 'int', NULL)", "\"XP\""},
                                         BadRowCase{"TextHoldingNull", "('Nickname', 'text', NULL)", "\"Nickname\""},
                                         BadRowCase{"NullKey", "(NULL, 'int', 5)", "without a key"}),
                         [](const testing::TestParamInfo<BadRowCase>& info) { return std::string(info.param.name); });

TEST(PrefStoreFailure, AReadOnlyStoreNeverCreatesOrChangesAFileAndRefusesToSave) {
  TempDir dir;
  const fs::path file = dir / "prefs.sqlite3";
  PrefStoreOptions options;
  options.readOnly = true;
  EXPECT_THROW(PrefStore(file, options), StoreOpenError);
  EXPECT_FALSE(fs::exists(file));
  WriteStore(file);
  PrefStore store(file, options);
  EXPECT_EQ(store.GetInt("GoldCount"), 50);
  // SetInt still works on the values in memory; the refusal comes from Save, and the file keeps
  // 50.
  store.SetInt("GoldCount", 1);
  EXPECT_THROW(store.Save(), StoreWriteError);
  EXPECT_EQ(RawDb(file).Row("GoldCount"), "int|integer|50");
}

}  // namespace
}  // namespace engine
