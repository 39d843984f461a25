/*
 * Runs the preference listing tool in process, with string streams in place of the terminal. The
 * tests put a store, a broken file or nothing at all in a temporary folder, point the tool there
 * and compare the exit code and both streams. Where a test fills a store itself, it closes it
 * before the tool looks. Exit code 0 covers a listing and an absent store, 1 a store that cannot
 * be read, and 2 bad options.
 */
#include "app/tools/prefs_tool.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <sstream>

#include "engine/core/paths.h"
#include "engine/store/pref_store.h"
#include "engine/store/store_test_support.h"
#include "sdk/data/data_model.h"
#include "support/tmpfs_mount.h"

namespace app {
namespace {

struct Result {
  int code;
  std::string out, err;
};

Result RunTool(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = RunPrefsTool(args, out, err);
  return {code, out.str(), err.str()};
}

TEST(PrefsTool, PrintsEveryKeyWithItsKindAndValueSortedByKey) {
  store_test::TempDir dir;
  {
    engine::PrefStore store(dir / "prefs.sqlite3");
    store.SetText("Nickname", "YOU");
    store.SetInt("CurrentLevel", 0);
    store.SetFloat("AdsTime", 60.0f);
    store.SetFloat("Ratio", 0.1f);
    // A raw line break would split the entry in two, so the listing has to show it as a backslash
    // and an n.
    store.SetText("Note", "two\nlines");
    store.SetText("XP", "0");
  }
  const Result r = RunTool({"--data-dir", dir.path().string()});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.out,
            "AdsTime float 60\n"
            "CurrentLevel int 0\n"
            "Nickname text YOU\n"
            "Note text two\\nlines\n"
            "Ratio float 0.1\n"
            "XP text 0\n");
  EXPECT_EQ(RunTool({"--data-dir=" + dir.path().string()}).out, r.out);
}

TEST(PrefsTool, ListsTheCatalogueAfterAFirstRun) {
  store_test::TempDir dir;
  const auto previous = engine::Paths::DataDir();
  engine::Paths::SetDataDir(dir.path());
  // Reset after the folder changes, so that Catalogue() builds its state there, and again before
  // the old folder returns, so that later tests do not inherit it.
  sdk::DataModel::Reset();
  sdk::DataModel::Catalogue();
  const Result r = RunTool({});  // the data folder in force
  sdk::DataModel::Reset();
  engine::Paths::SetDataDir(previous);

  EXPECT_EQ(r.code, 0) << r.err;
  for (const char* line :
       {"\nAdsTime float 60\n", "\nCurrentLevel int 0\n", "\nGoldCount int 0\n", "\nIsAdActive int 1\n",
        "\nNickname text YOU\n", "\nXP text 0\n", "\nQuestLastEnter text 1/1/0001 12:00:00 AM\n"}) {
    // The line break put before the output lets even its first line match, so each pattern stands
    // for a whole line.
    EXPECT_NE(("\n" + r.out).find(line), std::string::npos) << line << " missing from\n" << r.out;
  }
  EXPECT_EQ(r.out.find("FrameCosts"), std::string::npos);
}

TEST(PrefsTool, BadOptionsAreRefusedWithUsage) {
  // The first element spells out its type because the list's type is deduced from it; bare braces
  // give nothing to deduce.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--verbose"}, {"--data-dir"}, {"extra"}}) {
    const Result r = RunTool(args);
    EXPECT_EQ(r.code, 2) << args[0];
    EXPECT_NE(r.err.find("usage: ropebowl prefs"), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
  }
}

TEST(PrefsTool, AMissingStorePrintsNothingAndAnUnreadableOneIsLeftAlone) {
  store_test::TempDir dir;
  Result r = RunTool({"--data-dir", dir.path().string()});
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.out.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "prefs.sqlite3")) << "looking must not create a store";

  // The link's target is absent, so an open that creates files would make gone.sqlite3.
  std::filesystem::create_symlink(dir / "gone.sqlite3", dir / "prefs.sqlite3");
  r = RunTool({"--data-dir", dir.path().string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("which does not exist"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir / "gone.sqlite3"));
  // The link has to go first, or the write below would pass through it and create its target.
  std::filesystem::remove(dir / "prefs.sqlite3");

  store_test::WriteFile(dir / "prefs.sqlite3", std::string(5000, '?'));
  r = RunTool({"--data-dir", dir.path().string()});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find((dir / "prefs.sqlite3").string()), std::string::npos) << r.err;
  EXPECT_EQ(store_test::ReadFile(dir / "prefs.sqlite3"), std::string(5000, '?'));
}

// Root writes through permission bits, so the read-only folder is a read-only mount.
TEST(PrefsTool, ListsAStoreInAReadOnlyFolderAndOnAFullDisk) {
  for (const bool full : {false, true}) {
    store_test::TempDir dir;
    test_support::TmpfsMount disk(dir / "data", 1 << 20);
    ROPEBOWL_REQUIRE_MOUNT(disk);
    {
      engine::PrefStore store(disk.Path() / "prefs.sqlite3");
      store.SetInt("CurrentLevel", 7);
    }
    if (full) {
      const int fd = ::open((disk.Path() / "filler").c_str(), O_WRONLY | O_CREAT, 0644);
      ASSERT_GE(fd, 0);
      const std::string chunk(4096, 'f');
      // A short write still counts as progress; the loop ends once the 1 MiB mount takes no more
      // bytes.
      while (::write(fd, chunk.data(), chunk.size()) > 0) {
      }
      ::close(fd);
    } else {
      ASSERT_TRUE(disk.SetReadOnly(true));
    }
    const Result r = RunTool({"--data-dir", disk.Path().string()});
    EXPECT_EQ(r.code, 0) << (full ? "full disk: " : "read-only: ") << r.err;
    EXPECT_EQ(r.out, "CurrentLevel int 7\n") << (full ? "full disk" : "read-only");
  }
}

}  // namespace
}  // namespace app
