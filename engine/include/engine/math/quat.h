#pragma once
// Unit quaternions for rotations. Euler angles are degrees applied about z, then x, then y.

#include "engine/math/vec.h"

namespace engine {

struct Quat {
  float x = 0, y = 0, z = 0, w = 1;

  constexpr Quat() = default;
  constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
  static constexpr Quat Identity() { return {0, 0, 0, 1}; }

  /// Rotation of `degrees` about `axis` (any length; zero axis gives identity).
  static Quat AngleAxis(float degrees, Vec3 axis);
  /// Rotation from Euler angles in degrees: about z first, then x, then y.
  static Quat Euler(Vec3 degrees);
  static Quat Euler(float x, float y, float z) { return Euler(Vec3{x, y, z}); }
  /// Euler angles in degrees of this rotation, each in 0..360.
  Vec3 ToEuler() const;
  /// Angle in degrees and unit axis; the angle is in 0..360 as stored (not folded).
  void ToAngleAxis(float& degrees, Vec3& axis) const;

  /// Rotation that turns `from` onto `to`.
  static Quat FromTo(Vec3 from, Vec3 to);
  /// Rotation whose forward (+z) is `forward` and whose up is as near `up` as possible.
  static Quat LookRotation(Vec3 forward, Vec3 up = Vec3::Up());

  Quat Normalized() const;
  constexpr Quat Conjugate() const { return {-x, -y, -z, w}; }
  /// The inverse of a unit quaternion.
  constexpr Quat Inverse() const { return Conjugate(); }
  static constexpr float Dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  /// Angle in degrees between two rotations (0..180).
  static float Angle(Quat a, Quat b);

  /// Normalised linear interpolation along the shorter arc; t clamped to 0..1.
  static Quat Lerp(Quat a, Quat b, float t);
  static Quat LerpUnclamped(Quat a, Quat b, float t);
  /// Spherical interpolation along the shorter arc; t clamped to 0..1.
  static Quat Slerp(Quat a, Quat b, float t);
  static Quat RotateTowards(Quat from, Quat to, float maxDegrees);

  constexpr Quat operator*(Quat o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  /// Rotates a vector.
  Vec3 operator*(Vec3 v) const;
  constexpr bool operator==(const Quat&) const = default;
};

}  // namespace engine
