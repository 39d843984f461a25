// A headless run of the shipped game whose script leaves the game: the reminders land in the data
// folder's notifications.json.

#include <gtest/gtest.h>

#include <unistd.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

namespace app {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened yields an empty string, not an error. The JSON parse below throws
// on empty text, so a run that wrote no notifications.json still fails the test.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(NotificationsRun, LosingFocusSchedulesTheEightRemindersOnceInShuffledOrder) {
  // The process id keeps test processes running side by side out of each other's folders; the
  // removal clears what an earlier process with the same id may have left.
  const fs::path dir = fs::temp_directory_path() / ("ropebowl-notifications-run-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  // Focus lost before the first frame, regained, lost again: only the first loss schedules.
  std::ofstream(dir / "script.json") << R"({"events": [
    {"frame": 0, "focus": false}, {"frame": 3, "focus": true}, {"frame": 5, "focus": false}, {"frame": 8, "quit": true}]})";
  // The fixed clock makes the fire times below predictable. Paths stand in single quotes so the
  // shell takes each as one word, and stderr goes to a file that the assertion prints on failure.
  const std::string cmd = std::string("'") + ROPEBOWL_BINARY + "' run --headless --clock 2026-12-23T10:25:00 --script '" +
                          (dir / "script.json").string() + "' --data-dir '" + (dir / "data").string() + "' >'" +
                          (dir / "out").string() + "' 2>'" + (dir / "err").string() + "'";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(dir / "err");

  const auto list = nlohmann::json::parse(ReadFile(dir / "data" / "notifications.json"));
  ASSERT_EQ(list.size(), 8u);
  std::vector<int> delays;
  std::vector<std::string> fireAt;
  std::multiset<std::string> titles;
  for (const auto& n : list) {
    delays.push_back(n["delay_hours"].get<int>());
    fireAt.push_back(n["fire_at"].get<std::string>());
    titles.insert(n["title"].get<std::string>());
    EXPECT_EQ(n["small_icon"], "icon_0");
    EXPECT_EQ(n["large_icon"], "icon_1");
    EXPECT_EQ(n["data"], "");
  }
  // The first delay is 9 hours and each next one 24 more, up to 9 + 7 * 24 = 177. From 10:25 on
  // the 23rd, 9 hours give 19:25 that day, and 177 hours (7 days and 9 hours) give 19:25 on the
  // 30th.
  EXPECT_EQ(delays, (std::vector<int>{9, 33, 57, 81, 105, 129, 153, 177}));
  EXPECT_EQ(fireAt.front(), "2026-12-23T19:25:00");
  EXPECT_EQ(fireAt.back(), "2026-12-30T19:25:00");
  // A multiset ignores the shuffled order but still counts repeats, so a title used twice in place
  // of another fails.
  const std::multiset<std::string> expected = {
      "Clown invasion at the park.🤡🤡", "Rampaging chickens at the park.🐔🐔", "Penguins invading ice cream shop.🍦🍦🍦",
      "Emergency!🆘🆘",                   "Squirrel heist!🐿️🐿️",                 "Bank robbery in motion!💰💰💰",
      "VIP under threat!👑👑",            "High-speed chase!🚨🚨"};
  EXPECT_EQ(titles, expected);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace app
