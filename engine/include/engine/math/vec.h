/*
 * Small value types that are passed and returned by copy, so an operation yields a new value and
 * leaves its operands alone; the compound assignments and the writable index of the 3D type are
 * the ways to change one in place besides its public fields. Lengths, distances, projections and
 * angles are built from the componentwise operators and the dot product. The scalar helpers supply
 * the clamping and the near-zero threshold that keep interpolation in range and normalising free
 * of division by zero. Nothing is shared between values, and no call depends on an earlier one.
 */
#pragma once
// 2D, 3D and 4D vectors of 32-bit floats, and RGBA colours.

#include <cmath>

#include "engine/math/scalar.h"

namespace engine {

struct Vec2 {
  float x = 0, y = 0;

  constexpr Vec2() = default;
  constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}

  constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vec2 operator-() const { return {-x, -y}; }
  constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
  Vec2& operator+=(Vec2 o) { return *this = *this + o; }
  Vec2& operator-=(Vec2 o) { return *this = *this - o; }
  Vec2& operator*=(float s) { return *this = *this * s; }
  // Exact comparison of the components, with no tolerance: results that differ only by rounding
  // are unequal, and a NaN component makes a vector unequal to itself.
  constexpr bool operator==(const Vec2&) const = default;

  float Length() const { return std::sqrt(x * x + y * y); }
  constexpr float SqrLength() const { return x * x + y * y; }
  /// Unit vector, or zero when the length is 0.00001 or less.
  Vec2 Normalized() const {
    const float l = Length();
    return l > math::kNormalizeEpsilon ? *this / l : Vec2{};
  }
  static constexpr float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
  static float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
  static Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * math::Clamp01(t); }
};

