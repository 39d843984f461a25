/*
 * Tests the state that rendering components hold and advance, without comparing any picture:
 * resolved colours, particles, animator states, drops poured by a falling liquid level, and the
 * loading of such components from JSON. Tests that depend on time build the scene first, then step
 * it in frames of fixed length and check counts and times. Components find each other through
 * pointers, set directly in code or by the loader from references in the scene data.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/runtime.h"
#include "engine/render/animator.h"
#include "engine/render/drop_spawner.h"
#include "engine/render/liquid_volume.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/render_world.h"
#include "engine/scene_data/field_codec.h"
#include "engine/scene_data/loader.h"
#include "engine/scene_data/registry.h"

namespace engine {
namespace {

// Frame counts below follow from this length: 15 frames are 0.25 s, 30 are 0.5 s.
constexpr float kFrame = 1.0f / 60;

TEST(PropertyIds, SameNameSameIdAndNamesComeBack) {
  const int color = PropertyId("_Color");
  const int arc = PropertyId("_Arc2");
  EXPECT_NE(color, arc);
  EXPECT_EQ(PropertyId("_Color"), color);
  EXPECT_EQ(PropertyName(arc), "_Arc2");
  EXPECT_EQ(PropertyName(-1), "");
  // Animator parameters and material properties share one id table, so a name has the same id in
  // both.
  EXPECT_EQ(Animator::ParameterId("_Color"), color);
}

TEST(MeshRenderer, BlockOverridesSharedMaterialWhichOverridesWhite) {
  Runtime rt;
  Scene& scene = rt.GetScene();
  Node& matNode = scene.CreateNode("Ring material");
  auto& shared = matNode.AddComponent<Material>();
  Node& a = scene.CreateNode("A");
  auto& ra = a.AddComponent<MeshRenderer>();
  ra.material = &shared;
  Node& b = scene.CreateNode("B");
  auto& rb = b.AddComponent<MeshRenderer>();
  Node& c = scene.CreateNode("C");
  auto& own = c.AddComponent<Material>();
  auto& rc = c.AddComponent<MeshRenderer>();
  scene.Build();

  const int colorId = PropertyId("_Color");
  const int arcId = PropertyId("_Arc2");
  // The values are set after the renderer got its material and the scene was built, so they show
  // up only if the renderer reads the material when asked instead of keeping an earlier copy.
  shared.SetFloat(arcId, 180);
  shared.SetMainColor({0, 1, 0, 1});
  own.SetMainColor({0, 0, 1, 1});
  EXPECT_EQ(ra.ResolvedFloat(arcId), 180);
  EXPECT_EQ(ra.ResolvedColor(colorId), Color(0, 1, 0, 1));
  EXPECT_EQ(rb.ResolvedColor(colorId), Color::White());
  // With neither a block nor a material to ask, the second argument comes back as the value.
  EXPECT_EQ(rb.ResolvedFloat(arcId, 360), 360);
  EXPECT_EQ(rc.ResolvedColor(colorId), Color(0, 0, 1, 1)) << "a renderer without a material uses its node's";
  ra.SetPropertyColor(colorId, Color::Red());
  EXPECT_EQ(ra.ResolvedColor(colorId), Color::Red());
  EXPECT_EQ(shared.MainColor(), Color(0, 1, 0, 1)) << "the block is the renderer's own";

  const RenderWorld& world = scene.System<RenderWorld>();
  // Renderer B has no material, and the shared one sits on a node without a renderer, so the two
  // counts differ.
  EXPECT_EQ(world.Renderers().size(), 3u);
  EXPECT_EQ(world.Materials().size(), 2u);
  rb.SetEnabled(false);
  EXPECT_FALSE(rb.IsVisible());
  EXPECT_TRUE(ra.IsVisible());
}

TEST(ParticleEmitter, BurstFallsUnderGravityAndDiesAfterItsLifetime) {
  Runtime rt;
  Scene& scene = rt.GetScene();
  Node& n = scene.CreateNode("Drip");
  n.SetPosition({1, 2, 0});
  ParticleEmitterDef def;
  def.burst = 12;
  def.lifetime = 0.5f;
  // Without a start speed the fall comes from gravity alone. Free fall at 9.81 covers about 0.31
  // in 0.25 s, which leaves room above the 0.2 asked for below.
  def.speed = 0;
  def.duration = 0.1f;
  auto& e = n.AddComponent<ParticleEmitter>(def);
  scene.Build();
  EXPECT_FALSE(e.IsPlaying());

  e.Play();
  // No frame has run since Play, so the burst must be emitted within that call.
  ASSERT_EQ(e.Particles().size(), 12u);
  EXPECT_TRUE(e.IsPlaying());
  EXPECT_EQ(e.Particles()[0].position, Vec3(1, 2, 0));
  for (int i = 0; i < 15; ++i) scene.StepFrame(kFrame);  // 0.25 s
  for (const Particle& p : e.Particles()) EXPECT_LT(p.position.y, 2 - 0.2f);
  EXPECT_FALSE(e.IsEmitting()) << "the play of 0.1 s is over";
  EXPECT_TRUE(e.IsPlaying()) << "its particles still fly";
  // Together with the 15 frames before, this makes 0.75 s, past the longest lifetime of 0.6 s.
  for (int i = 0; i < 30; ++i) scene.StepFrame(kFrame);  // lifetimes are at most 1.2 × 0.5 s
  EXPECT_TRUE(e.Particles().empty());
  EXPECT_FALSE(e.IsPlaying());
  EXPECT_EQ(e.PlayCount(), 1);
}

TEST(ParticleEmitter, StopKeepsOrClearsAndSwitchingOffClears) {
  Runtime rt;
  Scene& scene = rt.GetScene();
  Node& n = scene.CreateNode("Confetti");
  ParticleEmitterDef def;
  def.burst = 5;
  // At 60 per second one frame adds exactly one particle, which makes 5 + 1 = 6 after the first
  // step.
  def.rate = 60;
  def.loop = true;
  def.playOnEnable = true;
  auto& e = n.AddComponent<ParticleEmitter>(def);
  scene.Build();
  EXPECT_TRUE(e.IsEmitting()) << "plays when it comes on";
  scene.StepFrame(kFrame);
  EXPECT_EQ(e.Particles().size(), 6u) << "the burst and one frame of the rate";
  // A plain Stop ends the emission only; the next frame neither adds a particle nor removes one.
  e.Stop();
  scene.StepFrame(kFrame);
  EXPECT_EQ(e.Particles().size(), 6u);
  e.Stop(true);
  EXPECT_TRUE(e.Particles().empty());
  e.Play();
  // The fresh Play has put particles out again, so both they and the emission must end for
  // IsPlaying to turn false, and without a frame in between.
  n.SetActive(false);
  EXPECT_FALSE(e.IsPlaying());
  n.SetActive(true);
  EXPECT_TRUE(e.IsEmitting()) << "plays again when it comes back on";
}

TEST(Animator, StatesEndInTheirNextOrLoopAndParametersDefaultOff) {
  Runtime rt;
  Scene& scene = rt.GetScene();
  Node& n = scene.CreateNode("Plunger");
  auto& a = n.AddComponent<Animator>();
  // The fields are name, length in seconds, loop and next state. Shoot runs once for 0.5 s and
  // hands over to the idle state, while Wobble starts over every 0.2 s.
  a.states = {{"A_L_Idle", 0, false, ""}, {"Shoot", 0.5f, false, "A_L_Idle"}, {"Wobble", 0.2f, true, ""}};
  a.defaultState = "A_L_Idle";
  scene.Build();
  EXPECT_EQ(a.CurrentState(), "A_L_Idle");
  EXPECT_FALSE(a.GetBool("OnWall"));
  a.SetBool("OnWall", true);
  EXPECT_TRUE(a.GetBool(Animator::ParameterId("OnWall")));
  EXPECT_FALSE(a.GetBool("IsHolding"));

  a.Play("Shoot");
  // 29 frames are 0.483 s, just short of Shoot's 0.5 s. The two steps after the check reach 0.517
  // s, so rounding in the summed frame times cannot decide the outcome.
  for (int i = 0; i < 29; ++i) scene.StepFrame(kFrame);
  EXPECT_TRUE(a.IsInState("Shoot"));
  scene.StepFrame(kFrame);
  scene.StepFrame(kFrame);
  EXPECT_TRUE(a.IsInState("A_L_Idle"));
  // Time starts again with the new state; carried over from Shoot it would be above 0.5 s.
  EXPECT_LT(a.StateTime(), 2 * kFrame);

  a.Play("Wobble", 1);
  // 0.25 s is longer than one round of Wobble, so a time below 0.2 s shows that it wrapped.
  for (int i = 0; i < 15; ++i) scene.StepFrame(kFrame);
  EXPECT_TRUE(a.IsInState("Wobble", 1));
  EXPECT_LT(a.StateTime(1), 0.2f);
  // Layer 0 starts at full weight and other layers at none, even while a state plays on them.
  EXPECT_EQ(a.GetLayerWeight(0), 1);
  EXPECT_EQ(a.GetLayerWeight(1), 0);
  a.SetLayerWeight(1, 2);
  EXPECT_EQ(a.GetLayerWeight(1), 1) << "weights are clamped to 0..1";
  EXPECT_EQ(a.GetLayerWeight(5), 0);
}

TEST(DropSpawner, PoursInProportionToWhatItsLiquidLoses) {
  Runtime rt;
  Scene& scene = rt.GetScene();
  Node& glass = scene.CreateNode("Glass");
  auto& liquid = glass.AddComponent<LiquidVolume>();
  Node& spout = scene.CreateNode("Spout", &glass);
  auto& drops = spout.AddComponent<DropSpawner>();
  drops.source = &liquid;
  drops.dropsPerLevel = 100;
  // The high cap and long lifetime keep both limits out of the count: the whole test runs for nine
  // frames, about 0.15 s.
  drops.maxDrops = 1000;
  drops.lifetime = 10;
  scene.Build();

  scene.StepFrame(kFrame);
  liquid.SetLevel(0.8f);  // a fill pours nothing
  scene.StepFrame(kFrame);
  EXPECT_EQ(drops.SpawnedCount(), 0);
  // Five passes, from 0.7 down to 0.3, starting from a level of 0.8. The loss of 0.5 at 100 drops
  // per level gives 50 drops. The bound lies midway between 0.3 and 0.2 so that float drift cannot
  // add or drop a pass.
  for (float level = 0.7f; level > 0.25f; level -= 0.1f) {
    liquid.SetLevel(level);
    scene.StepFrame(kFrame);
  }
  EXPECT_NEAR(drops.SpawnedCount(), 50, 1);
  // By proportion the fall from 0.3 would add 30 drops, but a level of exactly 0 is taken as a
  // reset.
  liquid.SetLevel(0);
  scene.StepFrame(kFrame);
  EXPECT_NEAR(drops.SpawnedCount(), 50, 1) << "an emptied vessel (a reset) pours nothing";
  const float y0 = drops.Drops().front().position.y;
  scene.StepFrame(kFrame);
  EXPECT_LT(drops.Drops().front().position.y, y0);
  liquid.SetLevel(-2);
  EXPECT_EQ(liquid.Level(), 0);
  // Only the spout is switched off, not the glass, and its drops go at once without another frame.
  spout.SetActive(false);
  EXPECT_TRUE(drops.Drops().empty());
}

TEST(RenderSceneData, FieldsLoadAndABadColourNamesItsProperty) {
  // Registration comes before the load so that the type names in the JSON can be matched to
  // components.
  RegisterEngineComponents(ComponentRegistry::Global());
  // A leading # marks a hex colour in a colour field but a node id in a reference field. The same
  // "#ring" yields the Material for the renderer and the LiquidVolume for the spawner, chosen by
  // the type the field points to.
  const nlohmann::json scene = nlohmann::json::parse(R"({"nodes": [
    {"name": "Ring", "id": "ring", "components": [
      {"type": "Material", "fields": {"shader": "RadialFill", "color": "#FF8000", "floats": {"_Arc2": 360}}},
      {"type": "MeshRenderer", "fields": {"mesh": "Ring", "size": [2, 0.2, 1], "material": "#ring"}},
      {"type": "Animator", "fields": {"defaultState": "Idle", "states": [{"name": "Idle"}, {"name": "Shoot", "length": 0.4, "next": "Idle"}]}},
      {"type": "ParticleEmitter", "fields": {"burst": 3, "lifetime": 0.2, "color": [1, 1, 0]}},
      {"type": "LiquidVolume", "fields": {"level": 0.5, "diameter": 1.2}},
      {"type": "DropSpawner", "fields": {"source": "#ring", "dropsPerLevel": 40}}
    ]}]})");
  Runtime rt;
  LoadScene(rt.GetScene(), scene, "inline.json");
  Node* ring = rt.GetScene().Find("Ring");
  ASSERT_NE(ring, nullptr);
  auto* mat = ring->GetComponent<Material>();
  EXPECT_EQ(mat->shader, "RadialFill");
  EXPECT_EQ(mat->GetFloat(PropertyId("_Arc2")), 360);
  // Hex 80 is 128 of 255, and alpha is 1 when the text gives only three channels.
  EXPECT_EQ(mat->MainColor(), Color(1, 128.0f / 255, 0, 1));
  auto* renderer = ring->GetComponent<MeshRenderer>();
  EXPECT_EQ(renderer->mesh, MeshKind::Ring);
  EXPECT_EQ(renderer->material, mat);
  EXPECT_EQ(ring->GetComponent<Animator>()->states.at(1).next, "Idle");
  EXPECT_EQ(ring->GetComponent<ParticleEmitter>()->def.burst, 3);
  EXPECT_EQ(ring->GetComponent<LiquidVolume>()->Level(), 0.5f);
  EXPECT_EQ(ring->GetComponent<DropSpawner>()->source, ring->GetComponent<LiquidVolume>());

  nlohmann::json bad = scene;
  // The first component's fields are replaced as a whole, so the bad colour is the only change
  // from the scene that just loaded.
  bad["nodes"][0]["components"][0]["fields"] = {{"colors", {{"_Rim", "orange"}}}};
  Runtime rt2;
  try {
    LoadScene(rt2.GetScene(), bad, "inline.json");
    FAIL() << "a bad colour must stop the load";
  } catch (const SceneDataError& e) {
    // The path leads to the single property inside the colors map, not just to the component, so
    // an author can find the faulty entry.
    EXPECT_EQ(e.Pointer(), "/nodes/0/components/0/fields/colors/_Rim");
  }
}

}  // namespace
}  // namespace engine
