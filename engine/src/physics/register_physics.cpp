// Scene-file names and fields of the physics components.

#include <array>
#include <string_view>
#include <utility>

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/rope.h"
#include "engine/scene_data/registry.h"

namespace engine {

template <>
struct EnumNames<RopeEnd> {
  // These strings are the spelling used in scene files, so changing one breaks the scenes that
  // contain it.
  static constexpr std::array<std::pair<std::string_view, RopeEnd>, 2> kValues{
      {{"Start", RopeEnd::Start}, {"End", RopeEnd::End}}};
};

/// Axis switches are written [x, y, z] as booleans.
template <>
struct FieldCodec<AxisFlags> {
  // The flags are gathered in a local array and assigned together at the end. For freezePosition,
  // [true, false, true] locks x and z and leaves y free.
  static void Read(const nlohmann::json& j, AxisFlags& out, LoadContext& ctx) {
    if (!j.is_array() || j.size() != 3) ctx.Fail("an array of 3 booleans");
    bool v[3];
    for (size_t i = 0; i < 3; ++i) {
      // The suffix names the entry at fault, counted from zero: a number in the middle place is
      // reported at "/1".
      if (!j[i].is_boolean()) ctx.Fail("a boolean", "/" + std::to_string(i));
      v[i] = j[i].get<bool>();
    }
    out = {v[0], v[1], v[2]};
  }
};

namespace {

// Ropes cost about 6.5 µs per segment and step: a thousand segments is one rope eating a frame of
// its own, far past any level, and the count that Bullet is asked to allocate stays small.
constexpr double kMaxRopeSegments = 1000;
constexpr double kMaxRopeIterations = 128;

// Turns a typed setter into a field reader: the codec for V parses the JSON into a local, which
// then goes to the setter. T and V are named by the caller and Set is deduced. The setter is
// captured by value because the returned function outlives this call.
template <class T, class V, class Set>
auto Setter(Set set) {
  return std::function<void(T&, const nlohmann::json&, LoadContext&)>(
      [set](T& c, const nlohmann::json& j, LoadContext& ctx) {
        V v{};
        FieldCodec<V>::Read(j, v, ctx);
        set(c, v);
      });
}

// Fields shared by the three collider types. It is a template because the builder's type depends
// on the component, and it takes the builder by reference so that the caller can go on adding
// fields of its own.
template <class T>
void ColliderFields(ComponentTypeBuilder<T>& b) {
  b.Field("isTrigger", Setter<T, bool>([](T& c, bool v) { c.SetTrigger(v); }))
      .Field("center", Setter<T, Vec3>([](T& c, Vec3 v) { c.SetCenter(v); }));
}

}  // namespace

// Sizes, masses, dampings and counts that make no physical sense are refused when a scene is read.
void RegisterPhysicsComponents(ComponentRegistry& registry) {
  using RB = RigidBody;
  // Each limit applies to the field just before it, so a new field must not be put between a field
  // and its AtLeast. Values go through the component's own setters, so loading marks the node or
  // applies settings just as a call from code does. Setting inertiaTensor also switches on the
  // override, after which the moments worked out from the shape are no longer reported.
  registry.Register<RigidBody>("RigidBody")
      .Field("mass", Setter<RB, float>([](RB& c, float v) { c.SetMass(v); }))
      .AtLeast(0)
      .Field("isKinematic", Setter<RB, bool>([](RB& c, bool v) { c.SetKinematic(v); }))
      .Field("useGravity", Setter<RB, bool>([](RB& c, bool v) { c.SetUseGravity(v); }))
      .Field("freezePosition", Setter<RB, AxisFlags>([](RB& c, AxisFlags v) { c.SetFrozenPosition(v); }))
      .Field("freezeRotation", Setter<RB, AxisFlags>([](RB& c, AxisFlags v) { c.SetFrozenRotation(v); }))
      .Field("linearDamping", Setter<RB, float>([](RB& c, float v) { c.SetLinearDamping(v); }))
      .AtLeast(0)
      .Field("angularDamping", Setter<RB, float>([](RB& c, float v) { c.SetAngularDamping(v); }))
      .AtLeast(0)
      .Field("maxAngularVelocity", Setter<RB, float>([](RB& c, float v) { c.SetMaxAngularVelocity(v); }))
      .AtLeast(0)
      .Field("inertiaTensor", Setter<RB, Vec3>([](RB& c, Vec3 v) { c.SetInertiaTensor(v); }))
      .AtLeast(0);

  // The builder is kept in a variable because ColliderFields needs an lvalue; the size is then
  // chained on the same builder.
  auto box = registry.Register<BoxCollider>("BoxCollider");
  ColliderFields(box);
  box.Field("size", Setter<BoxCollider, Vec3>([](BoxCollider& c, Vec3 v) { c.SetSize(v); })).AtLeast(0);

  auto sphere = registry.Register<SphereCollider>("SphereCollider");
  ColliderFields(sphere);
  sphere.Field("radius", Setter<SphereCollider, float>([](SphereCollider& c, float v) { c.SetRadius(v); })).AtLeast(0);

  auto capsule = registry.Register<CapsuleCollider>("CapsuleCollider");
  ColliderFields(capsule);
  // Radius and height are each checked alone, with no check here of one against the other. The
  // direction is a whole number from 0 to 2.
  capsule.Field("radius", Setter<CapsuleCollider, float>([](CapsuleCollider& c, float v) { c.SetRadius(v); }))
      .AtLeast(0)
      .Field("height", Setter<CapsuleCollider, float>([](CapsuleCollider& c, float v) { c.SetHeight(v); }))
      .AtLeast(0)
      .Field("direction", Setter<CapsuleCollider, int>([](CapsuleCollider& c, int v) { c.SetDirection(v); }))
      .Range(0, 2);

  // The start and end nodes are read straight into the rope's definition, not through a local as
  // Setter does, so the codec works on the lasting field itself. Most other values are plain
  // writes to the definition too, while collisions, damping and color go through the rope's
  // setters. The segment range begins at 1, since a rope with none has no length to simulate, and
  // stiffness, anchorHardness and damping are held between 0 and 1.
  registry.Register<Rope>("Rope")
      .Field("start", [](Rope& c, const nlohmann::json& j,
                         LoadContext& ctx) { FieldCodec<Node*>::Read(j, c.MutableDef().start, ctx); })
      .Field("end", [](Rope& c, const nlohmann::json& j,
                       LoadContext& ctx) { FieldCodec<Node*>::Read(j, c.MutableDef().end, ctx); })
      .Field("segments", Setter<Rope, int>([](Rope& c, int v) { c.MutableDef().segments = v; }))
      .Range(1, kMaxRopeSegments)
      .Field("mass", Setter<Rope, float>([](Rope& c, float v) { c.MutableDef().mass = v; }))
      .AtLeast(0)
      .Field("restLength", Setter<Rope, float>([](Rope& c, float v) { c.MutableDef().restLength = v; }))
      .AtLeast(0)
      .Field("slack", Setter<Rope, float>([](Rope& c, float v) { c.MutableDef().slack = v; }))
      .AtLeast(0)
      .Field("iterations", Setter<Rope, int>([](Rope& c, int v) { c.MutableDef().iterations = v; }))
      .Range(1, kMaxRopeIterations)
      .Field("stiffness", Setter<Rope, float>([](Rope& c, float v) { c.MutableDef().stiffness = v; }))
      .Range(0, 1)
      .Field("anchorHardness", Setter<Rope, float>([](Rope& c, float v) { c.MutableDef().anchorHardness = v; }))
      .Range(0, 1)
      .Field("margin", Setter<Rope, float>([](Rope& c, float v) { c.MutableDef().margin = v; }))
      .AtLeast(0)
      .Field("collisions", Setter<Rope, bool>([](Rope& c, bool v) { c.SetCollisions(v); }))
      .Field("damping", Setter<Rope, float>([](Rope& c, float v) { c.SetDamping(v); }))
      .Range(0, 1)
      .Field("collideWithStartBody",
             Setter<Rope, bool>([](Rope& c, bool v) { c.MutableDef().collideWithStartBody = v; }))
      .Field("collideWithEndBody", Setter<Rope, bool>([](Rope& c, bool v) { c.MutableDef().collideWithEndBody = v; }))
      .Field("color", Setter<Rope, Color>([](Rope& c, Color v) { c.SetColor("_Color", v); }));

  // Ties a connection to a rope found by reference. The rope may not be known yet when this field
  // is read, so the lookup is handed to the load context with a callback instead of being done by
  // a codec.
  registry.Register<RopeConnection>("RopeConnection")
      .Field("rope",
             [](RopeConnection& c, const nlohmann::json& j, LoadContext& ctx) {
               // A pointer copied into the callback stays usable after this reader has returned,
               // as long as the component itself stays where it is.
               RopeConnection* self = &c;
               ctx.ResolveComponent(
                   j,
                   [self](Component* comp) {
                     // A reference to nothing counts as valid and leaves the connection without a
                     // rope.
                     if (!comp) return true;
                     auto* r = dynamic_cast<Rope*>(comp);
                     if (r) self->SetRope(r);
                     // The result tells whether the type fitted: a reference to a RigidBody fails
                     // the cast, leaves the rope unset and returns false, which goes with the
                     // expected text below.
                     return r != nullptr;
                   },
                   "a reference to a Rope");
             })
      .Field("end", Setter<RopeConnection, RopeEnd>([](RopeConnection& c, RopeEnd v) { c.SetEnd(v); }));
}

}  // namespace engine
