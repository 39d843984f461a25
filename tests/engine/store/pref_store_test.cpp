/*
 * Sets values through a PrefStore and checks them twice: with the store's own getters, which see a
 * change at once, and with a raw SQLite connection, which sees what has been committed. Save
 * commits pending changes, and so does closing the store, by its destructor or by CloseDefault.
 * Other tests first put a tool's table, garbage or a folder at the path and check whether the
 * store reads it, moves it aside or throws. Each test works in a temporary folder of its own.
 */
#include "engine/store/pref_store.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/store/store_test_support.h"

namespace engine {
namespace {

using store_test::RawDb;
using store_test::TempDir;

TEST(PrefStore, SetIsVisibleAtOnceAndReachesTheFileOnlyAtSave) {
  TempDir dir;
  const auto file = dir / "prefs.sqlite3";
  PrefStore store(file);
  store.SetInt("CurrentLevel", 7);
  store.SetFloat("AdsTime", 60.0f);
  store.SetText("Nickname", "YOU");
  EXPECT_TRUE(store.Has("CurrentLevel"));
  EXPECT_EQ(store.GetInt("CurrentLevel"), 7);
  EXPECT_EQ(store.GetFloat("AdsTime"), 60.0f);
  EXPECT_EQ(store.GetText("Nickname"), "YOU");

  // A second connection on the open file. The table already exists, but its count stays 0 until
  // Save commits.
  RawDb raw(file);
  EXPECT_EQ(raw.Text("SELECT count(*) FROM prefs"), "0");
  store.Save();
  EXPECT_FALSE(store.HasPendingChanges());
  EXPECT_EQ(raw.Row("CurrentLevel"), "int|integer|7");
  EXPECT_EQ(raw.Row("AdsTime"), "float|real|60.0");
  EXPECT_EQ(raw.Row("Nickname"), "text|text|'YOU'");
  EXPECT_EQ(raw.Text("PRAGMA journal_mode"), "wal");

  // Writing what a key already holds is no change; another kind or float bits is one.
  store.SetInt("CurrentLevel", 7);
  store.SetFloat("AdsTime", 60.0f);
  EXPECT_FALSE(store.HasPendingChanges());
  // The number is equal but the kind is not, so CurrentLevel becomes pending again and its row
  // turns from int 7 to float 7.0.
  store.SetFloat("CurrentLevel", 7.0f);
  EXPECT_TRUE(store.HasPendingChanges());
  store.Save();
  EXPECT_EQ(raw.Row("CurrentLevel"), "float|real|7.0");
}

TEST(PrefStore, DeletesFollowTheSameRuleAsSets) {
  TempDir dir;
  const auto file = dir / "prefs.sqlite3";
  PrefStore store(file);
  store.SetInt("a", 1);
  store.SetInt("b", 2);
  store.SetInt("c", 3);
  store.Save();
  RawDb raw(file);

  store.Delete("a");
  EXPECT_FALSE(store.Has("a"));
  EXPECT_EQ(raw.Text("SELECT count(*) FROM prefs"), "3");
  store.Save();
  EXPECT_EQ(raw.Text("SELECT group_concat(key) FROM (SELECT key FROM prefs ORDER BY key)"), "b,c");

  store.DeleteAll();
  store.SetInt("d", 4);  // a set after a delete-all survives it
  EXPECT_FALSE(store.Has("b"));
  // b and c are still in the file: neither the delete-all nor the new key has been committed.
  EXPECT_EQ(raw.Text("SELECT count(*) FROM prefs"), "2");
  store.Save();
  EXPECT_EQ(raw.Text("SELECT group_concat(key) FROM prefs"), "d");
}

TEST(PrefStore, FloatsKeepTheirExact32BitValue) {
  TempDir dir;
  const auto file = dir / "prefs.sqlite3";
  // Infinities and NaNs too, a NaN's sign and payload bits included.
  constexpr float inf = std::numeric_limits<float>::infinity();
  // Sign bit set, exponent all ones, the quiet bit set and 0x1234 in the low payload bits, so a
  // store that keeps no more than "is NaN" fails the test.
  const float nan = std::bit_cast<float>(0xffc01234u);
  // Edges where rounding or a detour through text shows: 0.1f is not exactly 0.1, 1e-45f becomes
  // the smallest subnormal, and 16777217 is 2^24 + 1, which a float holds as 16777216.
  const float values[] = {0.1f, -3.4028235e38f, 1.17549435e-38f, 1e-45f, 16777217.0f, -0.0f, inf, -inf, nan};
  {
    PrefStore store(file);
    for (size_t i = 0; i < std::size(values); ++i) store.SetFloat("f" + std::to_string(i), values[i]);
  }  // closing commits
  PrefStore again(file);
  for (size_t i = 0; i < std::size(values); ++i) {
    const float read = again.GetFloat("f" + std::to_string(i));
    // Compares bits because a NaN is not equal to itself and -0.0 equals 0.0, so a float
    // comparison would fail on the one and miss the other.
    EXPECT_EQ(std::bit_cast<uint32_t>(read), std::bit_cast<uint32_t>(values[i])) << values[i];
  }
  // 0.1f widened to a double is about 0.10000000149, and that is what the column holds, not 0.1.
  EXPECT_EQ(RawDb(file).Row("f0"), "float|real|1.00000001490116119384e-01");
}

TEST(PrefStore, MissingKeysAndOtherKindsReadAsEmpty) {
  TempDir dir;
  PrefStore store(dir / "prefs.sqlite3");
  store.SetText("t", "12");
  EXPECT_EQ(store.GetInt("missing"), 0);
  EXPECT_EQ(store.GetFloat("missing"), 0.0f);
  EXPECT_EQ(store.GetText("missing"), "");
  // Text "12" is not parsed: reading it as an int gives 0, the same as a missing key. Find tells
  // the two apart, with nullptr for the missing one.
  EXPECT_EQ(store.GetInt("t"), 0);
  EXPECT_EQ(store.Find("missing"), nullptr);
  ASSERT_NE(store.Find("t"), nullptr);
  EXPECT_EQ(KindOf(*store.Find("t")), PrefKind::Text);
}

TEST(PrefStore, OpensAFileThatAToolWroteWithTheSameTable) {
  TempDir dir;
  const auto file = dir / "prefs.sqlite3";
  {
    // The block closes this connection before the store opens the file. The extra notes table must
    // not make the file count as unreadable, and user_version stays at SQLite's default 0.
    RawDb raw(file);
    raw.Exec(
        "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT NOT NULL CHECK (kind IN ('int','float','text')), value);"
        "INSERT INTO prefs VALUES('CurrentLevel', 'int', 7), ('AdsTime', 'float', 45.5), ('XP', 'text', '12');"
        "CREATE TABLE notes(x);");
  }
  LogCapture log;
  PrefStore store(file);
  EXPECT_EQ(store.GetInt("CurrentLevel"), 7);
  EXPECT_EQ(store.GetFloat("AdsTime"), 45.5f);
  EXPECT_EQ(store.GetText("XP"), "12");
  EXPECT_FALSE(log.Contains("not readable"));
  EXPECT_TRUE(std::filesystem::exists(file));
}

struct UnreadableCase {
  const char* name;
  void (*make)(const std::filesystem::path& file);
  const char* reason;
};

void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }

class PrefStoreUnreadable : public testing::TestWithParam<UnreadableCase> {};

TEST_P(PrefStoreUnreadable, IsMovedAsideWithAnErrorNamingBothFilesAndAFreshStoreStarts) {
  TempDir dir;
  const auto file = dir / "prefs.sqlite3";
  GetParam().make(file);
  const std::string before = store_test::ReadFile(file);

  LogCapture log;
  PrefStore store(file);
  EXPECT_FALSE(store.Has("CurrentLevel"));
  store.SetInt("CurrentLevel", 1);
  store.Save();

  std::filesystem::path aside;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    // rfind with position 0 tests for the prefix, and the middle of the name is left open. The
    // extension check skips side files such as one ending in .sqlite3-wal.
    if (name.rfind("prefs.unreadable-", 0) == 0 && entry.path().extension() == ".sqlite3") aside = entry.path();
  }
  ASSERT_FALSE(aside.empty()) << "no file moved aside";
  EXPECT_EQ(store_test::ReadFile(aside), before) << "the unreadable file must be kept as it was";
  EXPECT_TRUE(log.Contains(file.string(), LogLevel::Error));
  EXPECT_TRUE(log.Contains(aside.string(), LogLevel::Error));
  EXPECT_TRUE(log.Contains(GetParam().reason, LogLevel::Error));
  EXPECT_EQ(RawDb(file).Row("CurrentLevel"), "int|integer|1");
}

