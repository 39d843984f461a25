#include <gtest/gtest.h>

#include "engine/math/quat.h"

namespace engine {
namespace {

void ExpectNear(Vec3 a, Vec3 b, float tol = 1e-4f) {
  EXPECT_NEAR(a.x, b.x, tol);
  EXPECT_NEAR(a.y, b.y, tol);
  EXPECT_NEAR(a.z, b.z, tol);
}

void ExpectSameRotation(Quat a, Quat b) { EXPECT_NEAR(std::fabs(Quat::Dot(a, b)), 1.0f, 1e-5f); }

TEST(Euler, AppliesZThenXThenY) {
  // z first turns right into up, then x turns up into forward; x first would leave right alone.
  ExpectNear(Quat::Euler(90, 0, 90) * Vec3::Right(), Vec3::Forward());
  // y last: forward (from the x turn of up) is turned about y into right.
  ExpectNear(Quat::Euler(90, 90, 0) * Vec3::Up(), Vec3::Right());
  const Vec3 e{30, 40, 50};
  ExpectSameRotation(Quat::Euler(e), Quat::AngleAxis(40, Vec3::Up()) * Quat::AngleAxis(30, Vec3::Right()) *
                                         Quat::AngleAxis(50, Vec3::Forward()));
}

TEST(Euler, ReadBackIsNormalisedTo0To360AndRoundTrips) {
  struct Case {
    Vec3 in, expected;
  };
  const Case cases[] = {
      {{-90, 0, 0}, {270, 0, 0}}, {{0, -45, 0}, {0, 315, 0}}, {{0, 0, -10}, {0, 0, 350}},
      {{10, 20, 30}, {10, 20, 30}}, {{0, 360, 0}, {0, 0, 0}}, {{45, 400, -720}, {45, 40, 0}},
  };
  for (const Case& c : cases) {
    const Vec3 back = Quat::Euler(c.in).ToEuler();
    for (float v : {back.x, back.y, back.z}) {
      EXPECT_GE(v, 0.0f);
      EXPECT_LT(v, 360.0f);
    }
    EXPECT_NEAR(math::DeltaAngle(back.x, c.expected.x), 0, 2e-3f);
    EXPECT_NEAR(math::DeltaAngle(back.y, c.expected.y), 0, 2e-3f);
    EXPECT_NEAR(math::DeltaAngle(back.z, c.expected.z), 0, 2e-3f);
  }
  // Any angles come back as the same rotation, including straight up and down.
  for (float x = -170; x <= 180; x += 37.5f) {
    for (float y = -180; y <= 180; y += 51) {
      for (float z = -90; z <= 270; z += 43) {
        ExpectSameRotation(Quat::Euler(Quat::Euler(x, y, z).ToEuler()), Quat::Euler(x, y, z));
      }
    }
  }
  ExpectSameRotation(Quat::Euler(Quat::Euler(90, 30, 20).ToEuler()), Quat::Euler(90, 30, 20));
}

TEST(Normalize, LengthOfOneHundredThousandthOrLessBecomesZero) {
  EXPECT_EQ(Vec3(0.00001f, 0, 0).Normalized(), Vec3::Zero());
  EXPECT_EQ(Vec3(0.000005f, 0.000005f, 0).Normalized(), Vec3::Zero());
  ExpectNear(Vec3(0.00002f, 0, 0).Normalized(), Vec3::Right());
  EXPECT_EQ(Vec2(0, 0.00001f).Normalized(), Vec2());
}

TEST(QuatLerp, InterpolatesAlongTheShorterArcAndStaysUnit) {
  const Quat a = Quat::Euler(0, 10, 0);
  const Quat b = Quat::Euler(0, 350, 0);
  const Quat negB{-b.x, -b.y, -b.z, -b.w};  // the same rotation with the other sign
  for (Quat target : {b, negB}) {
    const Quat mid = Quat::Lerp(a, target, 0.5f);
    EXPECT_NEAR(Quat::Dot(mid, mid), 1.0f, 1e-5f);
    ExpectSameRotation(mid, Quat::Identity());
  }
  ExpectSameRotation(Quat::Lerp(a, b, 2.0f), b);  // t is clamped
}

}  // namespace
}  // namespace engine
