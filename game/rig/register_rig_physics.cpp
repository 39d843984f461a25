/*
 * Makes the rig's physics components known to the scene-data registry and teaches the loader to
 * read their drive settings from JSON. The two `FieldCodec` specialisations come first because C++
 * requires them to be declared before a use that would instantiate the general template, and the
 * drive fields registered below have these types. Both codecs write only the members present in
 * the JSON, so whatever the component's constructor set survives for the rest.
 */
#include "game/rig/register_rig_physics.h"

#include <limits>
#include <string>

#include "engine/physics/rigid_body.h"
#include "engine/physics/rope.h"
#include "engine/scene_data/registry.h"
#include "game/rig/force_params.h"
#include "game/rig/placement_matching.h"
#include "game/rig/select_and_move_drag_object.h"
#include "game/rig/spring_connection.h"
#include "game/rig/spring_object_mid_finder.h"
#include "game/rig/target_matching.h"

namespace engine {

/// {"X": true, "Y": true, "Z": false}; a missing axis stays on.
template <>
struct FieldCodec<game::EnableAxes> {
  // An absent axis is skipped, but one that is present must be a boolean: {"Z": false} leaves X
  // and Y as they were and switches Z off, while {"X": null} counts as present and is reported at
  // "/X".
  static void Read(const nlohmann::json& j, game::EnableAxes& out, LoadContext& ctx) {
    if (!j.is_object()) ctx.Fail("an object with booleans X, Y, Z");
    for (auto [name, slot] : {std::pair{"X", &out.X}, std::pair{"Y", &out.Y}, std::pair{"Z", &out.Z}}) {
      // This test must come before the lookup: `operator[]` on a const JSON object has undefined
      // behaviour for a missing key.
      if (!j.contains(name)) continue;
      if (!j[name].is_boolean()) ctx.Fail("a boolean", std::string("/") + name);
      *slot = j[name].get<bool>();
    }
  }
};

/// {"Spring": 1000, "Damper": 50, "ForceLimit": "Infinity", "EnableAxes": {...}}; missing members
/// keep their defaults. `ForceLimit` is a number or the text "Infinity".
template <>
struct FieldCodec<game::ForceParams> {
  // Reads a partial object in place: {"Spring": 200} changes the spring and keeps the damper,
  // limit and axes already in `out`.
  static void Read(const nlohmann::json& j, game::ForceParams& out, LoadContext& ctx) {
    if (!j.is_object()) ctx.Fail("an object with Spring, Damper, ForceLimit, EnableAxes");
    for (auto [name, slot] : {std::pair{"Spring", &out.Spring}, std::pair{"Damper", &out.Damper}}) {
      if (!j.contains(name)) continue;
      if (!j[name].is_number()) ctx.Fail("a number", std::string("/") + name);
      *slot = j[name].get<float>();
    }
    // JSON has no literal for infinity, hence the text form.
    if (j.contains("ForceLimit")) {
      const auto& v = j["ForceLimit"];
      if (v.is_number()) {
        out.ForceLimit = v.get<float>();
      } else if (v.is_string() && v.get<std::string>() == "Infinity") {
        // An infinite limit switches the clamp off: the drive compares the squared force with the
        // squared limit, and no finite force exceeds infinity.
        out.ForceLimit = std::numeric_limits<float>::infinity();
      } else {
        ctx.Fail("a number or \"Infinity\"", "/ForceLimit");
      }
    }
    if (j.contains("EnableAxes")) {
      // Errors below point at the object itself; the member name is in the message.
      FieldCodec<game::EnableAxes>::Read(j["EnableAxes"], out.EnableAxes, ctx);
    }
  }
};

}  // namespace engine

namespace game {

namespace {

// Adds the settings shared by every target drive. Even when written as `&T::IgnoreMass`, an
// inherited member's pointer has the base class's type, so the casts are what make it match a
// builder for `T`.
template <class T>
void DriveFields(engine::ComponentTypeBuilder<T>& b) {
  // The members live in the base class: name them as members of `T` for the builder.
  b.Field("IgnoreMass", static_cast<bool T::*>(&T::IgnoreMass))
      .Field("PositionDrive", static_cast<ForceParams T::*>(&T::PositionDrive))
      .Field("RotationDrive", static_cast<ForceParams T::*>(&T::RotationDrive));
}

}  // namespace

void RegisterRigPhysicsComponents(engine::ComponentRegistry& registry) {
  // `rbA`, `rbB` and `initialPositionA` are not offered, since `OnStart` overwrites them from the
  // two nodes.
  registry.Register<SpringConnection>("SpringConnection")
      .Field("TransformA", &SpringConnection::TransformA)
      .Field("TransformB", &SpringConnection::TransformB)
      .Field("maxDistLength", &SpringConnection::maxDistLength)
      .Field("springForce", &SpringConnection::springForce)
      .Field("damping", &SpringConnection::damping)
      .Operation("ResetPosition", &SpringConnection::ResetPosition);

  registry.Register<SpringObjectMidFinder>("SpringObjectMidFinder")
      .Field("transforms", &SpringObjectMidFinder::transforms)
      .Field("itemMoveSpeed", &SpringObjectMidFinder::itemMoveSpeed)
      .Operation("SetToMiddle", &SpringObjectMidFinder::SetToMiddle);

  // The builder is kept in a variable because `DriveFields` takes it by non-const reference; the
  // type's own field is then added to the same builder.
  auto target = registry.Register<TargetMatching>("TargetMatching");
  DriveFields(target);
  target.Field("Target", &TargetMatching::Target);

  // `PlacementMatching` rereads both target fields each physics step, so a value written during
  // play takes effect on the next one.
  auto placement = registry.Register<PlacementMatching>("PlacementMatching");
  DriveFields(placement);
  placement.Field("TargetPosition", &PlacementMatching::TargetPosition)
      .Field("TargetRotation", &PlacementMatching::TargetRotation);

  // The grab state (`isFollowingMouse`, `screenPoint`, `offset`, `isSnap`) is left out: `OnStart`
  // and `OnPointerDown` set it.
  registry.Register<SelectAndMoveDragObject>("SelectAndMoveDragObject")
      .Field("mRope", &SelectAndMoveDragObject::mRope)
      .Field("mRgbd", &SelectAndMoveDragObject::mRgbd)
      .Field("targetMatching", &SelectAndMoveDragObject::targetMatching)
      .Field("stdColor", &SelectAndMoveDragObject::stdColor)
      .Field("redColor", &SelectAndMoveDragObject::redColor)
      .Field("minLengthValue", &SelectAndMoveDragObject::minLengthValue)
      .Field("maxLengthValue", &SelectAndMoveDragObject::maxLengthValue);
}

}  // namespace game
