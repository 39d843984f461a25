/*
 * Installs the built program into a temporary prefix, packs it as a .deb and unpacks that, then
 * plays five headless frames from each copy to show that the command finds the content beside it.
 * External tools run through one shell helper, whose combined output doubles as the failure text.
 * Everything written goes under one folder owned by the fixture, which is cleared before and after
 * the test.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Output {
  // Stays -1 when the pipe cannot be opened; it is also -1 when the shell ends other than by
  // exiting.
  int code = -1;
  std::string text;
};

Output Shell(const std::string& command) {
  Output out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen((command + " 2>&1").c_str(), "r"), pclose);
  if (!pipe) return out;
  std::array<char, 4096> buffer{};
  while (size_t n = fread(buffer.data(), 1, buffer.size(), pipe.get())) out.text.append(buffer.data(), n);
  // Closed by hand because the exit status comes from pclose; release() keeps the deleter from
  // closing the pipe a second time.
  const int status = pclose(pipe.release());
  out.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

std::string Read(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct InstallTest : ::testing::Test {
  // The process id and test name keep test processes that run at the same time out of each other's
  // folders.
  fs::path root = fs::temp_directory_path() /
                  ("ropebowl-install-" + std::to_string(::getpid()) + "-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  InstallTest() { fs::remove_all(root); }
  ~InstallTest() override { fs::remove_all(root); }

  // Runs an installed command from a folder away from the source tree and checks that it played
  // the content installed beside it.
  void ExpectRunsWithItsOwnContent(const fs::path& prefix) {
    const fs::path data = root / "data";
    const Output run = Shell("cd / && '" + (prefix / "bin/ropebowl").string() + "' run --headless --frames 5 --data-dir '" +
                             data.string() + "'");
    // A failed ASSERT returns from this helper only, so the calling test goes on to its next step.
    ASSERT_EQ(run.code, 0) << run.text;
    // The text mixes stdout and stderr, so the JSON is cut out from the first brace to the end of
    // its line.
    const std::string summary = run.text.substr(run.text.find('{'));
    EXPECT_EQ(nlohmann::json::parse(summary.substr(0, summary.find('\n')))["frames"], 5);
    const std::string log = Read(data / "log.txt");
    // The logged scene path must lie under this prefix, so content loaded from elsewhere fails
    // even if the frames played.
    EXPECT_NE(log.find("Game run of " + (prefix / "share/ropebowl/content/scenes/game.json").string()),
              std::string::npos)
        << log;
  }
};

// One test for both, so that the install and the package never work on the build folder at once.
TEST_F(InstallTest, InstalledAndPackagedTheCommandFindsItsContentAndItsRunTimeDependencies) {
  const fs::path prefix = root / "prefix";
  const Output install = Shell("cmake --install '" + std::string(ROPEBOWL_BUILD_DIR) + "' --prefix '" + prefix.string() + "'");
  ASSERT_EQ(install.code, 0) << install.text;
  EXPECT_TRUE(fs::exists(prefix / "share/ropebowl/content/scenes/game.json"));
  EXPECT_TRUE(fs::exists(prefix / "share/ropebowl/content/resources/SDK Config File.json"));
  ExpectRunsWithItsOwnContent(prefix);
  {
    const std::string entry = Read(prefix / "share/applications/ropebowl.desktop");
    EXPECT_NE(entry.find("Exec=ropebowl play"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Type=Application"), std::string::npos) << entry;
  }

  const fs::path out = root / "package";
  const Output pack = Shell("cd '" + std::string(ROPEBOWL_BUILD_DIR) + "' && cpack -G DEB -B '" + out.string() + "'");
  ASSERT_EQ(pack.code, 0) << pack.text;
  fs::path deb;
  for (const auto& e : fs::directory_iterator(out))
    if (e.path().extension() == ".deb") deb = e.path();
  ASSERT_FALSE(deb.empty()) << pack.text;
  // Asked for two fields, dpkg-deb prints each with its name, which is why "Package: ropebowl" can
  // be matched below.
  const Output info = Shell("dpkg-deb -f '" + deb.string() + "' Package Depends");
  ASSERT_EQ(info.code, 0) << info.text;
  EXPECT_NE(info.text.find("Package: ropebowl"), std::string::npos) << info.text;
  for (const char* dep : {"libbullet", "libsqlite3", "fonts-dejavu-core"})
    EXPECT_NE(info.text.find(dep), std::string::npos) << dep << " in " << info.text;
  const fs::path unpacked = root / "unpacked";
  const Output x = Shell("dpkg-deb -x '" + deb.string() + "' '" + unpacked.string() + "'");
  ASSERT_EQ(x.code, 0) << x.text;
  // The package's files sit under usr, so that folder takes the place of the install prefix.
  ExpectRunsWithItsOwnContent(unpacked / "usr");
}

}  // namespace
