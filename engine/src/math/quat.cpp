/*
 * Converts rotations between quaternions, Euler angles, angle and axis, and directions, and blends
 * between them. Products apply the right-hand factor first. Rotating a vector does not normalize,
 * so it expects a unit quaternion, which is why the builders and blends return normalized results.
 * RotateTowards rests on Angle and Slerp, and Slerp hands nearly equal rotations to LerpUnclamped.
 */
#include "engine/math/quat.h"

#include <cmath>

namespace engine {
namespace {

// Wraps into 0 up to but not including 360: -90 stays -90 after fmod, then becomes 270.
float NormalizeDegrees(float deg) {
  float r = std::fmod(deg, 360.0f);
  if (r < 0.0f) r += 360.0f;
  if (r >= 360.0f) r -= 360.0f;  // fmod of tiny negatives can land exactly on 360
  return r;
}

}  // namespace

// A quaternion stores the half angle: 90 degrees about y gives y = w = 0.707. A zero axis gives
// identity.
Quat Quat::AngleAxis(float degrees, Vec3 axis) {
  const Vec3 n = axis.Normalized();
  if (n.SqrLength() == 0.0f) return Identity();
  const float half = degrees * math::kDegToRad * 0.5f;
  const float s = std::sin(half);
  return {n.x * s, n.y * s, n.z * s, std::cos(half)};
}

Quat Quat::Euler(Vec3 degrees) {
  // Applied about z, then x, then y: q = qy * qx * qz.
  const Quat qx = AngleAxis(degrees.x, Vec3::Right());
  const Quat qy = AngleAxis(degrees.y, Vec3::Up());
  const Quat qz = AngleAxis(degrees.z, Vec3::Forward());
  return qy * qx * qz;
}

Vec3 Quat::ToEuler() const {
  const Quat q = Normalized();
  // Rotation matrix entries of R = Ry * Rx * Rz.
  const float m01 = 2.0f * (q.x * q.y - q.w * q.z);
  const float m00 = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
  const float m02 = 2.0f * (q.x * q.z + q.w * q.y);
  const float m10 = 2.0f * (q.x * q.y + q.w * q.z);
  const float m11 = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
  const float m12 = 2.0f * (q.y * q.z - q.w * q.x);
  const float m22 = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
  // This is the sine of the x angle. Rounding can push it just past 1, where asin would return
  // NaN.
  const float sx = math::Clamp(-m12, -1.0f, 1.0f);
  float ex, ey, ez;
  // The limit is about 89.2 degrees. Beyond it m02, m22, m10 and m11 all approach zero and their
  // atan2 angles turn to noise.
  if (std::fabs(sx) < 0.9999f) {
    ex = std::asin(sx);
    ey = std::atan2(m02, m22);
    ez = std::atan2(m10, m11);
  } else {
    // Looking straight up or down: z and y turn about the same axis; put it all in y.
    ex = sx > 0 ? math::kPi / 2 : -math::kPi / 2;
    // Yields y - z when looking one way and y + z the other: Euler angles (90, 50, 20) come back
    // as (90, 30, 0), the same rotation.
    ey = std::atan2(sx * m01, m00);
    ez = 0.0f;
  }
  return {NormalizeDegrees(ex * math::kRadToDeg), NormalizeDegrees(ey * math::kRadToDeg),
          NormalizeDegrees(ez * math::kRadToDeg)};
}

void Quat::ToAngleAxis(float& degrees, Vec3& axis) const {
  const Quat q = Normalized();
  const float w = math::Clamp(q.w, -1.0f, 1.0f);
  degrees = 2.0f * std::acos(w) * math::kRadToDeg;
  const float s = std::sqrt(std::fmax(0.0f, 1.0f - w * w));
  // Without a rotation the axis is undefined and s is near zero, so a fixed axis is used.
  axis = s < 1e-6f ? Vec3::Right() : Vec3{q.x / s, q.y / s, q.z / s};
}

Quat Quat::FromTo(Vec3 from, Vec3 to) {
  const Vec3 a = from.Normalized();
  const Vec3 b = to.Normalized();
  if (a.SqrLength() == 0.0f || b.SqrLength() == 0.0f) return Identity();
  const float d = Vec3::Dot(a, b);
  // Opposite directions have no unique turning axis and their cross product vanishes. A
  // perpendicular to a will do: Right x a, or Up x a when a lies along Right.
  if (d < -0.999999f) {
    Vec3 axis = Vec3::Cross(Vec3::Right(), a);
    if (axis.SqrLength() < 1e-6f) axis = Vec3::Cross(Vec3::Up(), a);
    return AngleAxis(180.0f, axis);
  }
  const Vec3 c = Vec3::Cross(a, b);
  // The cross product has length sin(angle) and 1 + d is 1 + cos(angle); their ratio is tan(angle
  // / 2), so normalizing gives the half-angle form without trigonometry.
  return Quat{c.x, c.y, c.z, 1.0f + d}.Normalized();
}

Quat Quat::LookRotation(Vec3 forward, Vec3 up) {
  const Vec3 f = forward.Normalized();
  if (f.SqrLength() == 0.0f) return Identity();
  Vec3 r = Vec3::Cross(up, f).Normalized();
  // Here up is zero or parallel to forward and fixes no roll, so the shortest turn is used.
  if (r.SqrLength() == 0.0f) return FromTo(Vec3::Forward(), f);
  const Vec3 u = Vec3::Cross(f, r);
  // Columns r, u, f form the rotation matrix.
  const float m00 = r.x, m01 = u.x, m02 = f.x;
  const float m10 = r.y, m11 = u.y, m12 = f.y;
  const float m20 = r.z, m21 = u.z, m22 = f.z;
  const float trace = m00 + m11 + m22;
  Quat q;
  // The branches solve for a large component first, so the divisor s stays well away from zero.
  // For identity the trace is 3, s is 4 and w is 1.
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q = {(m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s};
  } else if (m00 > m11 && m00 > m22) {
    const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
    q = {0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
    q = {(m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s};
  }
  return q.Normalized();
}

Quat Quat::Normalized() const {
  const float l = std::sqrt(x * x + y * y + z * z + w * w);
  if (l < 1e-12f) return Identity();
  return {x / l, y / l, z / l, w / l};
}

// q and -q are the same rotation, hence the absolute value and a range of 0 to 180. Differences
// under about 0.16 degrees count as 0, which lets RotateTowards snap to its target.
float Quat::Angle(Quat a, Quat b) {
  const float d = std::fmin(std::fabs(Dot(a.Normalized(), b.Normalized())), 1.0f);
  return d > 1.0f - 1e-6f ? 0.0f : 2.0f * std::acos(d) * math::kRadToDeg;
}

Quat Quat::LerpUnclamped(Quat a, Quat b, float t) {
  // Flips b when needed so the blend takes the shorter way round.
  const float sign = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
  const Quat r{a.x + (b.x * sign - a.x) * t, a.y + (b.y * sign - a.y) * t, a.z + (b.z * sign - a.z) * t,
               a.w + (b.w * sign - a.w) * t};
  return r.Normalized();
}

Quat Quat::Lerp(Quat a, Quat b, float t) { return LerpUnclamped(a, b, math::Clamp01(t)); }

Quat Quat::Slerp(Quat a, Quat b, float t) {
  t = math::Clamp01(t);
  float d = Dot(a, b);
  if (d < 0.0f) {
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  // sin(theta) is close to zero here and the divisions below would lose precision.
  if (d > 0.9995f) return LerpUnclamped(a, b, t);
  const float theta = std::acos(d);
  const float s = std::sin(theta);
  const float wa = std::sin((1.0f - t) * theta) / s;
  const float wb = std::sin(t * theta) / s;
  return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.Normalized();
}

Quat Quat::RotateTowards(Quat from, Quat to, float maxDegrees) {
  const float angle = Angle(from, to);
  if (angle == 0.0f) return to;
  // With 90 degrees to go and a limit of 30, t is 1/3.
  return Slerp(from, to, std::fmin(1.0f, maxDegrees / angle));
}

Vec3 Quat::operator*(Vec3 v) const {
  const Vec3 u{x, y, z};
  const Vec3 t = Vec3::Cross(u, v) * 2.0f;
  return v + t * w + Vec3::Cross(u, t);
}

}  // namespace engine
