/*
 * Checks easing curves from three sides: by type number through `Evaluate`, by calling the curve
 * functions directly, and by name through `FromName`. The first test sweeps the types from 0 up to
 * `kEaseTypeCount` and checks ends, clamping and range, with `Overshoots` deciding which range
 * rule applies. The second compares single points with known results, and the third ties the type
 * numbers to their names. The tests share no state, so their order does not matter.
 */
#include "engine/tween/ease.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace engine {
namespace {

// A type missing from this list falls to the default and is held to 0..1, so a new curve that
// overshoots has to be added here or the range check fails for it.
bool Overshoots(EaseType type) {
  switch (type) {
    case EaseType::Spring:
    case EaseType::InBack:
    case EaseType::OutBack:
    case EaseType::InOutBack:
    case EaseType::InElastic:
    case EaseType::OutElastic:
    case EaseType::InOutElastic: return true;
    default: return false;
  }
}

TEST(Ease, EveryCurveRunsFromZeroToOneAndOnlyBackElasticAndSpringLeaveTheRange) {
  for (int i = 0; i < kEaseTypeCount; ++i) {
    const auto type = static_cast<EaseType>(i);
    SCOPED_TRACE(std::string(Ease::Name(type)));
    EXPECT_NEAR(Ease::Evaluate(type, 0.0f), 0.0f, 1e-6f);
    EXPECT_NEAR(Ease::Evaluate(type, 1.0f), 1.0f, 1e-6f);
    // Outside 0..1 the input is clamped.
    EXPECT_NEAR(Ease::Evaluate(type, -0.5f), 0.0f, 1e-6f);
    EXPECT_NEAR(Ease::Evaluate(type, 3.0f), 1.0f, 1e-6f);
    // Both bounds start at the curve's end values and can only widen, so a curve that stays in
    // range leaves them at 0 and 1.
    float lo = 0, hi = 1;
    for (int s = 0; s <= 1000; ++s) {
      const float v = Ease::Evaluate(type, static_cast<float>(s) / 1000.0f);
      lo = std::min(lo, v);
      hi = std::max(hi, v);
    }
    if (Overshoots(type)) {
      // Leaving the range on one side is enough, since an in form may dip below 0 while an out
      // form rises above 1. The 0.01 margin keeps rounding noise from counting as overshoot.
      EXPECT_TRUE(lo < -0.01f || hi > 1.01f) << lo << " .. " << hi;
    } else {
      EXPECT_GE(lo, -1e-6f);
      EXPECT_LE(hi, 1.0f + 1e-6f);
    }
  }
}

TEST(Ease, KnownValuesOfTheStandardCurves) {
  struct Case {
    float (*curve)(float);
    float t;
    float expected;
  };
  const Case cases[] = {
      {Ease::Linear, 0.3f, 0.3f},
      {Ease::InQuad, 0.5f, 0.25f},
      {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InOutQuad, 0.25f, 0.125f},
      {Ease::InCubic, 0.5f, 0.125f},
      {Ease::OutCubic, 0.5f, 0.875f},
      {Ease::InQuart, 0.5f, 0.0625f},
      {Ease::InQuint, 0.5f, 0.03125f},
      {Ease::InOutQuint, 0.75f, 0.984375f},
      {Ease::OutSine, 0.5f, 0.70710678f},
      {Ease::InOutSine, 0.5f, 0.5f},
      {Ease::InExpo, 0.5f, 0.03125f},
      {Ease::OutExpo, 0.5f, 0.96875f},
      {Ease::OutCirc, 0.5f, 0.8660254f},
      {Ease::OutBounce, 1.0f / 2.75f, 1.0f},
      {Ease::OutBounce, 2.0f / 2.75f, 1.0f},
      {Ease::InOutBounce, 0.5f, 0.5f},
      {Ease::InOutElastic, 0.5f, 0.5f},
      {Ease::InOutBack, 0.5f, 0.5f},
      // The back curve's overshoot of about 10 %.
      {Ease::OutBack, 0.6f, 1.0993517f},
      // The elastic curve's first peak at t = p / 2 (p = 0.3): 1 + 2^-1.5.
      {Ease::OutElastic, 0.15f, 1.3535534f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.curve(c.t), c.expected, 2e-4f) << "t=" << c.t;
  }
  // In and out forms mirror each other.
  for (float t : {0.1f, 0.37f, 0.8f}) {
    // At t = 0.1 the in form must equal 1 minus the out form at 0.9, so changing one of a pair
    // alone fails here.
    EXPECT_NEAR(Ease::InBounce(t), 1.0f - Ease::OutBounce(1.0f - t), 1e-6f);
    EXPECT_NEAR(Ease::InElastic(t), 1.0f - Ease::OutElastic(1.0f - t), 1e-5f);
    EXPECT_NEAR(Ease::InCirc(t), 1.0f - Ease::OutCirc(1.0f - t), 1e-6f);
  }
}

TEST(Ease, NamesFollowTheOrderOfTheStoredNumbers) {
  // These fixed points catch an enumerator inserted or moved in the middle: one added before
  // `Linear` would shift it from 21 to 22.
  EXPECT_EQ(static_cast<int>(EaseType::InOutCirc), 20);
  EXPECT_EQ(static_cast<int>(EaseType::Linear), 21);
  EXPECT_EQ(static_cast<int>(EaseType::Spring), 22);
  EXPECT_EQ(static_cast<int>(EaseType::InBounce), 23);
  EXPECT_EQ(static_cast<int>(EaseType::InOutElastic), 31);
  std::set<std::string> names;
  for (int i = 0; i < kEaseTypeCount; ++i) {
    const auto type = static_cast<EaseType>(i);
    EaseType back{};
    ASSERT_TRUE(Ease::FromName(Ease::Name(type), back));
    EXPECT_EQ(back, type);
    names.insert(std::string(Ease::Name(type)));
  }
  EXPECT_EQ(names.size(), static_cast<size_t>(kEaseTypeCount));
  EaseType unused{};
  // The lower-case first letter must make the lookup fail, so names are matched with their case.
  EXPECT_FALSE(Ease::FromName("outElastic", unused));
  // A number past the table eases linearly instead of reading beyond it.
  EXPECT_FLOAT_EQ(Ease::Evaluate(static_cast<EaseType>(99), 0.4f), 0.4f);
}

}  // namespace
}  // namespace engine
