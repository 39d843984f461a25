/*
 * Connects the motion utilities to the scene system by defining how two animation structs are read
 * from JSON and by registering one component with its fields and an operation. The struct readers
 * hand each member on to ReadMember. Both specializations must be declared before any code that
 * would instantiate FieldCodec for those types.
 */
#include "util/register_util.h"

#include "engine/scene_data/member_codec.h"
#include "engine/scene_data/registry.h"
#include "util/motion/animation_curver.h"

namespace engine {

/// {"xVal": CURVE, "yVal": CURVE, "zVal": CURVE}; missing axes stay empty.
template <>
struct FieldCodec<util::AnimationCurver> {
  static void Read(const nlohmann::json& j, util::AnimationCurver& out, LoadContext& ctx) {
    // The text names the expected shape, not the error, so keep it a noun phrase when keys change.
    if (!j.is_object()) ctx.Fail("an object with the curves xVal, yVal, zVal");
    ReadMember(j, "xVal", out.xVal, ctx);
    ReadMember(j, "yVal", out.yVal, ctx);
    ReadMember(j, "zVal", out.zVal, ctx);
  }
};

/// {"posVal": CURVES, "rotVal": CURVES, "movementTime": 0}.
template <>
struct FieldCodec<util::CamAnimationDatas> {
  static void Read(const nlohmann::json& j, util::CamAnimationDatas& out, LoadContext& ctx) {
    if (!j.is_object()) ctx.Fail("an object with posVal, rotVal and movementTime");
    ReadMember(j, "posVal", out.posVal, ctx);
    ReadMember(j, "rotVal", out.rotVal, ctx);
    ReadMember(j, "movementTime", out.movementTime, ctx);
  }
};

}  // namespace engine

namespace util {

void RegisterUtilComponents(engine::ComponentRegistry& registry) {
  using A = AnimatedPositionRotationInspector;
  // The strings are independent of the member pointers: renaming a C++ member leaves its
  // registered name unchanged. CreateAnimDatas is only bound here, not run.
  registry.Register<A>("AnimatedPositionRotationInspector")
      .Field("startPositions", &A::startPositions)
      .Field("endPositions", &A::endPositions)
      .Field("startRotations", &A::startRotations)
      .Field("endRotations", &A::endRotations)
      .Field("animData", &A::animData)
      .Operation("CreateAnimDatas", &A::CreateAnimDatas);
}

}  // namespace util
