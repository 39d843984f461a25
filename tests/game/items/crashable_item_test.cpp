/*
 * Checks how a crashable wall breaks, what sets it off and what makes it whole again. An item with
 * a fitting tag that enters runs the wall's action list once per load, and that list calls the
 * wall's own ActionDeactivateItem, which does the breaking; other tests call that method directly
 * and so go round the list. A reset only clears the activated flag, and the next load restores the
 * wall.
 */
#include "game/items/crashable_item.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/node.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/scene_data/loader.h"
#include "engine/scene_data/registry.h"
#include "game/register_game.h"

namespace {

using engine::Vec3;
using game::CrashableItem;

// Counts how often the scene's action list ran.
struct ActionCounter : engine::Component {
  int count = 0;
  void Count() { ++count; }
};

// A wall that crashes into a broken form, with a sign that its action list closes, and an item
// with the given tag that can be moved through it (a kinematic trigger, as a carried item is).
std::string WallScene(const char* itemTag, bool extras = true) {
  // Without extras both fields are left out of the JSON, while the Broken and Whole nodes stay in
  // the scene, so a test can see that they are not touched.
  const std::string broken = extras ? R"("activeOnCrashObj": "#broken", "unActiveOnCrashObj": "#whole",)" : "";
  // The first entry of the list calls back into the wall and hands it the sign to switch off; the
  // second counts the run.
  return std::string(R"({"nodes": [
    {"name": "Wall", "id": "wall", "position": [0, 0, 0], "components": [
      {"type": "BoxCollider", "fields": {"size": [2, 2, 1]}},
      {"type": "MeshRenderer"},
      {"type": "CrashableItem", "fields": {"pSystem": "#fx", "mRenderer": ".", "mCollider": ".", )") +
         broken + R"(
        "triggerAction": [{"target": "#wall", "operation": "ActionDeactivateItem", "args": ["#sign"]},
                          {"target": "#counter", "operation": "Count"}]}}],
     "children": [
       {"name": "Fx", "id": "fx", "components": [{"type": "ParticleEmitter", "fields": {"burst": 5}}]},
       {"name": "Broken", "id": "broken", "active": false, "position": [0, -0.5, 0]},
       {"name": "Whole", "id": "whole"}]},
    {"name": "Sign", "id": "sign"},
    {"name": "Counter", "id": "counter", "components": [{"type": "ActionCounter"}]},
    {"name": "Item", "tag": ")" + itemTag + R"(", "position": [6, 0, 0], "components": [
      {"type": "RigidBody", "fields": {"isKinematic": true}},
      {"type": "SphereCollider", "fields": {"radius": 0.3, "isTrigger": true}}]}
  ]})";
}

// Gives each test its own runtime and a wall freshly built from WallScene; OnLevelINIT is left to
// the test, since when it runs is part of what is checked.
struct WallFixture {
  engine::Runtime rt;
  engine::Scene& s = rt.GetScene();
  CrashableItem* wall = nullptr;
  ActionCounter* counter = nullptr;
  engine::Node* item = nullptr;

  explicit WallFixture(const char* itemTag, bool extras = true) {
    engine::ComponentRegistry& r = engine::ComponentRegistry::Global();
    engine::RegisterEngineComponents(r);
    game::RegisterGameComponents(r);
    // Registered before the load, with its operation under the name that the action list uses.
    r.Register<ActionCounter>("ActionCounter").Operation("Count", &ActionCounter::Count);
    engine::LoadScene(s, nlohmann::json::parse(WallScene(itemTag, extras)), "wall.json");
    wall = s.Find("Wall")->GetComponent<CrashableItem>();
    counter = s.Find("Counter")->GetComponent<ActionCounter>();
    item = s.Find("Item");
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) rt.StepFrame(1.0f / 60);
  }
  // Moves the item into the wall and out again.
  void PassItemThrough() {
    item->SetPosition({0, 0, 0});
    // Three frames are 0.05 s, enough for two physics steps of 0.02 s, so the contact is seen; a
    // single frame could pass without a step.
    Frames(3);
    item->SetPosition({6, 0, 0});
    Frames(3);
  }
  // Mesh and collider go together in a crash, so one of them being off already counts as broken.
  bool Intact() const {
    return s.Find("Wall")->GetComponent<engine::BoxCollider>()->IsEnabled() &&
           s.Find("Wall")->GetComponent<engine::MeshRenderer>()->IsEnabled();
  }
  int EffectPlays() const { return s.Find("Wall/Fx")->GetComponent<engine::ParticleEmitter>()->PlayCount(); }
};

