/*
 * Exercises WriteFileAtomically on real files: new names, replacement, links, targets it must
 * refuse and a disk that fills up. Each test works in its own temporary folder, then lists that
 * folder through Others, so a temporary file left behind fails the test as surely as wrong content
 * does. Failures must arrive as FileWriteError.
 */
#include "engine/core/file_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/store/store_test_support.h"
#include "support/tmpfs_mount.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string. The contents expected below are all
// non-empty, so a missing file cannot pass for a written one.
std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The names in `dir` other than `keep`: temporary files left behind.
std::vector<std::string> Others(const fs::path& dir, const std::vector<std::string>& keep) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (std::find(keep.begin(), keep.end(), name) == keep.end()) out.push_back(name);
  }
  return out;
}

TEST(FileWrite, WritesANewNameReplacesAFileAndWritesThroughALink) {
  store_test::TempDir dir;
  WriteFileAtomically(dir / "a.txt", "first");
  EXPECT_EQ(Read(dir / "a.txt"), "first");
  fs::permissions(dir / "a.txt", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // The mode was just set to 0640, and replacing the content must not reset it to a default.
  WriteFileAtomically(dir / "a.txt", std::string(100000, 'x'));
  EXPECT_EQ(Read(dir / "a.txt"), std::string(100000, 'x'));
  EXPECT_EQ(fs::status(dir / "a.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  fs::create_symlink(dir / "a.txt", dir / "link.txt");
  WriteFileAtomically(dir / "link.txt", "through");
  // symlink_status looks at the link itself, where status would follow it to a.txt and hide a link
  // replaced by a file.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "link.txt")));
  EXPECT_EQ(Read(dir / "a.txt"), "through");
  EXPECT_TRUE(Others(dir.path(), {"a.txt", "link.txt"}).empty());
}

TEST(FileWrite, RefusesWhatIsNotARegularFileWithoutTouchingIt) {
  store_test::TempDir dir;
  fs::create_directory(dir / "folder");
  // Nothing reads this pipe, so a plain blocking open for writing would hang the test instead of
  // failing it.
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  struct Case {
    fs::path file;
    const char* says;
  } cases[] = {
      {dir / "folder", "is a folder"},
      {dir / "pipe", "is a named pipe"},
      {"/dev/full", "is a device"},
      {dir / "no-folder" / "x", "cannot create a file in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    try {
      WriteFileAtomically(c.file, "bytes");
      ADD_FAILURE() << "written";
    } catch (const FileWriteError& e) {
      EXPECT_NE(std::string(e.what()).find(c.file.string()), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
  EXPECT_TRUE(fs::is_fifo(dir / "pipe"));
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
  // This also shows that the missing "no-folder" was not created on the way.
  EXPECT_TRUE(Others(dir.path(), {"folder", "pipe"}).empty());
}

TEST(FileWrite, AFullDiskLeavesTheOldFileWholeAndNoTemporaryFile) {
  store_test::TempDir dir;
  test_support::TmpfsMount disk(dir / "disk", size_t{64} * 1024);
  ROPEBOWL_REQUIRE_MOUNT(disk);
  const fs::path file = disk.Path() / "shot.png";
  WriteFileAtomically(file, std::string(20000, 'o'));
  try {
    // Old and new together need 80,000 bytes of the 65,536, while 60,000 alone would fit. The
    // write therefore fails only if the old file is still kept while the new one is written.
    WriteFileAtomically(file, std::string(60000, 'n'));
    ADD_FAILURE() << "written on a full disk";
  } catch (const FileWriteError& e) {
    EXPECT_NE(std::string(e.what()).find("cannot write " + file.string() + ": No space left"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(Read(file), std::string(20000, 'o'));
  EXPECT_TRUE(Others(disk.Path(), {"shot.png"}).empty());
}

}  // namespace
}  // namespace engine
