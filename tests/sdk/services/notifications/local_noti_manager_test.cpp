/*
 * Checks how the notification component reacts to focus changes: the first loss of focus schedules
 * eight messages in shuffled order, and later changes schedule nothing more. The fixture fixes the
 * clock at 10:25 and builds a scene with one component. Tests then either change the runtime's
 * focus or call `OnFocusChanged` on a component directly. Results are read back from the
 * notifications file in the data folder, so that file and the platform's own state must be cleared
 * wherever a test counts from zero.
 */
#include "sdk/services/notifications/local_noti_manager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine/core/clock.h"
#include "engine/core/runtime.h"
#include "platform/notifications/local_notifications.h"
#include "sdk/data/data_model.h"
#include "sdk/data/data_test_support.h"

namespace sdk {
namespace {

class LocalNotiManagerTest : public data_test::DataTest {
 protected:
  void SetUp() override {
    DataTest::SetUp();
    platform::ResetLocalNotifications();
    At(10, 25);
    manager = &scene.CreateNode("noti").AddComponent<LocalNotiManager>();
    scene.Build();
    rt.StepFrame(1.0f / 60);
  }
  void TearDown() override {
    platform::ResetLocalNotifications();
    // The fixed clock is not a member of the fixture, so it has to be released here or it would
    // stay in force after the test.
    engine::Clock::UseRealTime();
    DataTest::TearDown();
  }
  static void At(int hour, int minute) { engine::Clock::Fix(engine::DateTime::FromParts(2026, 12, 23, hour, minute, 0)); }
  static std::vector<platform::LocalNotification> Posted() {
    return platform::ReadNotificationsFile(engine::Paths::DataDir() / platform::kNotificationsFileName);
  }
  static std::vector<int> Delays(const std::vector<platform::LocalNotification>& list) {
    std::vector<int> out;
    out.reserve(list.size());
    for (const auto& n : list) out.push_back(static_cast<int>(n.delayHours));
    return out;
  }

