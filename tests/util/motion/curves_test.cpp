/*
 * Checks a keyed float ramp that interpolates linearly, and a set of three curves, one per axis,
 * that together give a vector. The per-axis curves are filled from an inspector's start and end
 * vectors, by moving a key, and from scene data in JSON. Results are compared with numbers worked
 * out by hand, so a change to interpolation or to the handling of the ends shows up here.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/runtime.h"
#include "engine/scene_data/loader.h"
#include "engine/scene_data/registry.h"
#include "util/motion/animation_curver.h"
#include "util/motion/float_gradiant.h"
#include "util/register_util.h"

namespace util {
namespace {

// The key at 1 is inserted before the one at 0, yet ends up after it. The two sides outside the
// keys differ: above the last key its value 20 is held, but below the first the result is 0, not
// 10. Between them, 0.25 gives 10 + 0.25 * 10 = 12.5.
TEST(FloatGradiant, RampsBetweenSortedKeys) {
  FloatGradiant ramp;
  EXPECT_FALSE(ramp.keyValues.has_value());
  for (float p : {-1.0f, 0.0f, 0.5f, 3.0f}) EXPECT_EQ(ramp.GetInterpolatedValue(p), 0.0f);
  ramp.InsertKey({1, 20});
  ramp.InsertKey({0, 10});
  ASSERT_EQ(ramp.keyValues->size(), 2u);
  EXPECT_EQ((*ramp.keyValues)[0].key, 0.0f);
  EXPECT_EQ((*ramp.keyValues)[1].key, 1.0f);
  struct Case {
    float percent, expected;
  };
  for (const Case& c : {Case{0.5f, 15}, Case{1, 20}, Case{2, 20}, Case{-0.1f, 0}, Case{0, 10}, Case{0.25f, 12.5f}}) {
    EXPECT_FLOAT_EQ(ramp.GetInterpolatedValue(c.percent), c.expected) << c.percent;
  }
  // Two keys at one place: the lower one's value there, no division by zero.
  ramp.InsertKey({0.5f, 100});
  ramp.InsertKey({0.5f, 100});
  EXPECT_FLOAT_EQ(ramp.GetInterpolatedValue(0.5f), 100);
  // Half-way from 100 at 0.5 to 20 at 1: (100 + 20) / 2 = 60.
  EXPECT_FLOAT_EQ(ramp.GetInterpolatedValue(0.75f), 60);
  // The value takes no part in the order, so {1, 5} and {1, 7} compare equal.
  EXPECT_EQ(FloatKeyValueComparer{}.Compare({1, 0}, {2, 0}), -1);
  EXPECT_EQ(FloatKeyValueComparer{}.Compare({2, 0}, {1, 0}), 1);
  EXPECT_EQ(FloatKeyValueComparer{}.Compare({1, 5}, {1, 7}), 0);
}

TEST(AnimationCurver, CreateAnimDatasMakesSmoothLinesPerAxis) {
  engine::Runtime rt;
  auto& inspector = rt.GetScene().CreateNode("cam").AddComponent<AnimatedPositionRotationInspector>();
  inspector.endPositions = {2, 4, 6};
  inspector.startRotations = {0, 90, 0};
  inspector.endRotations = {0, 180, 0};
  inspector.animData.movementTime = 3;
  inspector.CreateAnimDatas();
  const engine::Vec3 mid = inspector.animData.posVal.GetEvaluvatedValue(0.5f);
  EXPECT_FLOAT_EQ(mid.x, 1);
  EXPECT_FLOAT_EQ(mid.y, 2);
  EXPECT_FLOAT_EQ(mid.z, 3);
  // Zero tangents: the smooth step 3s² - 2s³ between the keys; the ends held outside them.
  EXPECT_NEAR(inspector.animData.posVal.GetEvaluvatedValue(0.25f).x, 2 * (3 * 0.0625f - 2 * 0.015625f), 1e-5f);
  EXPECT_FLOAT_EQ(inspector.animData.rotVal.GetEvaluvatedValue(2.0f).y, 180);
  EXPECT_FLOAT_EQ(inspector.animData.rotVal.GetEvaluvatedValue(-1.0f).y, 90);
  // The 3 set above is gone: CreateAnimDatas leaves the time at zero, so a caller that wants one
  // sets it afterwards.
  EXPECT_EQ(inspector.animData.movementTime, 0.0f);
}

TEST(AnimationCurver, ChangeKeyOnIndexDropsEveryTangent) {
  const engine::Curve steep({{0, 0, 5, 5}, {1, 1, -3, -3}});
  AnimationCurver curves(steep, steep, steep);
  // The arguments are the key's index, then a new time for each axis, then a new value for each
  // axis.
  curves.ChangeKeyOnIndex(1, 2, 3, 4, 10, 20, 30);
  for (const engine::Curve* c : {&curves.xVal, &curves.yVal, &curves.zVal}) {
    ASSERT_EQ(c->KeyCount(), 2u);
    EXPECT_EQ(c->Keys()[0].time, 0.0f);
    EXPECT_EQ(c->Keys()[0].value, 0.0f);
    EXPECT_EQ(c->Keys()[0].inTangent, 0.0f);
    EXPECT_EQ(c->Keys()[0].outTangent, 0.0f);
  }
  EXPECT_EQ(curves.yVal.Keys()[1].time, 3.0f);
  EXPECT_EQ(curves.zVal.Keys()[1].value, 30.0f);
  EXPECT_FLOAT_EQ(curves.GetEvaluvatedValue(1.0f).x, 5.0f);  // half-way to (2, 10), smooth step
  // A missing key is refused and changes nothing.
  EXPECT_THROW(curves.ChangeKeyOnIndex(2, 0, 0, 0, 0, 0, 0), std::out_of_range);
  EXPECT_EQ(curves.xVal.Keys()[1].value, 10.0f);
}

TEST(AnimationCurver, TheInspectorIsReadFromSceneFiles) {
  // The registry is shared by the whole process. The types must be in it before loading, because
  // the scene text names its component by type.
  engine::ComponentRegistry& registry = engine::ComponentRegistry::Global();
  engine::RegisterEngineComponents(registry);
  RegisterUtilComponents(registry);
  engine::Runtime rt;
  engine::LoadScene(rt.GetScene(), nlohmann::json::parse(R"({"nodes": [{"name": "cam", "components": [
    {"type": "AnimatedPositionRotationInspector", "fields": {"startPositions": [1, 1, 1], "endPositions": [3, 3, 3],
     "animData": {"posVal": {"xVal": [[0, 0], [1, 8]]}, "movementTime": 2}}}]}]})"),
                    "cam.json");
  auto* inspector = rt.GetScene().FindComponent<AnimatedPositionRotationInspector>();
  ASSERT_NE(inspector, nullptr);
  // The 8 comes from the stored curve, not the 3 of endPositions, and the time stays 2:
  // CreateAnimDatas, which zeroes it, is not run by loading.
  EXPECT_FLOAT_EQ(inspector->animData.posVal.GetEvaluvatedValue(1).x, 8);
  EXPECT_EQ(inspector->animData.movementTime, 2.0f);
  engine::Runtime other;
  try {
    engine::LoadScene(other.GetScene(), nlohmann::json::parse(R"({"nodes": [{"name": "cam", "components": [
      {"type": "AnimatedPositionRotationInspector", "fields": {"animData": {"rotVal": {"yVal": "flat"}}}}]}]})"),
                      "cam.json");
    ADD_FAILURE() << "accepted a curve written as text";
  } catch (const engine::SceneDataError& e) {
    EXPECT_EQ(e.Pointer(), "/nodes/0/components/0/fields/animData/rotVal/yVal");
  }
}

}  // namespace
}  // namespace util
