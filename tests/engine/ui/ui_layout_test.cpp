// UI layout on screens of other sizes than the reference, the event system's presses and clicks
// (what reaches a button and what stays on the play field), and the swinging pointer's zones.

#include <gtest/gtest.h>

#include <vector>

#include "../scene_data/scene_data_test_support.h"
#include "engine/core/input.h"
#include "engine/core/runtime.h"
#include "engine/scene_data/loader.h"
#include "engine/ui/event_system.h"
#include "engine/ui/swing.h"
#include "engine/ui/ui_rect.h"

namespace engine {
namespace {

using testing::ContentFixture;
using testing::Probe;

struct UiTest : ContentFixture {
  Runtime rt;
  Scene& scene = rt.GetScene();

  void Load() {
    rt.SetScreenSize(kReferenceScreen);
    LoadScene(scene, Write("scenes/ui.json", R"({"nodes": [
      {"name": "Game", "id": "game", "components": [{"type": "Probe"}]},
      {"name": "Canvas", "layer": 5, "components": [{"type": "UiRect", "fields": {"size": [0, 0]}}], "children": [
        {"name": "Claim", "components": [
          {"type": "UiRect", "fields": {"anchor": [0.5, 0], "pivot": [0.5, 0], "position": [0, 100], "size": [400, 200]}},
          {"type": "Button", "fields": {"onClick": [{"target": "#game", "operation": "Add", "args": [1]}]}}]},
        {"name": "Coins", "components": [
          {"type": "UiRect", "fields": {"anchor": [1, 1], "pivot": [1, 1], "size": [300, 100]}},
          {"type": "TextLabel", "fields": {"text": "0"}}]},
        {"name": "Panel", "active": false, "components": [
          {"type": "UiRect", "fields": {"size": [0, 0]}}, {"type": "Image", "fields": {"blocksPointer": true}}], "children": [
          {"name": "Retry", "components": [
            {"type": "UiRect", "fields": {"size": [200, 200]}},
            {"type": "Button", "fields": {"onClick": [{"target": "#game", "operation": "Add", "args": [100]}]}}]}]}]}
    ]})"));
    rt.StepFrame(1.0f / 60);
  }
  Probe& Game() { return *scene.Find("Game")->GetComponent<Probe>(); }
  ScreenRect RectOf(const char* path) { return scene.Find(path)->GetComponent<UiRect>()->ScreenRectNow(); }
  EventSystem& Events() { return EventSystem::Of(scene); }
  void Down(Vec2 at) {
    rt.GetInput().InjectPointerDown(at);
    rt.StepFrame(1.0f / 60);
  }
  void Up(Vec2 at) {
    rt.GetInput().InjectPointerUp(at);
    rt.StepFrame(1.0f / 60);
  }
};

void ExpectRect(const ScreenRect& r, Vec2 min, Vec2 max) {
  EXPECT_NEAR(r.min.x, min.x, 1e-3f);
  EXPECT_NEAR(r.min.y, min.y, 1e-3f);
  EXPECT_NEAR(r.max.x, max.x, 1e-3f);
  EXPECT_NEAR(r.max.y, max.y, 1e-3f);
}

TEST_F(UiTest, LayoutScalesToFitTheReferenceScreenAndAnchorsReachTheEdges) {
  Load();
  struct Case {
    Vec2 screen;
    Vec2 claimMin, claimMax, coinsMin, coinsMax;
  };
  const Case cases[] = {
      {{1080, 1920}, {340, 100}, {740, 300}, {780, 1820}, {1080, 1920}},
      {{540, 960}, {170, 50}, {370, 150}, {390, 910}, {540, 960}},     // half size
      {{1440, 1920}, {520, 100}, {920, 300}, {1140, 1820}, {1440, 1920}},  // wider: same scale, more room
      {{1080, 2400}, {340, 100}, {740, 300}, {780, 2300}, {1080, 2400}},   // taller
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen.x);
    SCOPED_TRACE(c.screen.y);
    rt.SetScreenSize(c.screen);
    ExpectRect(RectOf("Canvas/Claim"), c.claimMin, c.claimMax);
    ExpectRect(RectOf("Canvas/Coins"), c.coinsMin, c.coinsMax);
  }
}

