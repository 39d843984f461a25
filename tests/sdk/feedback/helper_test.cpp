/*
 * Checks the helpers for vibration, number ranges, screen shapes, the selected UI object, text,
 * JSON and shuffling. Vibrations pass through the saved IsVibrationOpen setting and are read back
 * from the platform's haptic record. The series variant also uses a static ready flag, which a
 * call closes and a timer routine on the given component opens again. That flag outlives a test,
 * so the fixture restores it.
 */
#include "sdk/data/helper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <stdexcept>

#include "engine/core/component.h"
#include "engine/core/runtime.h"
#include "engine/ui/event_system.h"
#include "platform/haptics/haptics.h"
#include "sdk/data/data_model.h"
#include "sdk/data/data_test_support.h"

namespace sdk {
namespace {

using platform::HapticPattern;

class Host : public engine::Component {};

class HelperTest : public data_test::DataTest {
 protected:
  // The data folder is set up first, because Vibrate reads its switch from the catalogue. The flag
  // and timer are static, and a test that ends with the flag closed would otherwise silence the
  // series calls of the next one.
  void SetUp() override {
    DataTest::SetUp();
    platform::ResetHaptics();
    Helper::isNextVibrateReady = true;
    Helper::vibrateTimer = {};
    host = &node.AddComponent<Host>();
    scene.Build();
    rt.StepFrame(dt);
  }
  void TearDown() override {
    platform::ResetHaptics();
    Helper::isNextVibrateReady = true;
    DataTest::TearDown();
  }

