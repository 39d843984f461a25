// Every shipped level drawn offscreen at its start, as a phone of 1080 x 1920 shows it: everything
// a player must touch or avoid is big enough to hit with a finger (48 px) and on the screen, and
// no label or button of the HUD or of a result panel covers another. The levels are taken from the
// game scene itself, so levels added later are covered too.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/desktop/desktop_host.h"
#include "app/runner/game_run.h"
#include "app/runner/player_ad_viewer.h"
#include "engine/camera/camera.h"
#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/store/pref_store.h"
#include "engine/ui/button.h"
#include "engine/ui/text_label.h"
#include "engine/ui/ui_rect.h"
#include "game/flow/level_controller.h"
#include "game/flow/level_manager.h"
#include "game/flow/ui_manager.h"
#include "game/items/cannonball_controller.h"
#include "game/items/crashable_item.h"
#include "game/items/equipable_item.h"
#include "game/items/trap_door_lock_controller.h"
#include "game/rig/finish_controller.h"
#include "platform/ads/ad_viewer.h"
#include "support/last_frame_probe.h"

namespace desktop {
namespace {

namespace fs = std::filesystem;
using engine::ScreenRect;
using engine::Vec2;
using engine::Vec3;

constexpr float kMinTouch = 48;   // pixels across, on the 1080 x 1920 screen
constexpr float kMinText = 36;    // pixels high

bool Overlap(const ScreenRect& a, const ScreenRect& b) {
  // Touching edges are not an overlap: one pixel of slack for rounding.
  return a.min.x < b.max.x - 1 && b.min.x < a.max.x - 1 && a.min.y < b.max.y - 1 && b.min.y < a.max.y - 1;
}

std::string Describe(const ScreenRect& r) {
  std::ostringstream s;
  s << "[" << r.min.x << ", " << r.min.y << " .. " << r.max.x << ", " << r.max.y << "]";
  return s.str();
}

std::string PathOf(const engine::Node& node) {
  std::string path = node.Name();
  for (const engine::Node* p = node.Parent(); p; p = p->Parent()) path = p->Name() + "/" + path;
  return path;
}

// The rectangle on screen of a collider, as the camera sees it.
Vec2 Lower(Vec2 a, Vec2 b) { return {std::min(a.x, b.x), std::min(a.y, b.y)}; }
Vec2 Upper(Vec2 a, Vec2 b) { return {std::max(a.x, b.x), std::max(a.y, b.y)}; }

// The screen rectangle of a box of half extents `half` (world units, in the node's axes) at `centre`.
ScreenRect BoxOnScreen(const engine::Node& node, Vec3 centre, Vec3 half, const engine::Camera& camera) {
  ScreenRect r{{1e9f, 1e9f}, {-1e9f, -1e9f}};
  for (int corner = 0; corner < 8; ++corner) {
    const Vec3 local{(corner & 1) ? half.x : -half.x, (corner & 2) ? half.y : -half.y, (corner & 4) ? half.z : -half.z};
    const Vec2 p = camera.WorldToScreenPoint(centre + node.Rotation() * local).XY();
    r.min = Lower(r.min, p);
    r.max = Upper(r.max, p);
  }
  return r;
}

// Where a mesh is drawn on screen (its box; a sphere's or a ring's square).
ScreenRect ScreenBounds(const engine::MeshRenderer& m, const engine::Camera& camera) {
  const engine::Node& node = m.GetNode();
  const Vec3 s = node.LossyScale();
  const Vec3 scale{std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
  Vec3 size = m.size;
  if (m.mesh == engine::MeshKind::Sphere || m.mesh == engine::MeshKind::Ring || m.mesh == engine::MeshKind::Bowl) {
    size = {m.size.x, m.size.x, m.size.x};
  }
  return BoxOnScreen(node, node.TransformPoint(m.center), Vec3::Scale(size, scale) * 0.5f, camera);
}

ScreenRect ScreenBounds(const engine::Collider& c, const engine::Camera& camera) {
  const engine::Node& node = c.GetNode();
  const Vec3 s = node.LossyScale();
  Vec3 half;
  if (const auto* box = dynamic_cast<const engine::BoxCollider*>(&c)) {
    half = Vec3::Scale(box->Size(), {std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)}) * 0.5f;
  } else if (const auto* sphere = dynamic_cast<const engine::SphereCollider*>(&c)) {
    const float r = sphere->WorldRadius();
    half = {r, r, r};
  } else if (const auto* capsule = dynamic_cast<const engine::CapsuleCollider*>(&c)) {
    const float r = capsule->Radius() * std::max(std::fabs(s.x), std::fabs(s.z));
    half = {r, capsule->Height() * std::fabs(s.y) / 2, r};
  }
  return BoxOnScreen(node, c.WorldCenter(), half, camera);
}

// What a player must touch or avoid: handles, traps, carried items, cannons' mouths, crates, trap
// door switches, walls a handle sticks to and the finish zone.
bool MustTouchOrAvoid(const engine::Node& node) {
  for (const char* tag : {"DragPoint", "Trap", "Equipable", "CrashObj"}) {
    if (node.Tag() == tag) return true;
  }
  if (node.Tag() == "Finish" && node.Layer() == 2) return true;
  return node.GetComponent<game::CrashableItem>() || node.GetComponent<game::TrapDoorLockController>() ||
         node.GetComponent<game::FinishController>();
}

struct Found {
  std::string path;
  ScreenRect rect;
  float textHeight = 0;  // labels: the font's height on screen
};

// The labels and buttons on screen, a button with its own labels counted once.
void CollectUi(const engine::Node& node, float uiScale, std::vector<Found>& out) {
  if (!node.IsActiveSelf()) return;
  const auto* rect = node.GetComponent<engine::UiRect>();
  const auto* button = node.GetComponent<engine::Button>();
  const auto* label = node.GetComponent<engine::TextLabel>();
  if (rect && button && button->IsVisible()) {
    out.push_back({PathOf(node), rect->ScreenRectNow(), 0});
    for (const engine::TextLabel* inner : node.GetComponentsInChildren<engine::TextLabel>()) {
      if (inner->IsActiveAndEnabled() && !inner->Text().empty()) {
        out.push_back({PathOf(inner->GetNode()) + " (in its button)", {}, inner->FontSize() * uiScale});
      }
    }
    return;
  }
  if (rect && label && label->IsVisible() && !label->Text().empty()) {
    out.push_back({PathOf(node), rect->ScreenRectNow(), label->FontSize() * uiScale});
  }
  for (const engine::Node* child : node.Children()) CollectUi(*child, uiScale, out);
}

struct LevelLook {
  int index = 0;
  int levels = 0;
  std::vector<std::string> faults;
};

// Checks the scene of the last frame, then opens each result panel over it and checks again.
void CheckScene(engine::Runtime& rt, LevelLook& look) {
  engine::Scene& scene = rt.GetScene();
  const Vec2 screen = rt.ScreenSize();
  auto fault = [&](const std::string& what) { look.faults.push_back(what); };
  if (const auto* manager = game::LevelManager::Instance) look.levels = static_cast<int>(manager->levelControllers.size());
  const engine::Camera* camera = engine::Camera::Main(scene);
  if (!camera) return fault("no main camera");
  int checked = 0;
  for (const engine::Collider* c : scene.FindComponents<engine::Collider>()) {
    const engine::Node& node = c->GetNode();
    if (!c->IsEnabled() || !MustTouchOrAvoid(node)) continue;
    ++checked;
    const ScreenRect r = ScreenBounds(*c, *camera);
    const Vec2 size = r.Size();
    // Walls, and spikes that stand on the floor or hang from the sky, may run off the screen's
    // edges as long as enough of them shows; everything that moves or is carried stays whole on it.
    bool frame = node.Tag() == "Finish";
    if (node.Tag() == "Trap") {
      frame = true;
      for (const engine::Node* n = &node; n; n = n->Parent()) frame = frame && !n->GetComponent<game::EquipableItem>();
    }
    const ScreenRect seen{Upper(r.min, {0, 0}), Lower(r.max, screen)};
    const Vec2 visible = seen.Size();
    if (std::min(size.x, size.y) < kMinTouch) {
      fault(PathOf(node) + " is " + std::to_string(std::min(size.x, size.y)) + " px across " + Describe(r));
    }
    if (frame ? std::min(visible.x, visible.y) < kMinTouch : (r.min.x < 0 || r.min.y < 0 || r.max.x > screen.x || r.max.y > screen.y)) {
      fault(PathOf(node) + " is not on the screen " + Describe(r));
    }
  }
  if (checked < 4) fault("only " + std::to_string(checked) + " objects to touch or avoid found");

  // Nothing the level draws runs behind a HUD button: a player would press the button instead of
  // the handle under it, or never see the piece of the level it hides.
  std::vector<Found> buttons;
  for (const engine::Node* root : scene.Roots()) {
    if (root->Layer() != 5) continue;
    for (const engine::Button* b : root->GetComponentsInChildren<engine::Button>()) {
      const auto* rect = b->GetNode().GetComponent<engine::UiRect>();
      if (rect && b->IsVisible()) buttons.push_back({PathOf(b->GetNode()), rect->ScreenRectNow(), 0});
    }
  }
  if (buttons.empty()) fault("no HUD buttons found");
  const auto* levels = game::LevelManager::Instance;
  const game::LevelController* level =
      levels && levels->levelID >= 0 && levels->levelID < static_cast<int32_t>(levels->levelControllers.size())
          ? levels->levelControllers[static_cast<size_t>(levels->levelID)]
          : nullptr;
  if (!level) return fault("no level loaded");
  std::vector<std::pair<std::string, ScreenRect>> drawn;
  for (const engine::MeshRenderer* m : level->GetNode().GetComponentsInChildren<engine::MeshRenderer>()) {
    if (m->IsVisible()) drawn.emplace_back(PathOf(m->GetNode()), ScreenBounds(*m, *camera));
  }
  // The rig's handles and the finish zone are not the level's children, but stand where it says.
  for (const engine::Collider* c : scene.FindComponents<engine::Collider>()) {
    if (c->IsEnabled() && MustTouchOrAvoid(c->GetNode())) drawn.emplace_back(PathOf(c->GetNode()), ScreenBounds(*c, *camera));
  }
  for (const auto& [path, r] : drawn) {
    for (const Found& b : buttons) {
      if (Overlap(r, b.rect)) fault(path + " " + Describe(r) + " runs behind " + b.path + " " + Describe(b.rect));
    }
  }

  // The HUD alone, then with each result panel open over it.
  auto* ui = game::UIManager::Instance;
  if (!ui || !ui->successPanel || !ui->failPanel) return fault("no result panels");
  const float uiScale = engine::UiScale(screen);
  for (engine::Node* panel : {static_cast<engine::Node*>(nullptr), ui->successPanel, ui->failPanel}) {
    // A panel opens as the game opens it, and the HUD answers in the next frame (hints and the
    // settings menu close).
    const bool was = panel && panel->IsActiveSelf();
    if (panel) {
      panel->SetActive(true);
      rt.StepFrame(1.0f / 60);
    }
    std::vector<Found> found;
    for (const engine::Node* root : scene.Roots()) {
      if (root->Layer() == 5) CollectUi(*root, uiScale, found);
    }
    const std::string context = panel ? " (" + panel->Name() + " open)" : " (HUD)";
    for (size_t i = 0; i < found.size(); ++i) {
      if (found[i].textHeight > 0 && found[i].textHeight < kMinText) {
        fault(found[i].path + " has text " + std::to_string(found[i].textHeight) + " px high" + context);
      }
      if (found[i].rect.Size().x <= 0) continue;
      for (size_t j = i + 1; j < found.size(); ++j) {
        if (found[j].rect.Size().x > 0 && Overlap(found[i].rect, found[j].rect)) {
          fault(found[i].path + " " + Describe(found[i].rect) + " overlaps " + found[j].path + " " + Describe(found[j].rect) + context);
        }
      }
    }
    if (panel) panel->SetActive(was);
  }
}

struct LevelLookTest : ::testing::Test {
  fs::path root = fs::temp_directory_path() / ("ropebowl-look-" + std::to_string(::getpid()));
  LevelLookTest() {
    fs::remove_all(root);
    fs::create_directories(root);
  }
  ~LevelLookTest() override { fs::remove_all(root); }

