// Every fuzz target fed, in the ordinary test builds, with its seeds (the shipped files listed in
// seeds.txt and the inputs of tests/fuzz/seeds/<target>/) and with every input a fuzzing run found
// to break it (tests/fuzz/regressions/<target>/, kept as regression fixtures once mended).

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "fuzz/fuzz_target.h"

namespace fuzz {
namespace {

namespace fs = std::filesystem;

// Thrown by `Broken` and caught per input in the test body, so one broken promise is reported with
// its file and the remaining inputs still run.
struct Finding : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The map is built on the first call, so a `Register` that runs while another file's globals are
// being initialised already finds it.
std::map<std::string, TargetFn>& Targets() {
  static std::map<std::string, TargetFn> targets;
  return targets;
}

const fs::path kSource = ROPEBOWL_SOURCE_DIR;

// The files a line "target dir/*.ext ..." of seeds.txt names for `target`.
std::vector<fs::path> ShippedSeeds(const std::string& target) {
  std::vector<fs::path> files;
  std::ifstream list(kSource / "tests/fuzz/seeds.txt");
  for (std::string line; std::getline(list, line);) {
    std::istringstream words(line);
    std::string name;
    // Blank lines and other targets' lines are skipped; a target may have several lines, and their
    // files add up.
    if (!(words >> name) || name != target) continue;
    for (std::string pattern; words >> pattern;) {
      const fs::path p = kSource / pattern;
      const std::string ext = p.extension().string();
      for (const auto& e : fs::directory_iterator(p.parent_path())) {
        if (e.is_regular_file() && e.path().extension() == ext) files.push_back(e.path());
      }
    }
  }
  return files;
}

std::vector<fs::path> FilesIn(const fs::path& dir) {
  std::vector<fs::path> files;
  // A target without a folder of its own gives no files, where iterating a missing folder would
  // throw.
  if (!fs::is_directory(dir)) return files;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (e.is_regular_file()) files.push_back(e.path());
  }
  return files;
}

std::string Bytes(const fs::path& file) {
  // Binary mode keeps line endings and other bytes as they are on disk.
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class FuzzReplay : public ::testing::TestWithParam<const char*> {};

TEST_P(FuzzReplay, SeedsAndFoundInputsKeepEveryPromise) {
  const std::string target = GetParam();
  // Checked first because `operator[]` below would insert an empty entry for an unknown name and
  // then call it.
  ASSERT_EQ(Targets().count(target), 1u) << "no fuzz target " << target;
  std::vector<fs::path> inputs = ShippedSeeds(target);
  for (const char* kind : {"seeds", "regressions"}) {
    for (const fs::path& f : FilesIn(kSource / "tests/fuzz" / kind / target)) inputs.push_back(f);
  }
  ASSERT_FALSE(inputs.empty()) << target << " has no seed";
  for (const fs::path& file : inputs) {
    const std::string bytes = Bytes(file);
    try {
      Targets()[target](reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    } catch (const Finding& f) {
      ADD_FAILURE() << file.string() << ": " << f.what();
    }
  }
}

// Registering a target does not run it here: its name must also be in this list.
INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay,
                         ::testing::Values("json_reader", "scene_file", "input_script", "settings", "ad_profile",
                                           "remote_config", "notifications", "stored_text"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace

void Broken(const std::string& what) { throw Finding(what); }

// The result lets a call initialise a variable; a second registration under the same name replaces
// the first.
bool Register(const char* name, TargetFn fn) {
  Targets()[name] = fn;
  return true;
}

}  // namespace fuzz