  float dt = 1.0f / 60;
  // Must stay above scene and node, whose initialisers use it.
  engine::Runtime rt;
  engine::Scene& scene = rt.GetScene();
  engine::Node& node = scene.CreateNode("host");
  Host* host = nullptr;
};

// Light and Click share one pattern. The record is compared as a list, so order and number of
// requests count too.
TEST_F(HelperTest, EachVibrationTypeRequestsItsPattern) {
  const std::pair<VibrationType, HapticPattern> cases[] = {
      {VibrationType::Light, HapticPattern::LightImpact},   {VibrationType::Click, HapticPattern::LightImpact},
      {VibrationType::Medium, HapticPattern::MediumImpact}, {VibrationType::Success, HapticPattern::Success},
      {VibrationType::Fail, HapticPattern::Failure},        {VibrationType::Hard, HapticPattern::HeavyImpact},
  };
  std::vector<HapticPattern> expected;
  for (const auto& [type, pattern] : cases) {
    Helper::Vibrate(type);
    expected.push_back(pattern);
  }
  Helper::Vibrate(VibrationType::MenuButton);  // nothing
  EXPECT_EQ(platform::RecordedHaptics(), expected);
  EXPECT_TRUE(Helper::isNextVibrateReady);  // a plain vibration leaves the rate limit alone
}

// The switch is saved and reloaded first, so the silence comes from the stored value. A refused
// series call must leave the flag open, since no timer would be started to open it again.
TEST_F(HelperTest, SwitchedOffVibrationStaysSilentAcrossARestartAndKeepsTheSeriesFlag) {
  DataModel::IsVibrationOpen().Value(false);
  Store().Save();
  Restart();
  EXPECT_EQ(Row("IsVibrationOpen"), "int|integer|0");
  Helper::Vibrate(VibrationType::Hard);
  Helper::VibrateSeries(*host, VibrationType::Hard, 0.1f);
  EXPECT_TRUE(platform::RecordedHaptics().empty());
  EXPECT_TRUE(Helper::isNextVibrateReady);
  DataModel::IsVibrationOpen().Value(true);
  Helper::Vibrate(VibrationType::Hard);
  EXPECT_EQ(platform::RecordedHaptics().size(), 1u);
}

// One second of calls, one per frame of 1/60 s. A tick of 0.1 s lasts six frames at best, which
// lets through frames 0, 6, ... 54: ten calls. If rounding makes the wait seven or eight frames,
// nine or eight pass, hence the lower bound.
TEST_F(HelperTest, SeriesVibrationsPassAboutTenTimesASecondAtATickOfATenth) {
  for (int frame = 0; frame < 60; ++frame) {
    Helper::VibrateSeries(*host, VibrationType::Light, 0.1f);
    rt.StepFrame(dt);
  }
  const size_t n = platform::RecordedHaptics().size();
  EXPECT_GE(n, 8u);
  EXPECT_LE(n, 10u);
}

TEST_F(HelperTest, ASeriesWhoseTimerDiesStaysClosed) {
  Helper::VibrateSeries(*host, VibrationType::Light, 0.1f);
  // Ends the routine that would have opened the flag. Although 0.2 s pass, the second call is
  // dropped, so a component that stops its routines during a series blocks later ones.
  host->StopAllRoutines();
  rt.StepFrame(0.2f);
  Helper::VibrateSeries(*host, VibrationType::Light, 0.1f);
  EXPECT_EQ(platform::RecordedHaptics().size(), 1u);
  EXPECT_FALSE(Helper::isNextVibrateReady);
}

TEST_F(HelperTest, RemapAndPanelWidth) {
  EXPECT_FLOAT_EQ(Helper::Remap(5, 0, 10, 100, 200), 150);
  // Values outside the source range are extended, not clamped: 15 lies at 1.5 of the range, giving
  // 100 + 1.5 * 100 = 250. The target range may also run downwards, as in the next line.
  EXPECT_FLOAT_EQ(Helper::Remap(15, 0, 10, 100, 200), 250);
  EXPECT_FLOAT_EQ(Helper::Remap(-5, 0, 10, 200, 100), 250);
  rt.SetScreenSize({1080, 1920});
  // The default 1080 x 1920 panel keeps its height on a 1080 x 2340 screen: narrower.
  EXPECT_FLOAT_EQ(Helper::GetWidthForPanel(1080, 1920), 1080.0f);
  rt.SetScreenSize({1080, 2340});
  // The width is the panel height times the screen's width over height: 1920 * 1080 / 2340 is
  // about 886.
  EXPECT_NEAR(Helper::GetWidthForPanel(1080, 1920), 1920.0f * 1080 / 2340, 1e-3f);
}

TEST_F(HelperTest, ScreenShapes) {
  struct Case {
    engine::Vec2 size;
    bool ipad, iphone8, iphoneX;
  };
  // The shape is decided by height over width. The lower limits 1.36 and 2 belong to their class,
  // and 1.35 falls in the gap between the first two, where all three answers are false.
  const Case cases[] = {
      {{1080, 2340}, false, false, true},  // 2.17
      {{1536, 2048}, true, false, false},  // 1.33
      {{1080, 1920}, false, true, false},  // 1.78
      {{1000, 1350}, false, false, false}, // 1.35: none of them
      {{1000, 2000}, false, false, true},  // exactly 2
      {{1000, 1360}, false, true, false},  // exactly 1.36
  };
  for (const Case& c : cases) {
    rt.SetScreenSize(c.size);
    EXPECT_EQ(Helper::isIpad(), c.ipad) << c.size.x << "x" << c.size.y;
    EXPECT_EQ(Helper::isIphone8_iphone5(), c.iphone8) << c.size.x << "x" << c.size.y;
    EXPECT_EQ(Helper::isIphoneX(), c.iphoneX) << c.size.x << "x" << c.size.y;
  }
}

TEST_F(HelperTest, EventCheckAsksTheSelectedObjectsLayer) {
  // Without an event system in the scene, the check is an error and not a plain false.
  EXPECT_THROW(Helper::EventCheck(), std::logic_error);
  auto& events = engine::EventSystem::Of(scene);
  // Asking for the event system gives the scene one. With nothing selected the check passes; with
  // a selection, layer 5 fails it and layer 0 passes, read anew on each call.
  EXPECT_TRUE(Helper::EventCheck());
  engine::Node& button = scene.CreateNode("button");
  button.SetLayer(5);
  events.SetSelected(&button);
  EXPECT_FALSE(Helper::EventCheck());
  button.SetLayer(0);
  EXPECT_TRUE(Helper::EventCheck());
}

TEST(HelperText, CasingJoiningAndJson) {
  // Letters after the first of a word are lowered too, not just the first one raised.
  EXPECT_EQ(Helper::ToPascalCase("hELLO wORLD"), "Hello World");
  EXPECT_EQ(Helper::ToPascalCase("ıSTANBUL"), "Istanbul");  // en-US rules, not Turkish ones
  EXPECT_EQ(Helper::ToUpperCase("straße"), "STRASSE");
  EXPECT_EQ(Helper::Join(std::vector<int>{1, 2, 3}, "-"), "1-2-3");
  EXPECT_EQ(Helper::Join(std::vector<int>{}, "-"), "");
  EXPECT_EQ(Helper::Join(std::vector<float>{1.5f, 2}, ", "), "1.5, 2");
  EXPECT_EQ(Helper::Join(std::vector<bool>{true, false}, "/"), "True/False");
  // A list does not become a JSON array: its elements are written one by one and joined with a
  // bar, so an empty list gives an empty text. A map is a single ordinary object.
  EXPECT_EQ(Helper::ToJson(std::vector<std::map<std::string, int>>{{{"a", 1}}, {{"b", 2}}}), R"({"a":1}|{"b":2})");
  EXPECT_EQ(Helper::ToJson(std::vector<int>{}), "");
  EXPECT_EQ(Helper::ToJson(std::map<std::string, int>{{"x", 3}}), R"({"x":3})");
  // The extra parentheses keep the commas between template arguments from splitting the macro's
  // arguments.
  EXPECT_EQ((Helper::FromJson<std::map<std::string, int>>(R"({"x":3})")), (std::map<std::string, int>{{"x", 3}}));
  EXPECT_THROW(Helper::FromJson<int>("{"), std::runtime_error);
  EXPECT_DOUBLE_EQ(Helper::ConvertTimeToSecond(engine::TimeSpan::FromSeconds(90.25)), 90.25);
  EXPECT_EQ(Helper::WhereIs("a.txt", "txt"), "");
}

TEST(HelperShuffle, ShufflesArePermutationsAndReachEveryOrder) {
  // Empty and single-element lists have nothing to swap and must come back unchanged.
  std::vector<int> empty;
  Helper::ShuffleArray(empty);
  EXPECT_TRUE(empty.empty());
  std::vector<int> one{5};
  Helper::ShuffleList(one);
  EXPECT_EQ(one, std::vector<int>{5});
  // Every order of three turns up, and about equally often.
  std::map<std::array<int, 3>, int> seen;
  for (int i = 0; i < 6000; ++i) {
    // Starts from the same order on each pass, so the counts measure one shuffle and not a chain
    // of them.
    std::array<int, 3> a{0, 1, 2};
    Helper::ShuffleArray(a);
    ++seen[a];
  }
  EXPECT_EQ(seen.size(), 6u);
  for (const auto& [order, count] : seen) {
    // Six orders in 6000 tries give 1000 each on average, with a standard deviation near 29.
    // Limits 200 away almost never fail by chance, yet still catch a clearly uneven shuffle.
    EXPECT_GT(count, 800);
    EXPECT_LT(count, 1200);
  }
}

}  // namespace
}  // namespace sdk