INSTANTIATE_TEST_SUITE_P(
    Files, PrefStoreUnreadable,
    testing::Values(
        UnreadableCase{"Garbage",
                       [](const std::filesystem::path& f) {
                         store_test::WriteFile(f, std::string(4096, 'x') + "this is not a database");
                       },
                       "not a database"},
        UnreadableCase{"OtherTablesOnly",
                       [](const std::filesystem::path& f) { RawDb(f).Exec("CREATE TABLE scores(name, points)"); },
                       "no prefs table"},
        UnreadableCase{"OtherLayout",
                       [](const std::filesystem::path& f) { RawDb(f).Exec("CREATE TABLE prefs(name, number)"); },
                       "another layout"},
        UnreadableCase{"NewerLayout",
                       [](const std::filesystem::path& f) {
                         // The three column names are the expected ones, so the refusal has to
                         // come from user_version 9.
                         RawDb(f).Exec(
                             "CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT, value); PRAGMA user_version = 9");
                       },
                       "newer version"},
        UnreadableCase{"DamagedPages",
                       [](const std::filesystem::path& f) {
                         {
                           RawDb raw(f);
                           raw.Exec("CREATE TABLE prefs(key TEXT PRIMARY KEY, kind TEXT, value)");
                           // 200 rows of 200 characters are over 40000 bytes, so the table spreads
                           // over many pages beyond the first.
                           for (int i = 0; i < 200; ++i) {
                             raw.Exec("INSERT INTO prefs VALUES('k" + std::to_string(i) + "', 'text', '" +
                                      std::string(200, 'v') + "')");
                           }
                         }
                         std::string bytes = store_test::ReadFile(f);
                         // Starts at 4096 + 8 = 4104, past the first page with the file header and
                         // the schema, and overwrites every third byte. The file still opens as a
                         // database with a prefs table, and the damage shows when its rows are
                         // read.
                         for (size_t i = 4096 + 8; i < bytes.size(); i += 3) bytes[i] = '\x7f';
                         store_test::WriteFile(f, bytes);
                       },
                       "damaged"}),
    [](const testing::TestParamInfo<UnreadableCase>& info) { return std::string(info.param.name); });

