// A broken crate's pieces: they fly apart and fall when it breaks, go off after their lifetime,
// and a load puts them back, so the next break looks the same.

#include "game/items/falling_pieces.h"

#include <gtest/gtest.h>

#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/scene_data/loader.h"
#include "engine/scene_data/registry.h"
#include "game/items/crashable_item.h"
#include "game/register_game.h"

namespace {

using engine::Vec3;

// A crate at (2, 3), stretched tall as levels place them, whose broken form holds two boards.
constexpr const char* kCrateScene = R"({"nodes": [
  {"name": "Crate", "position": [2, 3, 0], "scale": [0.4, 4, 1], "components": [
    {"type": "BoxCollider", "fields": {"size": [1, 1, 1]}},
    {"type": "MeshRenderer"},
    {"type": "CrashableItem", "fields": {"mRenderer": ".", "mCollider": ".", "activeOnCrashObj": "#broken"}}],
   "children": [
     {"name": "Broken", "id": "broken", "active": false,
      "components": [{"type": "FallingPieces", "fields": {"lifetime": 1}}],
      "children": [
        {"name": "Top", "position": [0, 0.3, 0], "rotation": [0, 0, 10], "components": [{"type": "MeshRenderer"}]},
        {"name": "Low", "position": [0, -0.3, 0], "components": [{"type": "MeshRenderer"}]}]}]}
]})";

struct CrateFixture {
  engine::Runtime rt;
  engine::Scene& s = rt.GetScene();
  game::CrashableItem* crate = nullptr;
  engine::Node* top = nullptr;
  engine::Node* low = nullptr;

  CrateFixture() {
    engine::ComponentRegistry& r = engine::ComponentRegistry::Global();
    engine::RegisterEngineComponents(r);
    game::RegisterGameComponents(r);
    engine::LoadScene(s, nlohmann::json::parse(kCrateScene), "crate.json");
    crate = s.Find("Crate")->GetComponent<game::CrashableItem>();
    top = s.Find("Crate/Broken/Top");
    low = s.Find("Crate/Broken/Low");
    crate->OnLevelINIT();
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.StepFrame(1.0f / 60);
  }
};

TEST(FallingPieces, ABreakSendsThePiecesApartAndDownThenALoadPutsThemBack) {
  CrateFixture f;
  const Vec3 topStart = f.top->Position();
  const Vec3 lowStart = f.low->Position();
  const engine::Quat topTurn = f.top->LocalRotation();
  EXPECT_NEAR(topStart.y, 4.2f, 1e-4f) << "the pieces stand where the crate stands";

  f.crate->ActionDeactivateItem();
  f.Frames(30);  // half a second
  const Vec3 topHalf = f.top->Position();
  const Vec3 lowHalf = f.low->Position();
  EXPECT_LT(topHalf.y, topStart.y - 0.5f) << "falls";
  EXPECT_LT(lowHalf.y, lowStart.y - 0.5f);
  EXPECT_LT(topHalf.x, topStart.x) << "the first piece flies to the left";
  EXPECT_GT(lowHalf.x, lowStart.x) << "the last to the right";
  EXPECT_NEAR(topHalf.z, 0.0f, 1e-5f) << "stays in the play plane";
  EXPECT_TRUE(f.top->IsActiveInHierarchy());

  f.Frames(40);  // past the lifetime of one second
  EXPECT_FALSE(f.top->IsActiveSelf());
  EXPECT_FALSE(f.low->IsActiveSelf());

  // The next load makes the crate whole: the broken form goes off and its pieces go home.
  f.crate->OnLevelINIT();
  EXPECT_FALSE(f.s.Find("Crate/Broken")->IsActiveSelf());
  EXPECT_TRUE(f.top->IsActiveSelf());
  EXPECT_NEAR(Vec3::Distance(f.top->Position(), topStart), 0.0f, 1e-4f);
  EXPECT_NEAR(Vec3::Distance(f.low->Position(), lowStart), 0.0f, 1e-4f);
  EXPECT_NEAR(engine::Quat::Angle(f.top->LocalRotation(), topTurn), 0.0f, 1e-3f);

  // A second break plays the same fall.
  f.crate->ActionDeactivateItem();
  f.Frames(30);
  EXPECT_NEAR(Vec3::Distance(f.top->Position(), topHalf), 0.0f, 1e-4f);
  EXPECT_NEAR(Vec3::Distance(f.low->Position(), lowHalf), 0.0f, 1e-4f);
}

}  // namespace
