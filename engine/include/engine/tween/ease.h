#pragma once
// Easing curves: pure functions of normalised time. Each maps t in 0..1 to a progress that is 0 at
// t = 0 and 1 at t = 1; back, elastic and spring curves overshoot in between. Inputs outside 0..1
// are clamped.
//
//   float e = Ease::OutElastic(0.3f);
//   float f = Ease::Evaluate(EaseType::InOutSine, 0.5f);

#include <string_view>

namespace engine {

/// The curves in a fixed order: the stored numbers of scene data and of callers that pass an
/// integer rely on it (0..20 quadratic to circular, 21 linear, 22 spring, 23..31 bounce, back,
/// elastic).
enum class EaseType : int {
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InSine, OutSine, InOutSine,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  Linear,
  Spring,
  InBounce, OutBounce, InOutBounce,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
};

/// Number of curves in `EaseType`.
inline constexpr int kEaseTypeCount = 32;

namespace Ease {

float Linear(float t);
float InQuad(float t);
float OutQuad(float t);
float InOutQuad(float t);
float InCubic(float t);
float OutCubic(float t);
float InOutCubic(float t);
float InQuart(float t);
float OutQuart(float t);
float InOutQuart(float t);
float InQuint(float t);
float OutQuint(float t);
float InOutQuint(float t);
float InSine(float t);
float OutSine(float t);
float InOutSine(float t);
float InExpo(float t);
float OutExpo(float t);
float InOutExpo(float t);
float InCirc(float t);
float OutCirc(float t);
float InOutCirc(float t);
/// A damped wobble that overshoots 1 and settles on it.
float Spring(float t);
float InBounce(float t);
float OutBounce(float t);
float InOutBounce(float t);
/// Overshoot 1.70158 (about 10 % past the ends).
float InBack(float t);
float OutBack(float t);
float InOutBack(float t);
/// Period 0.3 of the unit time (0.45 for the in-out form), amplitude 1.
float InElastic(float t);
float OutElastic(float t);
float InOutElastic(float t);

/// The curve `type` at `t`.
float Evaluate(EaseType type, float t);
/// The curve's name as written in `EaseType` ("OutElastic").
std::string_view Name(EaseType type);
/// The curve with this name; false when none has it.
bool FromName(std::string_view name, EaseType& out);

}  // namespace Ease
}  // namespace engine
