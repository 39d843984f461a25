// The shipped game drawn offscreen at the moments a player sees: a level's start, a drag that
// stretches a rope, the success panel and a rewarded ad on screen. Each frame is read back and
// checked where the scene says its parts are.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/desktop/desktop_host.h"
#include "app/desktop/frame_capture.h"
#include "app/runner/game_run.h"
#include "app/runner/player_ad_viewer.h"
#include "engine/camera/camera.h"
#include "engine/core/runtime.h"
#include "engine/physics/rope.h"
#include "engine/ui/button.h"
#include "engine/ui/text_label.h"
#include "engine/ui/ui_rect.h"
#include "platform/ads/ad_viewer.h"
#include "support/last_frame_probe.h"

namespace desktop {
namespace {

namespace fs = std::filesystem;
using engine::Vec2;

constexpr int kWidth = 540, kHeight = 960;  // 9:16: the viewport is the whole image

struct Rgb {
  double r = 0, g = 0, b = 0;
  double Brightness() const { return (r + g + b) / 3; }
};

Rgb At(const Image& image, Vec2 gamePixel, Vec2 gameScreen) {
  const int x = std::clamp(static_cast<int>(gamePixel.x / gameScreen.x * kWidth), 0, kWidth - 1);
  const int y = std::clamp(kHeight - 1 - static_cast<int>(gamePixel.y / gameScreen.y * kHeight), 0, kHeight - 1);
  const size_t i = (static_cast<size_t>(y) * kWidth + x) * 4;
  return {static_cast<double>(image.rgba[i]), static_cast<double>(image.rgba[i + 1]),
          static_cast<double>(image.rgba[i + 2])};
}

Rgb Mean(const std::vector<Rgb>& colours) {
  Rgb m;
  for (const Rgb& c : colours) m.r += c.r, m.g += c.g, m.b += c.b;
  const double n = colours.empty() ? 1 : static_cast<double>(colours.size());
  return {m.r / n, m.g / n, m.b / n};
}

// What a run leaves for the checks: the frame, and where the scene's parts were on the game's
// screen when it was drawn.
struct Shot {
  Image image;
  Vec2 screen;
  std::vector<std::vector<Vec2>> ropes;  // per rope, the middles of its inner links
  int looseRopes = 0;                     // ropes with an end let go: torn
  std::optional<engine::ScreenRect> successPanel, multiplyButton;
  std::vector<std::pair<std::string, engine::ScreenRect>> labelledButtons;  // visible buttons with text
  nlohmann::json summary;
};

struct GameScreensTest : ::testing::Test {
  fs::path root = fs::temp_directory_path() /
                  ("ropebowl-screens-" + std::to_string(::getpid()) + "-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  GameScreensTest() {
    fs::remove_all(root);
    fs::create_directories(root);
  }
  ~GameScreensTest() override { fs::remove_all(root); }

