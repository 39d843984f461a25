/*
 * Checks the two static readers that turn files in a data directory into display lines, each with
 * a limit on how many come back. Both tests ask once before the file exists, then write it and
 * read again.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/desktop/dev_overlay.h"

namespace desktop {
namespace {

namespace fs = std::filesystem;

struct DevOverlayFiles : ::testing::Test {
  // The process id keeps test processes running at the same time out of each other's files.
  fs::path dir = fs::temp_directory_path() / ("ropebowl-dev-overlay-" + std::to_string(::getpid()));
  DevOverlayFiles() {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~DevOverlayFiles() override { fs::remove_all(dir); }
  // The temporary stream closes at the end of the statement, so the text is written out before a
  // reader opens the file. An existing file is replaced.
  void Write(const char* name, const std::string& text) { std::ofstream(dir / name) << text; }
};

TEST_F(DevOverlayFiles, LastEventsAreTheNewestDeliveredOnesAndABrokenLineIsSkipped) {
  EXPECT_TRUE(DevOverlay::LastEvents(dir, 3).empty()) << "no file yet";
  Write("events.jsonl",
        "{\"service\": \"event-analytics\", \"name\": \"SessionStart\", \"at\": \"x\"}\n"
        "{\"service\": \"attribution\", \"name\": \"ad_revenue\"}\n"
        "{\"service\": \"game-an\n"  // a line cut short by a crash
        "{\"service\": \"event-analytics\", \"name\": \"LevelStart\"}\n"
        "\n"
        "{\"service\": \"social\", \"name\": \"activate_app\"}\n");
  const auto last = DevOverlay::LastEvents(dir, 3);
  // The three newest lines, the broken one among them dropped.
  EXPECT_EQ(last, (std::vector<std::string>{"event-analytics: LevelStart", "social: activate_app"}));
  // Of the six lines, the blank one and the cut one give no entry, which leaves four, fewer than
  // the limit.
  EXPECT_EQ(DevOverlay::LastEvents(dir, 10).size(), 4u);
}

TEST_F(DevOverlayFiles, NotificationsShowWhenAndTitleInTheirOrder) {
  EXPECT_TRUE(DevOverlay::Notifications(dir, 8).empty());
  Write("notifications.json", R"([
    {"title": "Your fish misses you", "text": "Come back", "delay_hours": 4, "fire_at": "2026-03-01T16:00:00"},
    {"title": "New levels", "text": "Play now", "delay_hours": 24, "fire_at": "2026-03-02T12:00:00"},
    {"title": "Third", "text": "", "delay_hours": 48, "fire_at": "2026-03-03T12:00:00"}
  ])");
  // The limit keeps the first two of three here, whereas the events keep the end of their file.
  EXPECT_EQ(DevOverlay::Notifications(dir, 2),
            (std::vector<std::string>{"2026-03-01T16:00:00  Your fish misses you", "2026-03-02T12:00:00  New levels"}));
  Write("notifications.json", "{ not json");
  EXPECT_TRUE(DevOverlay::Notifications(dir, 8).empty()) << "a broken file shows nothing rather than failing";
}

}  // namespace
}  // namespace desktop
