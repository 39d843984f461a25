// `ropebowl run --headless --autoplay` without `--levels` on the shipped game: every level won by its
// solution, then the first one again with the counter still rising.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/runner/command.h"
#include "app/tools/levels_tool.h"

namespace app {
namespace {

namespace fs = std::filesystem;

TEST(AutoplayRound, PlaysEveryShippedLevelAndGoesOnWithTheFirst) {
  const fs::path data = fs::temp_directory_path() / ("ropebowl-autoplay-round-" + std::to_string(::getpid()));
  fs::remove_all(data);
  const int32_t levels = CountLevels(data / "count");
  ASSERT_GE(levels, 24);
  std::ostringstream out, err;
  const int code = RunCommand({"run", "--headless", "--data-dir", data.string(), "--autoplay"}, out, err);
  fs::remove_all(data);
  ASSERT_EQ(code, 0) << err.str();
  const nlohmann::json s = nlohmann::json::parse(out.str());
  EXPECT_EQ(s["ended"], "autoplay");
  // Every level once, then the first again: the counter goes past the list, the index wraps.
  EXPECT_EQ(s["current_level"], levels + 1);
  EXPECT_EQ(s["level_index"], 1);
  for (int32_t i = 0; i < levels; ++i) {
    char line[64];
    std::snprintf(line, sizeof line, "level %d (child %d, level-%02d.json): won in ", i + 1, i, i);
    EXPECT_NE(err.str().find(line), std::string::npos) << line << "\n" << err.str();
  }
  const std::string again = "level " + std::to_string(levels + 1) + " (child 0, level-00.json): won in ";
  EXPECT_NE(err.str().find(again), std::string::npos) << err.str();
}

}  // namespace
}  // namespace app
