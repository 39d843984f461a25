// The shipped game scene played headless, level by level: each level is won by its shipped
// solution from its load, and lost by a script that tears a rope and by one that tips the glass dry.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/runner/command.h"
#include "app/runner/summary.h"
#include "engine/core/node.h"
#include "engine/math/vec.h"
#include "engine/physics/rope.h"
#include "engine/store/pref_store.h"
#include "game/rig/drag_mover_object.h"
#include "game/rig/glass_character_controller.h"

namespace {

namespace fs = std::filesystem;
using engine::Vec2;

const fs::path kContent = fs::path(ROPEBOWL_SOURCE_DIR) / "content";

/// A finger's gestures in world points, as the runner's input script: moves every 1/30 s at a
/// steady speed (well under 3,000 pixels a second on the 1080 x 1920 screen).
class Gestures {
 public:
  Gestures& Wait(double s) {
    t_ += s;
    return *this;
  }
  Gestures& Down(Vec2 p) { return Add("down", p); }
  Gestures& Up() {
    events_.push_back({{"at", t_}, {"pointer", "up"}});
    return *this;
  }
  Gestures& Tap(Vec2 p) { return Down(p).Wait(0.1).Up(); }
  Gestures& Drag(std::vector<Vec2> path, float unitsPerSecond) {
    for (size_t i = 1; i < path.size(); ++i) {
      const Vec2 a = path[i - 1], b = path[i];
      const int n = std::max(1, static_cast<int>(std::ceil(Vec2::Distance(a, b) / unitsPerSecond * 30)));
      for (int k = 1; k <= n; ++k) {
        t_ += 1.0 / 30;
        Add("move", a + (b - a) * (static_cast<float>(k) / static_cast<float>(n)));
      }
    }
    return *this;
  }
  std::string Json() const { return nlohmann::json{{"events", events_}}.dump(); }

 private:
  Gestures& Add(const char* kind, Vec2 p) {
    events_.push_back({{"at", t_}, {"pointer", kind}, {"world", {p.x, p.y}}});
    return *this;
  }
  double t_ = 0;
  nlohmann::json events_ = nlohmann::json::array();
};

/// The levels without items that hang the rig at its usual height: carry, walls, trap and the long
/// swing, whose glass starts further left.
constexpr int kSwing = 5;
constexpr int kPlainLevels[] = {0, 1, 3, kSwing};

/// The rig's start pose in a level: the glass there, the handles at these offsets from it.
Vec2 RigOf(int level) { return level == kSwing ? Vec2{-1.8f, 1} : Vec2{0, 1}; }

/// A side handle yanked far down at once: its rope passes its limit.
std::string TearScript(int level) {
  const Vec2 c = RigOf(level);
  const float side = c.x >= 0 ? -1.0f : 1.0f;
  const Vec2 handle{c.x + 3 * side, c.y + 3};
  return Gestures().Wait(1.6).Down(handle).Drag({handle, {handle.x + 1.5f * side, c.y - 6}}, 20).Wait(3).Up().Json();
}

/// The side handles let go, then the top one dragged far down and held there: the glass rolls over
/// and drains.
std::string TipScript(int level) {
  const Vec2 c = RigOf(level);
  const Vec2 end = level == kSwing ? Vec2{-4.3f, -6.9f} : Vec2{-3.3f, -6.9f};
  return Gestures()
      .Wait(1.6)
      .Tap({c.x - 3, c.y + 3})
      .Wait(0.15)
      .Tap({c.x + 3, c.y + 3})
      .Wait(0.8)
      .Down({c.x, c.y + 5})
      .Drag({{c.x, c.y + 5}, {end.x - 0.2f, 7}}, 6)
      .Wait(2)  // the glass settles under the handle before it goes down
      .Drag({{end.x - 0.2f, 7}, end}, 6)
      .Json();
}

struct ShippedLevels : ::testing::Test {
  fs::path root = fs::temp_directory_path() / ("ropebowl-levels-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
  int contributor = -1;

  ShippedLevels() {
    // What the glass went through, read at the end of the run.
    contributor = app::AddSummaryContributor([](nlohmann::json& s, const app::RunReport&) {
      if (const auto* glass = game::GlassCharacterController::Instance) {
        int severed = 0;
        for (const game::DragMoverObject* h : glass->dragMoverObjects) severed += h->myRopeConnection->IsEnabled() ? 0 : 1;
        s["test_glass"] = {{"liquid", glass->liquidFillAmount}, {"broken", glass->isBroken}, {"severed", severed},
                           {"intact", glass->realBowl->IsActiveSelf()}};
      }
    });
  }
  ~ShippedLevels() override {
    app::RemoveSummaryContributor(contributor);
    fs::remove_all(root);
  }

  /// Plays `script` on a fresh data folder whose level counter is `level`; returns the summary.
  nlohmann::json Play(int level, const std::string& script, double seconds) {
    const fs::path data = root / ("data-" + std::to_string(level));
    fs::remove_all(data);
    fs::create_directories(data);
    {
      engine::PrefStore store(data / engine::PrefStore::kFileName);
      store.SetInt("CurrentLevel", level);
      store.Save();
    }
    const fs::path file = root / "script.json";
    std::ofstream(file) << script;
    std::ostringstream out, err;
    const int code = app::RunCommand({"run", "--headless", "--data-dir", data.string(), "--content", kContent.string(),
                                      "--script", file.string(), "--seconds", std::to_string(seconds)},
                                     out, err);
    EXPECT_EQ(code, 0) << err.str();
    return code == 0 ? nlohmann::json::parse(out.str()) : nlohmann::json::object();
  }
  static std::string Solution(int level) {
    std::ifstream in(kContent / "solutions" / ("level-0" + std::to_string(level) + ".json"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
};

TEST_F(ShippedLevels, EachIsWonByItsSolutionFromItsLoad) {
  for (int level : kPlainLevels) {
    SCOPED_TRACE("level " + std::to_string(level));
    const nlohmann::json s = Play(level, Solution(level), 14);
    EXPECT_EQ(s["level_index"], level);
    EXPECT_EQ(s["panel"], "success");
    EXPECT_FALSE(s["test_glass"]["broken"].get<bool>());
    EXPECT_GT(s["test_glass"]["liquid"].get<float>(), 0.4f) << "won with liquid to spare";
  }
}

TEST_F(ShippedLevels, EachIsLostByATornRope) {
  for (int level : kPlainLevels) {
    SCOPED_TRACE("level " + std::to_string(level));
    const nlohmann::json s = Play(level, TearScript(level), 8);
    EXPECT_EQ(s["panel"], "fail");
    EXPECT_TRUE(s["test_glass"]["broken"].get<bool>()) << "the rig was torn apart";
    EXPECT_EQ(s["test_glass"]["severed"], 3);
    EXPECT_TRUE(s["test_glass"]["intact"].get<bool>()) << "a tear drops the bowl whole";
    EXPECT_GT(s["test_glass"]["liquid"].get<float>(), 0.7f);
  }
}

TEST_F(ShippedLevels, EachIsLostByTippingTheGlassDry) {
  for (int level : kPlainLevels) {
    SCOPED_TRACE("level " + std::to_string(level));
    const nlohmann::json s = Play(level, TipScript(level), 14);
    EXPECT_EQ(s["panel"], "fail");
    EXPECT_LE(s["test_glass"]["liquid"].get<float>(), 0.1f);
    EXPECT_FALSE(s["test_glass"]["broken"].get<bool>()) << s.dump();
  }
}

}  // namespace
