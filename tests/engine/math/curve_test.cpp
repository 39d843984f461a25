#include <gtest/gtest.h>

#include "engine/math/curve.h"

namespace engine {
namespace {

TEST(Curve, FlatTangentsGiveSmoothstepAndEndsHold) {
  const Curve c({{1, 20}, {0, 10}});  // out of order on purpose
  struct Case {
    float t, expected;
  };
  const Case cases[] = {{-1, 10}, {0, 10}, {0.25f, 10 + 10 * (3 * 0.0625f - 2 * 0.015625f)}, {0.5f, 15}, {1, 20}, {9, 20}};
  for (const Case& k : cases) EXPECT_NEAR(c.Evaluate(k.t), k.expected, 1e-5f) << "t " << k.t;
  EXPECT_FLOAT_EQ(Curve().Evaluate(3), 0);
}

TEST(Curve, TangentsAreSlopesPerUnitTime) {
  // A straight line from (0, 0) to (2, 4) has slope 2 at both keys: the curve must stay on it.
  const Curve line({{0, 0, 2, 2}, {2, 4, 2, 2}});
  for (float t : {0.3f, 1.0f, 1.7f}) EXPECT_NEAR(line.Evaluate(t), 2 * t, 1e-5f);
}

TEST(Curve, MovingAKeyKeepsTheKeysSorted) {
  Curve c({{0, 0}, {1, 1}, {2, 2}});
  EXPECT_EQ(c.MoveKey(0, {3, 5}), 2u);
  EXPECT_FLOAT_EQ(c.Keys().front().time, 1);
  EXPECT_THROW(c.MoveKey(7, {}), std::out_of_range);
}

}  // namespace
}  // namespace engine
