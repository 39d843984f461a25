/*
 * Maps normalised time to eased progress through a family of curves that run from 0 to 1, and
 * selects them by enum value or by name. Each curve clamps its input first, so times outside the
 * range rest on the end values. The Back, Elastic and Spring curves leave the 0..1 range on the
 * way, so callers must interpolate without clamping to keep the overshoot. One table, indexed by
 * the enum's number, serves Evaluate, Name and FromName alike.
 */
#include "engine/tween/ease.h"

#include <array>
#include <cmath>

#include "engine/math/scalar.h"

namespace engine::Ease {
namespace {

constexpr float kBackOvershoot = 1.70158f;
constexpr float kHalfPi = math::kPi / 2.0f;

float Clamp01(float t) { return math::Clamp01(t); }

}  // namespace

float Linear(float t) { return Clamp01(t); }

float InQuad(float t) {
  t = Clamp01(t);
  return t * t;
}
float OutQuad(float t) {
  t = Clamp01(t);
  // Equals 1 - (1 - t)^2, the mirror of InQuad: 0.5 gives 0.75.
  return t * (2.0f - t);
}
float InOutQuad(float t) {
  t = Clamp01(t);
  // The factor 2 makes both halves meet at 0.5: t = 0.25 gives 0.125 and t = 0.75 gives 0.875. The
  // higher powers below use 4, 8 and 16 for the same reason.
  return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
}

float InCubic(float t) {
  t = Clamp01(t);
  return t * t * t;
}
float OutCubic(float t) {
  const float u = 1.0f - Clamp01(t);
  return 1.0f - u * u * u;
}
float InOutCubic(float t) {
  t = Clamp01(t);
  if (t < 0.5f) return 4.0f * t * t * t;
  const float u = 1.0f - t;
  return 1.0f - 4.0f * u * u * u;
}

float InQuart(float t) {
  t = Clamp01(t);
  return t * t * t * t;
}
float OutQuart(float t) {
  const float u = 1.0f - Clamp01(t);
  return 1.0f - u * u * u * u;
}
float InOutQuart(float t) {
  t = Clamp01(t);
  if (t < 0.5f) return 8.0f * t * t * t * t;
  const float u = 1.0f - t;
  return 1.0f - 8.0f * u * u * u * u;
}

float InQuint(float t) {
  t = Clamp01(t);
  return t * t * t * t * t;
}
float OutQuint(float t) {
  const float u = 1.0f - Clamp01(t);
  return 1.0f - u * u * u * u * u;
}
float InOutQuint(float t) {
  t = Clamp01(t);
  if (t < 0.5f) return 16.0f * t * t * t * t * t;
  const float u = 1.0f - t;
  return 1.0f - 16.0f * u * u * u * u * u;
}

float InSine(float t) { return 1.0f - std::cos(Clamp01(t) * kHalfPi); }
float OutSine(float t) { return std::sin(Clamp01(t) * kHalfPi); }
float InOutSine(float t) { return 0.5f * (1.0f - std::cos(Clamp01(t) * math::kPi)); }

// The exponential curves are exact at the ends (2^-10 would leave a step of 0.001 there).
float InExpo(float t) {
  t = Clamp01(t);
  return t <= 0.0f ? 0.0f : (t >= 1.0f ? 1.0f : std::pow(2.0f, 10.0f * (t - 1.0f)));
}
float OutExpo(float t) {
  t = Clamp01(t);
  return t >= 1.0f ? 1.0f : (t <= 0.0f ? 0.0f : 1.0f - std::pow(2.0f, -10.0f * t));
}
float InOutExpo(float t) {
  t = Clamp01(t);
  if (t <= 0.0f) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  // Both exponents are 0 at t = 0.5, so the halves join at 0.5; t = 0.25 gives 0.5 * 2^-5 =
  // 0.015625.
  return t < 0.5f ? 0.5f * std::pow(2.0f, 20.0f * t - 10.0f) : 1.0f - 0.5f * std::pow(2.0f, -20.0f * t + 10.0f);
}

float InCirc(float t) {
  t = Clamp01(t);
  return 1.0f - std::sqrt(1.0f - t * t);
}
float OutCirc(float t) {
  const float u = Clamp01(t) - 1.0f;
  return std::sqrt(1.0f - u * u);
}
float InOutCirc(float t) {
  t = Clamp01(t) * 2.0f;
  if (t < 1.0f) return 0.5f * (1.0f - std::sqrt(1.0f - t * t));
  // Moves the second half to -1..0, so the root climbs from 0 to 1 and the result from 0.5 to 1.
  t -= 2.0f;
  return 0.5f * (std::sqrt(1.0f - t * t) + 1.0f);
}

// A fading sine is added to t and the sum is scaled by a factor that falls from 2.2 to 1. It
// passes the target early: t = 0.5 gives about 1.05.
float Spring(float t) {
  t = Clamp01(t);
  if (t >= 1.0f) return 1.0f;
  const float wave = std::sin(t * math::kPi * (0.2f + 2.5f * t * t * t)) * std::pow(1.0f - t, 2.2f) + t;
  return wave * (1.0f + 1.2f * (1.0f - t));
}

// Four parabolas of the same steepness, each shifted to its own lowest point. Since k = d * d,
// each arc touches 1 where it meets the next, so k, d and the offsets must change together. For t
// = 0.5 the second arc applies: 0.5 - 1.5 / 2.75 = -0.04545, and k times its square plus 0.75 is
// 0.765625.
float OutBounce(float t) {
  t = Clamp01(t);
  constexpr float k = 7.5625f;
  constexpr float d = 2.75f;
  if (t < 1.0f / d) return k * t * t;
  if (t < 2.0f / d) {
    t -= 1.5f / d;
    return k * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return k * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return k * t * t + 0.984375f;
}
float InBounce(float t) { return 1.0f - OutBounce(1.0f - Clamp01(t)); }
float InOutBounce(float t) {
  t = Clamp01(t);
  return t < 0.5f ? 0.5f * InBounce(2.0f * t) : 0.5f * OutBounce(2.0f * t - 1.0f) + 0.5f;
}

// Negative until t is about 0.63, where the bracket changes sign: t = 0.5 gives about -0.088.
// OutBack mirrors this and rises to about 1.088 there.
float InBack(float t) {
  t = Clamp01(t);
  return t * t * ((kBackOvershoot + 1.0f) * t - kBackOvershoot);
}
float OutBack(float t) {
  const float u = Clamp01(t) - 1.0f;
  return u * u * ((kBackOvershoot + 1.0f) * u + kBackOvershoot) + 1.0f;
}
float InOutBack(float t) {
  // The larger overshoot makes up for each half being scaled to half height; t = 0.25 gives about
  // -0.1.
  constexpr float s = kBackOvershoot * 1.525f;
  t = Clamp01(t) * 2.0f;
  if (t < 1.0f) return 0.5f * (t * t * ((s + 1.0f) * t - s));
  t -= 2.0f;
  return 0.5f * (t * t * ((s + 1.0f) * t + s) + 2.0f);
}

float InElastic(float t) {
  t = Clamp01(t);
  // The formula misses 0 by about 0.0005 at the start, so the ends are returned as they are.
  if (t <= 0.0f || t >= 1.0f) return t;
  constexpr float p = 0.3f;
  // A quarter period of phase puts the sine at its extreme when u = 0, which makes the curve
  // arrive at exactly 1 in theory.
  constexpr float s = p / 4.0f;
  const float u = t - 1.0f;
  return -std::pow(2.0f, 10.0f * u) * std::sin((u - s) * (2.0f * math::kPi) / p);
}
float OutElastic(float t) {
  t = Clamp01(t);
  if (t <= 0.0f || t >= 1.0f) return t;
  constexpr float p = 0.3f;
  constexpr float s = p / 4.0f;
  // Starts at 0 because the shifted sine is -1 there. At t = 0.15 the sine is 1, giving 2^-1.5 +
  // 1, about 1.35.
  return std::pow(2.0f, -10.0f * t) * std::sin((t - s) * (2.0f * math::kPi) / p) + 1.0f;
}
float InOutElastic(float t) {
  t = Clamp01(t);
  if (t <= 0.0f || t >= 1.0f) return t;
  constexpr float p = 0.45f;
  constexpr float s = p / 4.0f;
  // Runs from -1 to 1; at u = 0 both branches give 0.5, so the swing in and the swing out join.
  const float u = 2.0f * t - 1.0f;
  if (u < 0.0f) return -0.5f * std::pow(2.0f, 10.0f * u) * std::sin((u - s) * (2.0f * math::kPi) / p);
  return 0.5f * std::pow(2.0f, -10.0f * u) * std::sin((u - s) * (2.0f * math::kPi) / p) + 1.0f;
}

namespace {

// Pairs a curve with the name it is looked up by. The position in the table is the enum's number,
// so a misplaced row would change both the curve and the name of a value.
struct Entry {
  std::string_view name;
  float (*curve)(float);
};

// In the order of `EaseType`.
constexpr std::array<Entry, kEaseTypeCount> kCurves{{
    {"InQuad", InQuad},       {"OutQuad", OutQuad},         {"InOutQuad", InOutQuad},
    {"InCubic", InCubic},     {"OutCubic", OutCubic},       {"InOutCubic", InOutCubic},
    {"InQuart", InQuart},     {"OutQuart", OutQuart},       {"InOutQuart", InOutQuart},
    {"InQuint", InQuint},     {"OutQuint", OutQuint},       {"InOutQuint", InOutQuint},
    {"InSine", InSine},       {"OutSine", OutSine},         {"InOutSine", InOutSine},
    {"InExpo", InExpo},       {"OutExpo", OutExpo},         {"InOutExpo", InOutExpo},
    {"InCirc", InCirc},       {"OutCirc", OutCirc},         {"InOutCirc", InOutCirc},
    {"Linear", Linear},       {"Spring", Spring},           {"InBounce", InBounce},
    {"OutBounce", OutBounce}, {"InOutBounce", InOutBounce}, {"InBack", InBack},
    {"OutBack", OutBack},     {"InOutBack", InOutBack},     {"InElastic", InElastic},
    {"OutElastic", OutElastic}, {"InOutElastic", InOutElastic},
}};

}  // namespace

float Evaluate(EaseType type, float t) {
  const int i = static_cast<int>(type);
  // An out-of-range number (a bad cast) eases linearly rather than reading past the table.
  if (i < 0 || i >= kEaseTypeCount) return Linear(t);
  return kCurves[static_cast<size_t>(i)].curve(t);
}

std::string_view Name(EaseType type) {
  const int i = static_cast<int>(type);
  // Matches the fallback in Evaluate, so the name reported is that of the curve used.
  if (i < 0 || i >= kEaseTypeCount) return "Linear";
  return kCurves[static_cast<size_t>(i)].name;
}

// Exact, case-sensitive search. An unknown name returns false and leaves `out` untouched, so a
// default set beforehand survives.
bool FromName(std::string_view name, EaseType& out) {
  for (size_t i = 0; i < kCurves.size(); ++i) {
    if (kCurves[i].name == name) {
      out = static_cast<EaseType>(i);
      return true;
    }
  }
  return false;
}

}  // namespace engine::Ease