TEST(CrashableItem, CarriedItemsAndTrapsSetOffTheActionListOncePerLoad) {
  struct Case {
    const char* tag;
    int runs;
  };
  // `runs` is also the state expected of the wall: 1 means broken, with the sign off and the
  // effect played once, 0 means untouched.
  for (const Case& c : {Case{"Equipable", 1}, Case{"Trap", 1}, Case{"DragPoint", 0}, Case{"Untagged", 0}}) {
    WallFixture f(c.tag);
    f.wall->OnLevelINIT();
    f.Frames(1);
    // Three passes, so that a list that fired on every entry would count 3 instead of 1.
    for (int i = 0; i < 3; ++i) f.PassItemThrough();
    EXPECT_EQ(f.counter->count, c.runs) << c.tag;
    EXPECT_EQ(f.wall->isActivated, c.runs == 1) << c.tag;
    EXPECT_EQ(f.Intact(), c.runs == 0) << c.tag;
    EXPECT_EQ(f.s.Find("Sign")->IsActiveSelf(), c.runs == 0) << c.tag;
    EXPECT_EQ(f.s.Find("Wall/Broken")->IsActiveSelf(), c.runs == 1) << c.tag;
    EXPECT_EQ(f.s.Find("Wall/Whole")->IsActiveSelf(), c.runs == 0) << c.tag;
    EXPECT_EQ(f.EffectPlays(), c.runs) << c.tag;
  }
}

TEST(CrashableItem, ADirectCrashIgnoresThatTheListRanAlready) {
  WallFixture f("Equipable");
  f.wall->OnLevelINIT();
  f.PassItemThrough();
  ASSERT_EQ(f.counter->count, 1);
  f.wall->ActionDeactivateItem();
  // One play from the pass through the wall and one from the direct call, which does not look at
  // isActivated.
  EXPECT_EQ(f.EffectPlays(), 2);
  EXPECT_FALSE(f.Intact());
}

TEST(CrashableItem, StaysBrokenOverAResetAndTheNextLoadMakesItWhole) {
  WallFixture f("Equipable");
  f.wall->OnLevelINIT();
  f.wall->ActionDeactivateItem();
  engine::Node& broken = *f.s.Find("Wall/Broken");
  EXPECT_EQ(broken.LocalPosition(), Vec3(0, -0.5f, 0));
  broken.SetLocalPosition({2, -3, 0});  // the pieces fell
  broken.SetLocalEulerAngles({0, 0, 30});

  f.wall->OnLevelRESET();
  // Only the flag goes back here; mesh, collider and broken form wait for the load.
  EXPECT_FALSE(f.wall->isActivated);
  EXPECT_FALSE(f.Intact());
  EXPECT_TRUE(broken.IsActiveSelf());

  f.wall->OnLevelINIT();
  EXPECT_TRUE(f.Intact());
  EXPECT_FALSE(broken.IsActiveSelf());
  EXPECT_TRUE(f.s.Find("Wall/Whole")->IsActiveSelf());
  // The broken form's pose is taken at the load, so the next crash shows it where it was left.
  f.wall->ActionDeactivateItem();
  EXPECT_EQ(broken.LocalPosition(), Vec3(2, -3, 0));
  // And a load makes the list fire again.
  f.wall->OnLevelINIT();
  f.PassItemThrough();
  // 1 and not 3: the two crashes before were direct calls, which do not run the list.
  EXPECT_EQ(f.counter->count, 1);
}

TEST(CrashableItem, WithoutExtraObjectsACrashOnlyTakesMeshAndCollider) {
  WallFixture f("Equipable", false);
  f.wall->OnLevelINIT();
  f.wall->ActionDeactivateItem();
  EXPECT_FALSE(f.Intact());
  EXPECT_FALSE(f.s.Find("Wall/Broken")->IsActiveSelf());
  EXPECT_TRUE(f.s.Find("Wall/Whole")->IsActiveSelf());
  EXPECT_TRUE(f.s.Find("Wall")->IsActiveSelf());
}

}  // namespace