  Shot Take(const fs::path& script, double seconds) {
    auto viewer = std::make_shared<app::PlayerAdViewer>();
    DesktopHostDef def;
    def.offscreen = true;
    def.width = kWidth;
    def.height = kHeight;
    def.screenshot = root / "shot.png";
    Shot shot;
    {
      DesktopHost host(def, viewer);
      test_support::LastFrameProbe probe(host, [&](engine::Runtime& rt) {
        shot.screen = rt.ScreenSize();
        engine::Scene& scene = rt.GetScene();
        engine::Camera* camera = engine::Camera::Main(scene);
        for (engine::Rope* rope : scene.FindComponents<engine::Rope>()) {
          // A handle without its rope in this level hides it with a clear colour.
          if (rope->GetColor("_Color").value_or(engine::Color::White()).a < 0.5f) continue;
          const auto points = rope->Points();
          if (!rope->IsPinned(engine::RopeEnd::Start) || !rope->IsPinned(engine::RopeEnd::End)) ++shot.looseRopes;
          std::vector<Vec2> middles;
          for (size_t i = 2; i + 3 < points.size(); ++i) {
            middles.push_back(camera->WorldToScreenPoint((points[i] + points[i + 1]) * 0.5f).XY());
          }
          shot.ropes.push_back(std::move(middles));
        }
        auto rectOf = [&](const char* path) -> std::optional<engine::ScreenRect> {
          engine::Node* node = scene.Find(path);
          if (!node || !node->IsActiveInHierarchy()) return std::nullopt;
          return node->GetComponent<engine::UiRect>()->ScreenRectNow();
        };
        // Over an open panel the HUD lies dimmed beneath it: then only the panel's own buttons.
        std::vector<const engine::Node*> ui;
        if (engine::Node* panel = scene.Find("Canvas/Success Panel"); panel && panel->IsActiveInHierarchy()) {
          ui.push_back(panel);
        } else {
          for (const engine::Node* root : scene.Roots()) {
            if (root->Layer() == 5) ui.push_back(root);
          }
        }
        for (const engine::Node* root : ui) {
          for (const engine::Button* b : root->GetComponentsInChildren<engine::Button>()) {
            const engine::TextLabel* label = b->GetNode().GetComponentInChildren<engine::TextLabel>();
            const std::string text = label ? label->Text() : b->Label();
            if (b->IsVisible() && !text.empty()) {
              shot.labelledButtons.emplace_back(text, b->GetNode().GetComponent<engine::UiRect>()->ScreenRectNow());
            }
          }
        }
        shot.successPanel = rectOf("Canvas/Success Panel");
        shot.multiplyButton = rectOf("Canvas/Success Panel/Multiply Button");
      });
      app::RunOptions options;
      options.dataDir = root / "data";
      options.script = script;
      options.seconds = seconds;
      options.clock = app::ParseClock("2026-03-01T12:00:00");
      std::ostringstream out, err;
      const int code = app::RunGame(options, out, err, &probe);
      EXPECT_EQ(code, 0) << err.str();
      if (code == 0) shot.summary = nlohmann::json::parse(out.str());
    }
    shot.image = ReadPng(def.screenshot);
    fs::remove_all(root / "data");  // the next shot starts as a fresh install
    return shot;
  }

