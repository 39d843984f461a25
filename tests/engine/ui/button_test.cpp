/*
 * Loads a small scene from JSON and checks when a button click runs its bound operations and how
 * buttons are found by operation name. Clicks are made by calling `Click` directly, and their
 * effect is read from the `Probe` on the Game node. Each test has to call `Load` before it uses
 * the accessors.
 */
#include "engine/ui/button.h"

#include <gtest/gtest.h>

#include "../scene_data/scene_data_test_support.h"
#include "engine/core/runtime.h"
#include "engine/scene_data/loader.h"

namespace engine {
namespace {

using testing::ContentFixture;
using testing::Probe;

struct ButtonTest : ContentFixture {
  Runtime rt;
  Scene& scene = rt.GetScene();

  void Load() {
    // The two buttons bound to `Add` pass 1 and 100, so the sum in `hits` tells which one ran. One
    // sits in a panel that starts inactive, and the other has no label.
    LoadScene(scene, Write("scenes/ui.json", R"({"nodes": [
      {"name": "Game", "id": "game", "components": [{"type": "Probe"}]},
      {"name": "Panel", "active": false, "children": [
        {"name": "Claim", "components": [{"type": "Button", "fields": {
          "label": "CLAIM", "onClick": [{"target": "#game", "operation": "Add", "args": [1]}]}}]}]},
      {"name": "Hud", "children": [
        {"name": "Retry", "components": [{"type": "Button", "fields": {
          "label": "RETRY", "interactable": false, "onClick": [{"target": "#game", "operation": "Say", "args": ["retry"]}]}}]},
        {"name": "Claim2", "components": [{"type": "Button", "fields": {
          "onClick": [{"target": "#game", "operation": "Add", "args": [100]}]}}]}]}
    ]})"));
  }
  // Dereferences both lookups unchecked, so the scene must be loaded and the path must exist.
  Probe& Game() { return *scene.Find("Game")->GetComponent<Probe>(); }
  Button& At(const char* path) { return *scene.Find(path)->GetComponent<Button>(); }
};

TEST_F(ButtonTest, OnlyAVisibleInteractableButtonClicks) {
  Load();
  EXPECT_EQ(At("Panel/Claim").Label(), "CLAIM");
  EXPECT_FALSE(At("Panel/Claim").Click());  // its panel is off
  EXPECT_FALSE(At("Hud/Retry").Click());    // shown but not interactable
  EXPECT_EQ(Game().hits, 0);
  EXPECT_EQ(Game().said, "");
  scene.Find("Panel")->SetActive(true);
  EXPECT_TRUE(At("Panel/Claim").Click());
  At("Hud/Retry").SetInteractable(true);
  EXPECT_TRUE(At("Hud/Retry").Click());
  // Still 1 after three refused or unrelated clicks: the refused one on the hidden button was not
  // saved up for later.
  EXPECT_EQ(Game().hits, 1);
  EXPECT_EQ(Game().said, "retry");
  At("Panel/Claim").SetEnabled(false);
  EXPECT_FALSE(At("Panel/Claim").IsVisible());
}

// Both searches follow scene order, where the panel comes before the Hud. Opening the panel
// therefore moves the visible match for `Add` from `Claim2` to `Claim`.
TEST_F(ButtonTest, FindsTheFirstVisibleButtonBoundToAnOperation) {
  Load();
  EXPECT_EQ(Button::FindVisibleBoundTo(scene, "Add"), &At("Hud/Claim2"));  // the panel's is hidden
  EXPECT_EQ(Button::FindBoundTo(scene, "Add"), &At("Panel/Claim"));
  scene.Find("Panel")->SetActive(true);
  EXPECT_EQ(Button::FindVisibleBoundTo(scene, "Add"), &At("Panel/Claim"));
  EXPECT_EQ(Button::FindVisibleBoundTo(scene, "Say"), &At("Hud/Retry"));
  EXPECT_EQ(Button::FindVisibleBoundTo(scene, "Jump"), nullptr);
  EXPECT_EQ(Button::FindBoundTo(scene, "Jump"), nullptr);
}

}  // namespace
}  // namespace engine