  engine::Runtime rt;
  engine::Scene& scene = rt.GetScene();
  LocalNotiManager* manager = nullptr;
};

TEST_F(LocalNotiManagerTest, TheFirstLossOfFocusSchedulesTheEightTextsOnceEachAtTheTargetHour) {
  rt.SetFocus(false);
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 8u);
  // From hour 10 to the target hour 19 is 9 hours, and each further message comes 24 hours later,
  // up to 9 + 7 * 24 = 177.
  EXPECT_EQ(Delays(posted), (std::vector<int>{9, 33, 57, 81, 105, 129, 153, 177}));
  std::set<std::pair<std::string, std::string>> texts, expected;
  for (const auto& n : posted) {
    texts.insert({n.title, n.text});
    EXPECT_EQ(n.smallIcon, "icon_0");
    EXPECT_EQ(n.largeIcon, "icon_1");
    EXPECT_EQ(n.data, "");
    EXPECT_EQ(n.fireAt.Hour(), 19);
    // Delays are whole hours, so the minute of the moment when focus was lost carries over.
    EXPECT_EQ(n.fireAt.Minute(), 25);
  }
  for (const auto& m : LocalNotiManager::Messages()) expected.insert({m.title, m.message});
  // Eight posts that form the same set as the table mean that no text was repeated or left out.
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(posted.front().fireAt, engine::DateTime::FromParts(2026, 12, 23, 19, 25, 0));
  EXPECT_TRUE(manager->notiSended);
  // The posting order is the shuffled order of `_messages`.
  for (size_t i = 0; i < posted.size(); ++i) EXPECT_EQ(posted[i].title, manager->_messages[i].title);
}

TEST_F(LocalNotiManagerTest, RegainingFocusAndLosingItAgainAddNothing) {
  rt.SetFocus(false);
  const auto first = Posted();
  rt.SetFocus(true);
  rt.SetFocus(false);
  EXPECT_EQ(Posted(), first);
  // Regaining focus first never schedules.
  platform::ResetLocalNotifications();
  auto& other = scene.CreateNode("other").AddComponent<LocalNotiManager>();
  other.OnFocusChanged(true);
  EXPECT_FALSE(other.notiSended);
  EXPECT_EQ(other._messages.size(), 8u);  // built and shuffled at every change
}

TEST_F(LocalNotiManagerTest, DelaysForOtherHoursAndSettings) {
  struct Case {
    int hour, minute, target, every;
    std::vector<int> delays;  // empty: the positive ones of `DelayHours`
    bool none = false;        // none at all is posted
  };
  // In the first row the target hour is the current one, so a delay of 0 moves on to 24 and the
  // last is 8 * 24 = 192. In the second the target passed an hour ago, which gives -1 + 24 = 23.
  const Case cases[] = {
      {19, 40, 19, 24, {24, 48, 72, 96, 120, 144, 168, 192}},  // at the target hour: one interval later
      {20, 40, 19, 24, {23, 47, 71, 95, 119, 143, 167, 191}},
      {8, 0, 9, 12, {1, 13, 25, 37, 49, 61, 73, 85}},
      {23, 0, 9, 2, {}},  // a tiny interval after the target hour: only positive delays are posted
      // Hand-edited settings: delays are counted without wrapping, and none a century away is posted.
      {10, 0, 19, 2147483647, {9}},
      {10, 0, 2147483647, 24, {}, true},
      {10, 0, -2147483647 - 1, 24, {}, true},
      {10, 0, 19, -2147483647 - 1, {9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("at " + std::to_string(c.hour) + ", target " + std::to_string(c.target) + ", every " +
                 std::to_string(c.every));
    platform::ResetLocalNotifications();
    // The check for a case that posts nothing looks for the file itself, so one left by the
    // previous case would fail it.
    std::filesystem::remove(engine::Paths::DataDir() / platform::kNotificationsFileName);
    At(c.hour, c.minute);
    DataModel::NotiTargetHour().Value(c.target);
    DataModel::NotiCheckEveryHour().Value(c.every);
    // A component schedules only once, so each case needs a new one. Calling it directly keeps the
    // fixture's own component from posting too.
    auto& m = scene.CreateNode("m").AddComponent<LocalNotiManager>();
    m.OnFocusChanged(false);
    std::vector<int> expected = c.delays;
    if (expected.empty() && !c.none) {
      for (int i = 0; i < 8; ++i) {
        const int64_t d = LocalNotiManager::DelayHours(c.target, c.hour, c.every, i);
        if (d > 0) expected.push_back(static_cast<int>(d));
      }
      // Confirms that the case really contains delays that are dropped. With eight positive ones
      // it would test nothing special.
      ASSERT_LT(expected.size(), 8u);
    }
    if (expected.empty()) {
      EXPECT_FALSE(std::filesystem::exists(engine::Paths::DataDir() / platform::kNotificationsFileName));
    } else {
      EXPECT_EQ(Delays(Posted()), expected);
    }
    // The flag is set even when no delay was usable, so it records that scheduling was done, not
    // that something was posted.
    EXPECT_TRUE(m.notiSended);
  }
}

TEST_F(LocalNotiManagerTest, TheOrderIsShuffledEachTime) {
  const auto table = LocalNotiManager::Messages();
  int differs = 0;
  for (int i = 0; i < 5; ++i) {
    // Regaining focus rebuilds and shuffles the list without posting anything.
    manager->OnFocusChanged(true);
    bool same = true;
    for (size_t k = 0; k < table.size(); ++k) same = same && manager->_messages[k].title == table[k].title;
    differs += same ? 0 : 1;
  }
  // One match in five is tolerated. With a uniform shuffle, two or more would happen about once in
  // 160 million runs.
  EXPECT_GE(differs, 4);  // one of 40320 orders is the table's own
}

}  // namespace
}  // namespace sdk