TEST(PrefStore, AToolCanRefuseToMoveAnUnreadableFile) {
  TempDir dir;
  const auto file = dir / "prefs.sqlite3";
  store_test::WriteFile(file, std::string(2048, 'z'));
  PrefStoreOptions options;
  options.moveAsideUnreadable = false;
  try {
    PrefStore store(file, options);
    FAIL() << "expected StoreOpenError";
  } catch (const StoreOpenError& e) {
    EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
  }
  EXPECT_EQ(store_test::ReadFile(file), std::string(2048, 'z'));
}

TEST(PrefStore, OpenErrorsNameTheFile) {
  TempDir dir;
  const auto file = dir / "folder" / "prefs.sqlite3";
  std::filesystem::create_directories(file);  // a folder where the file should be
  try {
    PrefStore store(file);
    FAIL() << "expected StoreOpenError";
  } catch (const StoreOpenError& e) {
    EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
  }
  PrefStoreOptions noCreate;
  noCreate.createIfMissing = false;
  // SQLite's usual open creates a missing file, so the test also checks that none was left behind.
  EXPECT_THROW(PrefStore(dir / "absent.sqlite3", noCreate), StoreOpenError);
  EXPECT_FALSE(std::filesystem::exists(dir / "absent.sqlite3"));
}

TEST(PrefStore, ASaveBlockedByAnotherWriterThrowsAndKeepsItsChangesPending) {
  TempDir dir;
  const auto file = dir / "prefs.sqlite3";
  PrefStoreOptions options;
  options.busyTimeoutMs = 10;
  PrefStore store(file, options);
  store.SetInt("GoldCount", 50);

  RawDb other(file);
  // BEGIN IMMEDIATE takes the write lock at once, without writing, and holds it until the ROLLBACK
  // below.
  other.Exec("BEGIN IMMEDIATE");
  try {
    store.Save();
    FAIL() << "expected StoreWriteError";
  } catch (const StoreWriteError& e) {
    EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
  }
  EXPECT_TRUE(store.HasPendingChanges());
  EXPECT_EQ(store.GetInt("GoldCount"), 50);
  other.Exec("ROLLBACK");

  store.Save();
  EXPECT_EQ(other.Row("GoldCount"), "int|integer|50");
}

TEST(PrefStore, TheDefaultStoreFollowsTheDataFolderWhenClosed) {
  TempDir first, second;
  const auto previous = Paths::DataDir();
  Paths::SetDataDir(first.path());
  // A default store opened earlier would keep its old file, so it is closed and the next Default()
  // opens one in the new folder.
  PrefStore::CloseDefault();
  PrefStore::Default().SetInt("k", 1);
  EXPECT_EQ(PrefStore::Default().File(), first / "prefs.sqlite3");

  Paths::SetDataDir(second.path());
  PrefStore::CloseDefault();  // commits the pending set into the first folder's file
  EXPECT_EQ(PrefStore::Default().File(), second / "prefs.sqlite3");
  EXPECT_FALSE(PrefStore::Default().Has("k"));
  EXPECT_EQ(RawDb(first / "prefs.sqlite3").Row("k"), "int|integer|1");

  // Closes the store while its folder still exists, since both temporary folders are deleted at
  // the end of the test.
  PrefStore::CloseDefault();
  Paths::SetDataDir(previous);
}

}  // namespace
}  // namespace engine
