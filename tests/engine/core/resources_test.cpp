/*
 * These tests run Resources lookups against real files in a temporary content folder. The fixture
 * points Paths at that folder before each test body and puts the earlier setting back afterwards,
 * so the tests share no files. Each test writes its own files first, then asks for resources by
 * name and checks the text, the path found or the message of the ResourceError. The later tests
 * add symbolic links to tell names that leave the folder from links that stay inside it.
 */
#include "engine/core/resources.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <string>

#include "engine/core/paths.h"

namespace engine {
namespace {
namespace fs = std::filesystem;

struct ResourcesFixture : ::testing::Test {
  fs::path root;
  // Read while the members are initialised, so it holds the old folder before the constructor body
  // replaces it.
  fs::path savedContent = Paths::ContentDir();

  ResourcesFixture() {
    // The process id and the test name keep runs in parallel from deleting each other's folders.
    root = fs::temp_directory_path() /
           ("ropebowl-resources-" + std::to_string(::getpid()) + "-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root);
    fs::create_directories(root / "content" / "resources" / "sounds");
    Paths::SetContentDir(root / "content");
  }
  ~ResourcesFixture() override {
    // Restored first, so Paths does not point at a deleted folder.
    Paths::SetContentDir(savedContent);
    fs::remove_all(root);
  }
  void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
};

TEST_F(ResourcesFixture, FindsByNameWithTheFirstMatchingExtension) {
  Write(root / "content/resources/SDK Config File.json", R"({"a": 1})");
  Write(root / "content/resources/sounds/pop.wav", "RIFF");
  Write(root / "content/resources/sounds/pop.ogg", "OggS");
  EXPECT_EQ(Resources::ReadText("SDK Config File", {".json"}), R"({"a": 1})");
  EXPECT_EQ(Resources::ReadText("SDK Config File.json"), R"({"a": 1})");
  // Both files exist, so the order of the list decides: .ogg comes first here. On the next line
  // .mp3 has no file and the search falls through to .wav.
  EXPECT_EQ(*Resources::Find("sounds/pop", {".ogg", ".wav"}), Resources::Dir() / "sounds/pop.ogg");
  EXPECT_EQ(*Resources::Find("sounds/pop", {".mp3", ".wav"}), Resources::Dir() / "sounds/pop.wav");
  EXPECT_FALSE(Resources::Exists("SDK Config File"));  // no extension given: the bare name only
  EXPECT_FALSE(Resources::Exists("sounds"));           // a folder is not a resource
}

TEST_F(ResourcesFixture, MissingResourceNamesTheFolderAndTheExtensionsTried) {
  try {
    Resources::ReadText("Nothing Here", {".json", ".txt"});
    FAIL() << "expected ResourceError";
  } catch (const ResourceError& e) {
    const std::string what = e.what();
    EXPECT_NE(what.find("\"Nothing Here\""), std::string::npos) << what;
    EXPECT_NE(what.find(".json, .txt"), std::string::npos) << what;
    EXPECT_EQ(e.Name(), "Nothing Here");
  }
}

TEST_F(ResourcesFixture, NamesThatLeaveTheFolderAreRefused) {
  // The targets really exist, so a refusal cannot be mistaken for a missing file.
  Write(root / "content/secret.txt", "outside");
  Write(root / "elsewhere/data.txt", "outside");
  // Neither link name contains '..', so checking the text of the name is not enough: the path has
  // to be resolved before it is compared with the folder.
  fs::create_symlink(root / "elsewhere", root / "content/resources/link");
  fs::create_symlink(root / "content/secret.txt", root / "content/resources/secret.txt");
  struct Case {
    const char* name;
    const char* reason;
  } cases[] = {
      {"../secret.txt", "'..'"}, {"sounds/../../secret.txt", "'..'"}, {"/etc/passwd", "absolute"},      {"", "empty"},
      {"..\\secret.txt", "'/'"}, {"link/data.txt", "through a link"}, {"secret.txt", "through a link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      Resources::ReadText(c.name);
      FAIL() << "expected ResourceError";
    } catch (const ResourceError& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
  }
}

TEST_F(ResourcesFixture, LinksThatStayInsideTheFolderAreFollowed) {
  Write(root / "content/resources/sounds/pop.wav", "RIFF");
  // A relative target is resolved from the link's own folder, here content/resources.
  fs::create_symlink("sounds/pop.wav", root / "content/resources/click.wav");
  EXPECT_EQ(Resources::ReadText("click", {".wav"}), "RIFF");
}

}  // namespace
}  // namespace engine