struct Vec3 {
  float x = 0, y = 0, z = 0;

  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}
  // Explicit, so that a 2D vector never turns into a 3D one unnoticed.
  constexpr explicit Vec3(Vec2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}

  static constexpr Vec3 Zero() { return {0, 0, 0}; }
  static constexpr Vec3 One() { return {1, 1, 1}; }
  static constexpr Vec3 Up() { return {0, 1, 0}; }
  static constexpr Vec3 Down() { return {0, -1, 0}; }
  static constexpr Vec3 Right() { return {1, 0, 0}; }
  static constexpr Vec3 Left() { return {-1, 0, 0}; }
  static constexpr Vec3 Forward() { return {0, 0, 1}; }
  static constexpr Vec3 Back() { return {0, 0, -1}; }

  constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  friend constexpr Vec3 operator*(float s, Vec3 v) { return v * s; }
  Vec3& operator+=(Vec3 o) { return *this = *this + o; }
  Vec3& operator-=(Vec3 o) { return *this = *this - o; }
  Vec3& operator*=(float s) { return *this = *this * s; }
  Vec3& operator/=(float s) { return *this = *this / s; }
  constexpr bool operator==(const Vec3&) const = default;
  // 0 selects x and 1 selects y; every other index, negative ones included, selects z.
  float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

  constexpr Vec2 XY() const { return {x, y}; }
  float Length() const { return std::sqrt(x * x + y * y + z * z); }
  constexpr float SqrLength() const { return x * x + y * y + z * z; }
  /// Unit vector, or zero when the length is 0.00001 or less.
  Vec3 Normalized() const {
    const float l = Length();
    return l > math::kNormalizeEpsilon ? *this / l : Vec3{};
  }

  static constexpr float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // Order matters: swapping the arguments negates the result. Right() crossed with Up() gives (0,
  // 0, 1), which is Forward().
  static constexpr Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static constexpr Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }
  static Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * math::Clamp01(t); }
  static constexpr Vec3 LerpUnclamped(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
  static Vec3 MoveTowards(Vec3 current, Vec3 target, float maxDelta) {
    const Vec3 d = target - current;
    const float l = d.Length();
    // Returning the target itself avoids overshoot and rounding drift on arrival. Otherwise, from
    // the origin towards (3, 4, 0) with maxDelta 2, the length is 5 and the result is (1.2, 1.6,
    // 0).
    if (l <= maxDelta || l == 0.0f) return target;
    return current + d / l * maxDelta;
  }
  static Vec3 ClampLength(Vec3 v, float maxLength) {
    const float l = v.Length();
    // Shorter vectors come back untouched, so with a limit of 0 or more a zero vector never
    // reaches the division.
    return l > maxLength ? v / l * maxLength : v;
  }
  // `fmin` and `fmax` return the other operand when one is NaN, so a NaN component in one vector
  // does not spread.
  static Vec3 Min(Vec3 a, Vec3 b) { return {std::fmin(a.x, b.x), std::fmin(a.y, b.y), std::fmin(a.z, b.z)}; }
  static Vec3 Max(Vec3 a, Vec3 b) { return {std::fmax(a.x, b.x), std::fmax(a.y, b.y), std::fmax(a.z, b.z)}; }
  static Vec3 Project(Vec3 v, Vec3 onNormal) {
    const float sq = onNormal.SqrLength();
    // Dividing by the squared length means `onNormal` need not be a unit vector: (3, 4, 0) onto
    // (2, 0, 0) gives 6 / 4 = 1.5, hence (3, 0, 0).
    return sq < 1e-15f ? Vec3{} : onNormal * (Dot(v, onNormal) / sq);
  }
  // With a near-zero normal the projection is zero, so `v` comes back unchanged.
  static Vec3 ProjectOnPlane(Vec3 v, Vec3 planeNormal) { return v - Project(v, planeNormal); }
  /// Unsigned angle in degrees between two directions.
  static float Angle(Vec3 from, Vec3 to) {
    const float denom = std::sqrt(from.SqrLength() * to.SqrLength());
    if (denom < 1e-15f) return 0.0f;
    // Rounding can push the ratio of parallel vectors just past 1 or -1, where `acos` would return
    // NaN.
    return std::acos(math::Clamp(Dot(from, to) / denom, -1.0f, 1.0f)) * math::kRadToDeg;
  }
  /// Angle in degrees from `from` to `to`, signed by the turn about `axis`.
  static float SignedAngle(Vec3 from, Vec3 to, Vec3 axis) {
    const float a = Angle(from, to);
    // Only the sign of the dot product counts, not the axis length. Right() to Up() is 90 about
    // Forward() and -90 about Back(); an axis perpendicular to the cross product leaves the angle
    // positive.
    return Dot(axis, Cross(from, to)) < 0.0f ? -a : a;
  }
};

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;

  constexpr Vec4() = default;
  constexpr Vec4(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}

  constexpr Vec4 operator+(Vec4 o) const { return {x + o.x, y + o.y, z + o.z, w + o.w}; }
  constexpr Vec4 operator-(Vec4 o) const { return {x - o.x, y - o.y, z - o.z, w - o.w}; }
  constexpr Vec4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }
  constexpr bool operator==(const Vec4&) const = default;
  float Length() const { return std::sqrt(x * x + y * y + z * z + w * w); }
  static Vec4 Lerp(Vec4 a, Vec4 b, float t) { return a + (b - a) * math::Clamp01(t); }
};

/// Linear RGBA colour, components 0..1.
struct Color {
  // The default is opaque black, unlike Clear(), whose alpha is 0.
  float r = 0, g = 0, b = 0, a = 1;

  constexpr Color() = default;
  constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}

  static constexpr Color White() { return {1, 1, 1, 1}; }
  static constexpr Color Black() { return {0, 0, 0, 1}; }
  static constexpr Color Red() { return {1, 0, 0, 1}; }
  static constexpr Color Clear() { return {0, 0, 0, 0}; }

  constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
  // Results are not clamped, and Lerp relies on that: `b - a` has negative components wherever a
  // channel falls.
  constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
  // Alpha is scaled along with the colour channels: White() * 0.5 has alpha 0.5.
  constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
  constexpr bool operator==(const Color&) const = default;
  static Color Lerp(Color a, Color b, float t) { return a + (b - a) * math::Clamp01(t); }
};

}  // namespace engine