  fs::path Script(const nlohmann::json& events) {
    fs::path file = root / ("script" + std::to_string(++scripts_) + ".json");
    std::ofstream(file) << nlohmann::json{{"events", events}}.dump();
    return file;
  }
  static fs::path Solution() { return fs::path(ROPEBOWL_SOURCE_DIR) / "content/solutions/level-00.json"; }
  static nlohmann::json SolutionEvents() {
    std::ifstream in(Solution());
    return nlohmann::json::parse(in)["events"];
  }
  /// The mean colour of the reddest rope on screen.
  static Rgb ReddestRope(const Shot& shot) {
    Rgb best{0, 255, 255};
    for (const auto& rope : shot.ropes) {
      std::vector<Rgb> pixels;
      pixels.reserve(rope.size());
      for (Vec2 p : rope) pixels.push_back(At(shot.image, p, shot.screen));
      const Rgb m = Mean(pixels);
      if (m.r - m.g > best.r - best.g) best = m;
    }
    return best;
  }
  int scripts_ = 0;
};

TEST_F(GameScreensTest, ALevelStartShowsTheHudOverTheRigAndAStretchedRopeTurnsRed) {
  // Before the drag: the level is up, the bowl hangs from its rope in its standard colour.
  // The left handle yanked down and out, away from the bowl that the other two ropes hold.
  nlohmann::json drag = nlohmann::json::array({{{"at", 2.0}, {"pointer", "down"}, {"world", {-3, 4}}}});
  for (int i = 1; i <= 6; ++i) {
    drag.push_back({{"at", 2.0 + i * 0.02}, {"pointer", "move"}, {"world", {-3 - 2.0 * i / 6, 4 - 5.0 * i / 6}}});
  }
  const Shot start = Take(Script(drag), 1.95);
  ASSERT_EQ(start.summary["level_text"], "LEVEL 1");
  ASSERT_FALSE(start.ropes.empty()) << "the level's ropes are on screen";
  const Rgb calm = ReddestRope(start);
  EXPECT_GT(calm.Brightness(), 180) << "a rope at rest is drawn in its pale standard colour";
  EXPECT_LT(calm.r - calm.b, 40);
  // The HUD's level label is drawn in white at the top centre.
  int white = 0;
  for (int x = 180; x < 360; ++x) {
    const Rgb c = At(start.image, {static_cast<float>(x) / 540.0f * start.screen.x, start.screen.y - 130 * start.screen.y / 1920}, start.screen);
    white += c.r > 230 && c.g > 230 && c.b > 230 ? 1 : 0;
  }
  EXPECT_GT(white, 10) << "LEVEL 1 in white across the top";

  // Yanked far and fast, the rope stretches beyond its rest length and its pixels redden as the
  // handle gives way to the finger.
  const Shot pulled = Take(Script(drag), 2.6);
  ASSERT_FALSE(pulled.ropes.empty());
  const Rgb tense = ReddestRope(pulled);

  EXPECT_GT(tense.r - tense.g, calm.r - calm.g + 30) << "rope pixels turn towards red";
  EXPECT_GT(tense.r - tense.b, calm.r - calm.b + 30);
}

TEST_F(GameScreensTest, ATornRopeHangsSlackInItsOwnColourNotTheRedThatToreIt) {
  // The top handle dragged far up and to the right, fast: its rope tears and the rig lets go.
  nlohmann::json yank = nlohmann::json::array({{{"at", 1.6}, {"pointer", "down"}, {"world", {0, 6}}}});
  for (int i = 1; i <= 30; ++i) {
    yank.push_back({{"at", 1.6 + i * 0.033}, {"pointer", "move"}, {"world", {0.25 * i, 6 + 0.1 * i}}});
  }
  yank.push_back({{"at", 3.2}, {"pointer", "up"}});
  const Shot torn = Take(Script(yank), 3.6);  // before the fail panel
  ASSERT_EQ(torn.summary["panel"], "none");
  ASSERT_GT(torn.looseRopes, 0) << "the yank tore the rig";
  const Rgb reddest = ReddestRope(torn);
  EXPECT_LT(reddest.r - reddest.g, 40) << "no torn rope is still drawn red";
  EXPECT_GT(reddest.Brightness(), 170);
}

TEST_F(GameScreensTest, TheSuccessPanelCoversThePlayFieldAndARewardedAdCoversTheWholeScreen) {
  // The level's solution wins it; the panel opens 1.5 s after the win.
  const Shot won = Take(Solution(), 9.5);
  ASSERT_EQ(won.summary["panel"], "success") << won.summary.dump();
  ASSERT_TRUE(won.successPanel && won.multiplyButton);
  const Shot playing = Take(Solution(), 3.0);  // the same field without the panel
  ASSERT_EQ(playing.summary["panel"], "none");
  // The panel dims the field: its region is darker than the same region while playing.
  std::vector<Rgb> dim, bright;
  for (float fy = 0.05f; fy < 0.3f; fy += 0.05f) {
    for (float fx = 0.05f; fx < 1; fx += 0.1f) {
      const Vec2 p{won.screen.x * fx, won.screen.y * fy};  // the lower field, below the buttons
      dim.push_back(At(won.image, p, won.screen));
      bright.push_back(At(playing.image, p, playing.screen));
    }
  }
  EXPECT_LT(Mean(dim).Brightness(), Mean(bright).Brightness() - 60);
  // Its multiply button is drawn where the layout puts it, in its own green (the claim is the slate one).
  const Rgb button = At(won.image, won.multiplyButton->Center() + Vec2{0, won.multiplyButton->Size().y * 0.3f}, won.screen);
  EXPECT_GT(button.g, button.r + 60);
  EXPECT_GT(button.g, button.b + 60);

  // Pressing the multiply button shows a rewarded ad: it covers every part of the screen.
  nlohmann::json events = SolutionEvents();
  events.push_back({{"at", 9.6}, {"press", "Button_OnSuccessMultiply"}});
  const Shot ad = Take(Script(events), 10.2);
  ASSERT_EQ(ad.summary["panel"], "success") << "the reward has not come yet: the panel waits under the ad";
  int covered = 0, samples = 0;
  for (float fy = 0.02f; fy < 1; fy += 0.06f) {
    for (float fx = 0.02f; fx < 1; fx += 0.06f) {
      const Rgb o = At(ad.image, {ad.screen.x * fx, ad.screen.y * fy}, ad.screen);
      const Rgb w = At(won.image, {won.screen.x * fx, won.screen.y * fy}, won.screen);
      ++samples;
      covered += std::abs(o.r - w.r) + std::abs(o.g - w.g) + std::abs(o.b - w.b) > 30 ? 1 : 0;
    }
  }
  EXPECT_GT(covered, samples * 9 / 10) << covered << " of " << samples << " points changed";
  const Rgb corner = At(ad.image, {ad.screen.x * 0.02f, ad.screen.y * 0.5f}, ad.screen);
  EXPECT_GT(corner.b, corner.g) << "the overlay's backdrop reaches the screen's edge";
}

TEST_F(GameScreensTest, ButtonLabelsKeepClearOfTheButtonsRoundEnds) {
  // The HUD with the settings menu open (its two switches), then the success panel's buttons.
  const Shot settings = Take(Script(nlohmann::json::array({{{"at", 1.0}, {"press", "Toggle"}}})), 1.5);
  const Shot won = Take(Solution(), 9.5);
  ASSERT_EQ(won.summary["panel"], "success");
  int checked = 0;
  for (const Shot* shot : {&settings, &won}) {
    for (const auto& [text, rect] : shot->labelledButtons) {
      SCOPED_TRACE(text);

      // The button in image pixels (row 0 at the top), and the end zones that its round
      // corners take: a tenth of its height at each end.
      const auto px = [&](float gameX) { return static_cast<int>(gameX / shot->screen.x * kWidth); };
      const auto py = [&](float gameY) { return kHeight - 1 - static_cast<int>(gameY / shot->screen.y * kHeight); };
      const int x0 = px(rect.min.x), x1 = px(rect.max.x), top = py(rect.max.y), bottom = py(rect.min.y);
      const int zone = std::max(2, (bottom - top) / 10);
      int inside = 0, atEnds = 0;
      for (int y = top + (bottom - top) / 5; y <= bottom - (bottom - top) / 5; ++y) {
        for (int x = x0; x <= x1; ++x) {
          const size_t i = (static_cast<size_t>(y) * kWidth + x) * 4;
          const bool white = shot->image.rgba[i] > 235 && shot->image.rgba[i + 1] > 235 && shot->image.rgba[i + 2] > 235;
          if (!white) continue;
          ++inside;
          atEnds += x < x0 + zone || x > x1 - zone ? 1 : 0;
        }
      }
      EXPECT_GT(inside, 20) << "the label is drawn in white on its button";
      EXPECT_EQ(atEnds, 0) << "label pixels within " << zone << " px of the button's ends";
      ++checked;
    }
  }
  EXPECT_GE(checked, 5) << "restart, the two switches and the success panel's two buttons";
}

TEST_F(GameScreensTest, TheRewardedAdClosedByTheScriptPaysTheMultipliedReward) {
  nlohmann::json events = SolutionEvents();
  events.push_back({{"at", 9.6}, {"press", "Button_OnSuccessMultiply"}});
  events.push_back({{"at", 12.0}, {"ad", "reward"}});
  events.push_back({{"at", 12.1}, {"ad", "close"}});
  const Shot after = Take(Script(events), 12.6);
  EXPECT_EQ(after.summary["panel"], "none") << after.summary.dump();
  EXPECT_EQ(after.summary["current_level"], 1);
  const int gold = after.summary["gold"];
  EXPECT_TRUE(gold == 100 || gold == 150 || gold == 250) << gold;
}

}  // namespace
}  // namespace desktop