TEST_F(UiTest, APressAndReleaseOnOneButtonClicksItAndNeverCountsAsAPlayFieldPress) {
  Load();
  const Vec2 claim = RectOf("Canvas/Claim").Center();
  const Vec2 field{540, 1200};
  Down(claim);
  EXPECT_TRUE(Events().IsPointerOverControl());
  EXPECT_EQ(Events().Selected(), scene.Find("Canvas/Claim"));
  EXPECT_EQ(Game().hits, 0);  // a click needs the release
  Up(claim);
  EXPECT_EQ(Game().hits, 1);

  // Dragged off the button before the release: no click, and the press stays the UI's.
  Down(claim);
  rt.GetInput().InjectPointerMove(field);
  rt.StepFrame(1.0f / 60);
  EXPECT_TRUE(Events().IsPointerOverControl());
  Up(field);
  EXPECT_EQ(Game().hits, 1);

  // A press on the play field is not the UI's, even when it is released on a button.
  Down(field);
  EXPECT_FALSE(Events().IsPointerOverControl());
  Up(claim);
  EXPECT_EQ(Game().hits, 1);
}

TEST_F(UiTest, AnOpenPanelThatBlocksThePointerCoversWhatLiesUnderIt) {
  Load();
  scene.Find("Canvas/Panel")->SetActive(true);
  const Vec2 claim = RectOf("Canvas/Claim").Center();
  Down(claim);  // the panel lies over the claim button
  EXPECT_TRUE(Events().IsPointerOverControl());
  Up(claim);
  EXPECT_EQ(Game().hits, 0);

  const Vec2 retry = RectOf("Canvas/Panel/Retry").Center();
  Down(retry);
  Up(retry);
  EXPECT_EQ(Game().hits, 100);
}

TEST_F(UiTest, TheSwingEntersItsZonesInTurnAtASteadySpeedAndCallsEachZonesOperations) {
  struct Case {
    const char* motion;
    float amplitude;
    const char* edges;
  };
  // The same zones in degrees (turning) and in reference pixels (sliding).
  for (const Case c : {Case{"Rotate", 60, "[-30, -12, 12, 30]"}, Case{"Slide", 480, "[-240, -96, 96, 240]"}}) {
    SCOPED_TRACE(c.motion);
    Runtime runtime;
    Scene& s = runtime.GetScene();
    LoadScene(s, Write("scenes/swing.json", std::string(R"({"nodes": [
      {"name": "Game", "id": "game", "components": [{"type": "Probe"}]},
      {"name": "Arrow", "components": [{"type": "UiRect", "fields": {"position": [10, 20]}},
        {"type": "Swing", "fields": {"motion": ")") + c.motion + R"(", "amplitude": )" +
                                          std::to_string(c.amplitude) + R"(, "period": 1.6, "zoneEdges": )" + c.edges + R"(,
        "onZoneEnter": [[{"target": "#game", "operation": "Add", "args": [1]}],
                        [{"target": "#game", "operation": "Add", "args": [10]}],
                        [{"target": "#game", "operation": "Add", "args": [100]}],
                        [{"target": "#game", "operation": "Add", "args": [1000]}],
                        [{"target": "#game", "operation": "Add", "args": [10000]}]]}}]}
    ]})"));
    Swing& swing = *s.Find("Arrow")->GetComponent<Swing>();
    Probe& game = *s.Find("Game")->GetComponent<Probe>();
    // Entering the starting zone counts as soon as it is shown.
    EXPECT_EQ(swing.Zone(), 2);
    EXPECT_EQ(game.hits, 100);
    std::vector<int> zones{swing.Zone()};
    std::vector<int> framesInZone(5, 0);
    float largest = 0;
    for (int i = 0; i < 96; ++i) {  // one full swing at 60 frames per second
      runtime.StepFrame(1.0f / 60);
      if (swing.Zone() != zones.back()) zones.push_back(swing.Zone());
      ++framesInZone[static_cast<size_t>(swing.Zone())];
      largest = std::max(largest, std::abs(swing.Value()));
      if (std::string(c.motion) == "Rotate") {
        const float z = s.Find("Arrow")->LocalEulerAngles().z;
        EXPECT_NEAR(z > 180 ? z - 360 : z, swing.Value(), 1e-2f);
      } else {
        EXPECT_EQ(s.Find("Arrow")->GetComponent<UiRect>()->position, (Vec2{10 + swing.Value(), 20}));
      }
    }
    EXPECT_EQ(zones, (std::vector<int>{2, 3, 4, 3, 2, 1, 0, 1, 2}));
    EXPECT_NEAR(largest, c.amplitude, c.amplitude * 0.01f);
    EXPECT_EQ(game.hits, 100 + 1000 + 10000 + 1000 + 100 + 10 + 1 + 10 + 100);
    // Steady speed: each zone is shown in proportion to the way through it (each outer zone a
    // quarter of the swing, each of the two next 0.15, the middle one 0.2), to a frame per crossing.
    const double expected[] = {24, 14.4, 19.2, 14.4, 24};
    for (size_t z = 0; z < 5; ++z) EXPECT_NEAR(framesInZone[z], expected[z], 2.0) << z;
  }
}

}  // namespace
}  // namespace engine