  // Draws level `index` offscreen at 1080 x 1920 once play has started, and checks it.
  LevelLook Look(int index) {
    LevelLook look;
    look.index = index;
    const fs::path data = root / ("data-" + std::to_string(index));
    fs::create_directories(data);
    {
      engine::PrefStore store(data / engine::PrefStore::kFileName);
      store.SetInt("CurrentLevel", index);
      store.Save();
    }
    auto viewer = std::make_shared<app::PlayerAdViewer>();
    DesktopHostDef def;
    def.offscreen = true;
    def.width = 1080;
    def.height = 1920;
    def.screenshot = root / ("level-" + std::to_string(index) + ".png");
    {
      DesktopHost host(def, viewer);
      test_support::LastFrameProbe probe(host, [&](engine::Runtime& rt) { CheckScene(rt, look); });
      app::RunOptions options;
      options.dataDir = data;
      options.seconds = 1.6;  // the fill is done and play has started
      options.clock = app::ParseClock("2026-03-01T12:00:00");
      std::ostringstream out, err;
      EXPECT_EQ(app::RunGame(options, out, err, &probe), 0) << err.str();
    }
    EXPECT_TRUE(fs::is_regular_file(def.screenshot)) << "level " << index << " was drawn";
    return look;
  }
};

TEST_F(LevelLookTest, EveryLevelShowsWhatToTouchOrAvoidAtFingerSizeAndNoLabelCoversAnother) {
  int levels = 1;
  for (int index = 0; index < levels; ++index) {
    SCOPED_TRACE("level index " + std::to_string(index));
    const LevelLook look = Look(index);
    levels = look.levels;
    for (const std::string& fault : look.faults) ADD_FAILURE() << fault;
  }
  EXPECT_GE(levels, 13) << "every shipped level was looked at";
}

}  // namespace
}  // namespace desktop
