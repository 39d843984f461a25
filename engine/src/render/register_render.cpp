// Scene-file names and fields of the render components.

#include <array>
#include <string_view>
#include <utility>

#include "engine/render/animator.h"
#include "engine/render/drop_spawner.h"
#include "engine/render/liquid_volume.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_emitter.h"
#include "engine/render/render_world.h"
#include "engine/scene_data/registry.h"

namespace engine {

template <>
struct EnumNames<MeshKind> {
  // Adding a kind means adding a pair and raising the count of 11. Too many pairs fail to compile,
  // but too few leave trailing entries with an empty name and the enum's zero value.
  static constexpr std::array<std::pair<std::string_view, MeshKind>, 11> kValues{{{"Box", MeshKind::Box},
                                                                               {"Sphere", MeshKind::Sphere},
                                                                               {"Capsule", MeshKind::Capsule},
                                                                               {"Cylinder", MeshKind::Cylinder},
                                                                               {"Quad", MeshKind::Quad},
                                                                               {"Ring", MeshKind::Ring},
                                                                               {"Bowl", MeshKind::Bowl},
                                                                               {"Fish", MeshKind::Fish},
                                                                               {"Cone", MeshKind::Cone},
                                                                               {"Spikes", MeshKind::Spikes},
                                                                               {"Boards", MeshKind::Boards}}};
};

/// {"name": "Shoot", "length": 0.8, "loop": false, "next": "Idle"}; only `name` is required.
template <>
struct FieldCodec<AnimatorState> {
  // Members left out of the JSON leave `out` as it was, so a state with just a name keeps the
  // defaults it was constructed with. The checks rely on Fail not returning.
  static void Read(const nlohmann::json& j, AnimatorState& out, LoadContext& ctx) {
    if (!j.is_object() || !j.contains("name")) ctx.Fail("a state object with a \"name\"");
    for (const auto& [key, value] : j.items()) {
      // Searching backwards from position 0 can match only at the start, so "//note" is skipped as
      // a remark while "a//b" goes on to be refused as unknown.
      if (key.rfind("//", 0) == 0) continue;
      if (key == "name") {
        if (!value.is_string()) ctx.Fail("a string", "/name");
        out.name = value.get<std::string>();
      } else if (key == "length") {
        // Integers and floats both count as numbers here. A length of 0 passes and -0.5 is refused
        // before it is stored.
        if (!value.is_number() || value.get<double>() < 0) ctx.Fail("seconds of 0 or more", "/length");
        out.length = value.get<float>();
      } else if (key == "loop") {
        if (!value.is_boolean()) ctx.Fail("a boolean", "/loop");
        out.loop = value.get<bool>();
      } else if (key == "next") {
        if (!value.is_string()) ctx.Fail("a string", "/next");
        out.next = value.get<std::string>();
      } else {
        // A misspelt member such as "lenght" stops the load with a pointer ending in "/lenght",
        // rather than leaving the length silently at its default.
        ctx.Fail("a state member: name, length, loop or next", "/" + key);
      }
    }
  }
};

namespace {

// Particles and drops are drawn one sprite each and spawned one by one: a count in the millions
// would stall a frame and exhaust memory, so scene files keep them to what a screen can show.
constexpr int kMaxSprites = 10000;

/// {"_Arc2": 360, "_Glow": 0.5}: floats by property name.
void ReadFloats(PropertyBlock& block, const nlohmann::json& j, LoadContext& ctx) {
  // Values go into the block one at a time, and properties the object does not mention keep what
  // they had.
  if (!j.is_object()) ctx.Fail("an object of numbers by property name");
  for (const auto& [name, value] : j.items()) {
    if (!value.is_number()) ctx.Fail("a number", "/" + name);
    // PropertyId assigns an id to a name it has not met, so a scene file can introduce a property
    // that no code has asked for yet.
    block.SetFloat(PropertyId(name), value.get<float>());
  }
}

/// {"_Color": [1, 0, 0], "_Rim": "#FFFFFF80"}: colours by property name.
void ReadColors(PropertyBlock& block, const nlohmann::json& j, LoadContext& ctx) {
  if (!j.is_object()) ctx.Fail("an object of colours by property name");
  for (const auto& [name, value] : j.items()) {
    // A fresh colour for each member keeps one entry's channels from carrying over into the next.
    Color c;
    try {
      FieldCodec<Color>::Read(value, c, ctx);
    } catch (const SceneDataError&) {
      // The codec's pointer is the object's; name the member at fault.
      ctx.Fail("a colour [r, g, b] or [r, g, b, a] in 0..1, or \"#RRGGBB\" / \"#RRGGBBAA\"", "/" + name);
    }
    block.SetColor(PropertyId(name), c);
  }
}

}  // namespace

// Each string here is the spelling scene files use, so renaming one breaks the files that contain
// it. A Range or AtLeast belongs to the Field just before it, so a new field must not be put
// between the two. The loader checks that range against the raw JSON before the field's reader
// runs, and operations are what action lists look up by name.
void RegisterRenderComponents(ComponentRegistry& registry) {
  registry.Register<Material>("Material")
      .Field("shader", [](Material& m, const nlohmann::json& j,
                          LoadContext& ctx) { FieldCodec<std::string>::Read(j, m.shader, ctx); })
      .Field("color",
             [](Material& m, const nlohmann::json& j, LoadContext& ctx) {
               // The colour is decoded into a local first because it has to go through
               // SetMainColor instead of being written to a member.
               Color c;
               FieldCodec<Color>::Read(j, c, ctx);
               m.SetMainColor(c);
             })
      .Field("colors", [](Material& m, const nlohmann::json& j,
                          LoadContext& ctx) { ReadColors(m.MutableProperties(), j, ctx); })
      .Field("floats", [](Material& m, const nlohmann::json& j,
                          LoadContext& ctx) { ReadFloats(m.MutableProperties(), j, ctx); });

  // Fields that name a member directly are read by the codec of that member's type, so "mesh"
  // takes the names listed for MeshKind above. The lambdas are for values that must go through a
  // method.
  registry.Register<MeshRenderer>("MeshRenderer")
      .Field("mesh", &MeshRenderer::mesh)
      .Field("size", &MeshRenderer::size)
      .Field("center", &MeshRenderer::center)
      .Field("material", &MeshRenderer::material)
      .Field("color",
             [](MeshRenderer& r, const nlohmann::json& j, LoadContext& ctx) {
               Color c;
               FieldCodec<Color>::Read(j, c, ctx);
               // "color" is shorthand for the property "_Color", set on this renderer and not on
               // the material it refers to.
               r.SetPropertyColor(PropertyId("_Color"), c);
             })
      .Field("floats",
             [](MeshRenderer& r, const nlohmann::json& j, LoadContext& ctx) { ReadFloats(r.MutableBlock(), j, ctx); });

  using PE = ParticleEmitter;
  // The settings sit inside the nested `def`, which a pointer to a member of the emitter cannot
  // reach, so each field has a lambda that passes the inner member to its codec. "burst" and
  // "maxParticles" are held to 0..10000, so 20000 is refused while 10000 passes. "speed",
  // "spread", "gravityScale" and "size" declare no range, so negative numbers reach the emitter.
  registry.Register<PE>("ParticleEmitter")
      .Field("duration", [](PE& e, const nlohmann::json& j, LoadContext& c) { FieldCodec<float>::Read(j, e.def.duration, c); })
      .Field("loop", [](PE& e, const nlohmann::json& j, LoadContext& c) { FieldCodec<bool>::Read(j, e.def.loop, c); })
      .Field("playOnEnable",
             [](PE& e, const nlohmann::json& j, LoadContext& c) { FieldCodec<bool>::Read(j, e.def.playOnEnable, c); })
      .Field("burst", [](PE& e, const nlohmann::json& j, LoadContext& c) { FieldCodec<int>::Read(j, e.def.burst, c); })
      .Range(0, kMaxSprites)
      .Field("rate", [](PE& e, const nlohmann::json& j, LoadContext& c) { FieldCodec<float>::Read(j, e.def.rate, c); })
      .AtLeast(0)
      .Field("lifetime", [](PE& e, const nlohmann::json& j, LoadContext& c) { FieldCodec<float>::Read(j, e.def.lifetime, c); })
      .AtLeast(0)
      .Field("speed", [](PE& e, const nlohmann::json& j, LoadContext& c) { FieldCodec<float>::Read(j, e.def.speed, c); })
      .Field("spread", [](PE& e, const nlohmann::json& j, LoadContext& c) { FieldCodec<float>::Read(j, e.def.spread, c); })
      .Field("gravityScale",
             [](PE& e, const nlohmann::json& j, LoadContext& c) { FieldCodec<float>::Read(j, e.def.gravityScale, c); })
      .Field("size", [](PE& e, const nlohmann::json& j, LoadContext& c) { FieldCodec<float>::Read(j, e.def.size, c); })
      .Field("color", [](PE& e, const nlohmann::json& j, LoadContext& c) { FieldCodec<Color>::Read(j, e.def.color, c); })
      .Field("maxParticles",
             [](PE& e, const nlohmann::json& j, LoadContext& c) { FieldCodec<int>::Read(j, e.def.maxParticles, c); })
      .Range(0, kMaxSprites)
      .Field("seed", [](PE& e, const nlohmann::json& j, LoadContext& c) { FieldCodec<uint32_t>::Read(j, e.def.seed, c); })
      .Operation("Play", &PE::Play);

  registry.Register<Animator>("Animator")
      .Field("states", &Animator::states)
      .Field("defaultState", &Animator::defaultState);

  // "level" is read into a local and handed to SetLevel, which clamps it to 0..1. A file that says
  // 1.5 therefore loads as 1 without an error, unlike the ranged fields of the other components,
  // which refuse a value outside their limits.
  registry.Register<LiquidVolume>("LiquidVolume")
      .Field("color", &LiquidVolume::color)
      .Field("diameter", &LiquidVolume::diameter)
      .Field("level", [](LiquidVolume& l, const nlohmann::json& j, LoadContext& ctx) {
        float v = 0;
        FieldCodec<float>::Read(j, v, ctx);
        l.SetLevel(v);
      });

  // Counts, rate, lifetime and radius may be 0 but not negative, and "maxDrops" also has the
  // sprite limit as its top. "speed", "scatter" and "gravityScale" are left unbounded, so a
  // negative value is accepted. "Spawn" becomes available to action lists under that name.
  registry.Register<DropSpawner>("DropSpawner")
      .Field("source", &DropSpawner::source)
      .Field("dropsPerLevel", &DropSpawner::dropsPerLevel)
      .AtLeast(0)
      .Field("rate", &DropSpawner::rate)
      .AtLeast(0)
      .Field("lifetime", &DropSpawner::lifetime)
      .AtLeast(0)
      .Field("radius", &DropSpawner::radius)
      .AtLeast(0)
      .Field("speed", &DropSpawner::speed)
      .Field("scatter", &DropSpawner::scatter)
      .Field("gravityScale", &DropSpawner::gravityScale)
      .Field("color", &DropSpawner::color)
      .Field("maxDrops", &DropSpawner::maxDrops)
      .Range(0, kMaxSprites)
      .Field("seed", &DropSpawner::seed)
      .Operation("Spawn", &DropSpawner::Spawn);
}

}  // namespace engine
