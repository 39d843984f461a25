/*
 * Exercises the notification schedule through both the service and the file functions beneath it.
 * Posts go through the service, which rewrites one JSON file; tests then read that file directly
 * or reset the service so that it loads the file as a new run would. The clock is fixed at 10:25
 * on 23 December 2026, so fire times can be worked out exactly. The later tests cover the size
 * limit, dates the file cannot express, and files that cannot be read.
 */
#include "platform/notifications/local_notifications.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/store/store_test_support.h"
#include "platform/stand_ins_test_support.h"

namespace platform {
namespace {

// The service keeps state between calls, so it is reset on both sides of each test, while the data
// folder is the test's own. Resetting inside a test stands for a new run: the file stays, the
// service starts over.
class Notifications : public ::testing::Test {
 public:
  void SetUp() override {
    previous_ = engine::Paths::DataDir();
    engine::Paths::SetDataDir(dir.path());
    engine::Clock::Fix(engine::DateTime::FromParts(2026, 12, 23, 10, 25, 0));
    // Last, so that the next use of the service reads the schedule from this test's folder.
    ResetLocalNotifications();
  }
  void TearDown() override {
    ResetLocalNotifications();
    engine::Clock::UseRealTime();
    engine::Paths::SetDataDir(previous_);
  }
  std::filesystem::path File() const { return dir / kNotificationsFileName; }
  // The stream is a temporary, closed at the end of the statement, so the text is on file before
  // the next call reads it.
  void Write(const std::string& text) { std::ofstream(File(), std::ios::binary) << text; }
  // Binary mode keeps the bytes as stored, so sizes can be compared with the byte limit.
  std::string Read() const {
    std::ifstream in(File(), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  store_test::TempDir dir;

 private:
  std::filesystem::path previous_;
};

TEST_F(Notifications, APostIsWrittenWithEveryFieldAndItsLocalFireTime) {
  // Nine hours after the fixed 10:25 is 19:25 the same day, written below as local time without a
  // zone.
  platform_test::ThisRun().notifications->Post("Emergency!🆘🆘", "Donut shop under attack.🍩🍩 Save the sprinkles!",
                                  engine::TimeSpan::FromHours(9), "icon_0", "icon_1", "");
  const auto root = nlohmann::json::parse(Read());
  ASSERT_TRUE(root.is_array());
  ASSERT_EQ(root.size(), 1u);
  const nlohmann::json expected = {{"title", "Emergency!🆘🆘"},
                                   {"text", "Donut shop under attack.🍩🍩 Save the sprinkles!"},
                                   {"delay_hours", 9},
                                   {"fire_at", "2026-12-23T19:25:00"},
                                   {"small_icon", "icon_0"},
                                   {"large_icon", "icon_1"},
                                   {"data", ""}};
  EXPECT_EQ(root[0], expected);
  // The comparison above treats 9 and 9.0 as equal, so the integer form needs its own check.
  EXPECT_TRUE(root[0]["delay_hours"].is_number_integer());
  // No temporary file may remain beside the schedule after a rewrite.
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
  }
  // The file reads back as it was posted.
  EXPECT_EQ(ReadNotificationsFile(File()), platform_test::ThisRun().notifications->Scheduled());
}

TEST_F(Notifications, EarlierRunsStayUntilTheirTimeHasPassed) {
  platform_test::ThisRun().notifications->Post("soon", "a", engine::TimeSpan::FromHours(1), "icon_0", "icon_1", "");
  platform_test::ThisRun().notifications->Post("later", "b", engine::TimeSpan::FromHours(30), "icon_0", "icon_1", "");
  // A new run two hours on: the first has been delivered.
  ResetLocalNotifications();
  // The clock now reads 12:25. "soon" was due at 11:25 and is past; "later" is due 30 hours after
  // the first 10:25, at 16:25 on the 24th.
  engine::Clock::Advance(2 * 3600);
  ASSERT_EQ(platform_test::ThisRun().notifications->Scheduled().size(), 1u);
  EXPECT_EQ(ReadNotificationsFile(File()).size(), 2u);  // still there until the next rewrite
  // This post rewrites the file, and only then does the passed entry leave it. The remaining entry
  // keeps its place ahead of the new one.
  platform_test::ThisRun().notifications->Post("new", "c", engine::TimeSpan::FromHours(5), "icon_0", "icon_1", "x");
  const auto list = ReadNotificationsFile(File());
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].title, "later");
  EXPECT_EQ(list[0].fireAt, engine::DateTime::FromParts(2026, 12, 24, 16, 25, 0));
  EXPECT_EQ(list[1].title, "new");
  EXPECT_EQ(list[1].data, "x");
}

// `count` notifications of the game's size, firing a day from the fixed clock and later.
std::vector<LocalNotification> Many(size_t count, const std::string& tag = "") {
  std::vector<LocalNotification> list(count);
  for (size_t i = 0; i < count; ++i) {
    LocalNotification& n = list[i];
    n.title = "Squirrel heist!🐿️🐿️ " + tag + std::to_string(i);
    n.text = "Go nuts and catch those critters!🆘🚔🆘";
    // The delay matches fireAt below: entry 0 fires 24 hours after the fixed clock, entry 999
    // after 1,023 hours, and entry 1,000 starts again at 24. None is past, so none is dropped for
    // its age.
    n.delayHours = 24 + static_cast<double>(i % 1000);
    n.fireAt = engine::DateTime::FromParts(2026, 12, 24, 10, 25, 0) + engine::TimeSpan::FromHours(static_cast<double>(i % 1000));
    n.smallIcon = "icon_0";
    n.largeIcon = "icon_1";
  }
  return list;
}

TEST_F(Notifications, WhatTheWriterWritesTheNextStartReadsBackUpToTheLimit) {
  // A compact file of nearly 4 MiB, as another tool may write it: the reader takes it, and the
  // rewrite at the next post (which once came out indented, past the limit) reads back whole.
  std::vector<LocalNotification> list = Many(18900);
  nlohmann::json compact = nlohmann::json::array();
  for (const LocalNotification& n : list) {
    compact.push_back({{"title", n.title}, {"text", n.text}, {"delay_hours", n.delayHours},
                       {"fire_at", FormatFireTime(n.fireAt)}, {"small_icon", n.smallIcon},
                       {"large_icon", n.largeIcon}, {"data", n.data}});
  }
  Write(compact.dump());
  // These two bounds keep the test meaningful: the file must be close to the limit yet still
  // accepted.
  ASSERT_GT(Read().size(), size_t{3900} * 1000);
  ASSERT_LT(Read().size(), kMaxNotificationsFileBytes);
  engine::LogCapture log;
  platform_test::ThisRun().notifications->Post("new", "m", engine::TimeSpan::FromHours(5), "icon_0", "icon_1", "");
  EXPECT_LE(Read().size(), kMaxNotificationsFileBytes);
  ResetLocalNotifications();
  const std::vector<LocalNotification> again = platform_test::ThisRun().notifications->Scheduled();
  EXPECT_FALSE(log.Contains("notifications", engine::LogLevel::Error));
  // Nothing was dropped to fit the new post: all 18,900 entries and the new one are back.
  ASSERT_EQ(again.size(), list.size() + 1);
  EXPECT_EQ(again.back().title, "new");
  EXPECT_EQ(again.front(), list.front());

  // Posts past the limit make room by dropping the oldest, with a warning: the file stays readable.
  for (int i = 0; i < 5; ++i) {
    // Five texts of 80,000 characters add 400,000 bytes, more than the room left, so older entries
    // have to go.
    platform_test::ThisRun().notifications->Post("more " + std::to_string(i), std::string(80000, 'x'),
                                    engine::TimeSpan::FromHours(5), "icon_0", "icon_1", "");
  }
  EXPECT_TRUE(log.Contains("oldest of", engine::LogLevel::Warning));
  EXPECT_FALSE(log.Contains("notifications", engine::LogLevel::Error));
  EXPECT_LE(Read().size(), kMaxNotificationsFileBytes);
  // No more is dropped than needed. The old entries take a little over 200 bytes each, so removing
  // them one by one ends well within 1,000 bytes of the limit.
  EXPECT_GT(Read().size(), kMaxNotificationsFileBytes - 1000);
  const std::vector<LocalNotification> kept = ReadNotificationsFile(File());
  EXPECT_EQ(kept, platform_test::ThisRun().notifications->Scheduled());
  EXPECT_EQ(kept.back().title, "more 4");

  // The writer refuses outright what it cannot keep to the limit, and leaves the file as it was.
  const std::string before = Read();
  // 30,000 entries of that size come to roughly 6 million bytes. Unlike a post, the file function
  // drops nothing to make them fit; it throws.
  EXPECT_THROW(WriteNotificationsFile(File(), Many(30000)), std::runtime_error);
  EXPECT_EQ(Read(), before);
}

TEST_F(Notifications, AFireTimeWithoutAFormInTheFileIsNotScheduled) {
  engine::LogCapture log;
  // About 9,018 years ahead, so the date falls after the year 9999 and has no four-digit form.
  platform_test::ThisRun().notifications->Post("far", "m", engine::TimeSpan::FromHours(24.0 * 366 * 9000), "icon_0", "icon_1", "");
  // The extreme value also checks that a huge delay is refused rather than wrapping round to an
  // earlier date.
  platform_test::ThisRun().notifications->Post("farther", "m", engine::TimeSpan{INT64_MAX}, "icon_0", "icon_1", "");
  EXPECT_TRUE(log.Contains("past the year 9999", engine::LogLevel::Error));
  EXPECT_TRUE(platform_test::ThisRun().notifications->Scheduled().empty());
  // About 6,995 years ahead lands near the year 9022, still writable. The reset then makes the
  // service read it back from the file.
  platform_test::ThisRun().notifications->Post("near", "m", engine::TimeSpan::FromHours(24.0 * 365 * 7000), "icon_0", "icon_1", "");
  ResetLocalNotifications();
  ASSERT_EQ(platform_test::ThisRun().notifications->Scheduled().size(), 1u);
  EXPECT_EQ(platform_test::ThisRun().notifications->Scheduled()[0].title, "near");
}

TEST_F(Notifications, BadFilesAreRefusedWithWhereTheyAreBad) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The cases run from broken syntax through nesting and number range to the shape of single
  // entries. 1e309 is beyond the largest double, about 1.8e308, and is reported by its path in the
  // document. Entries are counted from 0, so a fault in the second one is reported as notification
  // 1.
  const Case cases[] = {
      {"[{\"title\": ", "expected valid JSON"},
      {"[[[[[[]]]]]]", "at most 4 levels of nested arrays and objects"},
      {R"([{"title":"a","text":"b","delay_hours":1e309,"fire_at":"2026-12-23T10:00:00","small_icon":"i","large_icon":"j","data":""}])",
       "/0/delay_hours"},
      {"{\"title\": \"x\"}", "must hold a JSON array"},
      {"[17]", "notification 0 must be an object"},
      {R"([{"title":"a","text":"b","delay_hours":1,"fire_at":"2026-12-23T10:00:00","small_icon":"i","large_icon":"j","data":""},
          {"title":"a","text":"b","delay_hours":"1","fire_at":"2026-12-23T10:00:00","small_icon":"i","large_icon":"j","data":""}])",
       "notification 1: \"delay_hours\" must be a number"},
      {R"([{"title":"a","text":"b","delay_hours":1,"fire_at":"tomorrow","small_icon":"i","large_icon":"j","data":""}])",
       "notification 0: \"fire_at\" must be a local date and time"},
      {R"([{"title":"a","text":"b","delay_hours":1,"fire_at":"2026-12-23T10:00:00","small_icon":"i","large_icon":"j"}])",
       "notification 0: \"data\" must be a text"},
  };
  for (const Case& c : cases) {
    Write(c.text);
    try {
      ReadNotificationsFile(File());
      // Does not return from the test as FAIL would, so the remaining cases still run.
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const std::runtime_error& e) {
      const std::string what = e.what();
      // The message has to name the file as well as the fault.
      EXPECT_NE(what.find(File().string()), std::string::npos) << what;
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
    }
  }
}

TEST_F(Notifications, AnUnreadableFileIsKeptAsideAndLoggedNotOverwritten) {
  Write("[{broken");
  engine::LogCapture log;
  // The first use of the service meets the broken file, moves it aside under a numbered name and
  // starts an empty schedule, so the new file holds this post alone.
  platform_test::ThisRun().notifications->Post("t", "m", engine::TimeSpan::FromHours(2), "icon_0", "icon_1", "");
  EXPECT_TRUE(log.Contains("expected valid JSON", engine::LogLevel::Error));
  std::ifstream aside(dir / "notifications.json.unreadable-1", std::ios::binary);
  std::stringstream kept;
  kept << aside.rdbuf();
  EXPECT_EQ(kept.str(), "[{broken");
  ASSERT_EQ(ReadNotificationsFile(File()).size(), 1u);
}

}  // namespace
}  // namespace platform
