/*
 * Builds, combines, applies and inverts 4x4 matrices for column vectors, so translation sits in
 * the last column and a * b applies b first. Except for Perspective, the builders write just the
 * cells that differ from identity and count on a new Mat4 starting as identity.
 */
#include "engine/math/mat4.h"

#include <cmath>
#include <utility>

namespace engine {

Mat4 Mat4::Translate(Vec3 t) {
  Mat4 r;
  r.At(0, 3) = t.x;
  r.At(1, 3) = t.y;
  r.At(2, 3) = t.z;
  return r;
}

Mat4 Mat4::Rotate(Quat q) {
  const Vec3 x = q * Vec3::Right(), y = q * Vec3::Up(), z = q * Vec3::Forward();
  Mat4 r;
  for (int row = 0; row < 3; ++row) {
    r.At(row, 0) = x[row];
    r.At(row, 1) = y[row];
    r.At(row, 2) = z[row];
  }
  return r;
}

Mat4 Mat4::Scale(Vec3 s) {
  Mat4 r;
  r.At(0, 0) = s.x;
  r.At(1, 1) = s.y;
  r.At(2, 2) = s.z;
  return r;
}

// Scale acts first and translation last: with s = 2, no rotation and t = (5, 0, 0), the point (1,
// 0, 0) lands at (7, 0, 0).
Mat4 Mat4::TRS(Vec3 t, Quat q, Vec3 s) { return Translate(t) * Rotate(q) * Scale(s); }

// The camera looks down -z and depth maps to -1..1. With near 1 and far 3 the z row is (-2, -3): z
// = -1 gives -1 / 1 = -1, and z = -3 gives 3 / 3 = 1.
Mat4 Mat4::Perspective(float fovYDegrees, float aspect, float nearClip, float farClip) {
  const float f = 1.0f / std::tan(fovYDegrees * math::kDegToRad * 0.5f);
  Mat4 r;
  // The identity's 1 in the bottom right corner would otherwise be added to w.
  r.m.fill(0);
  r.At(0, 0) = f / aspect;
  r.At(1, 1) = f;
  r.At(2, 2) = (farClip + nearClip) / (nearClip - farClip);
  r.At(2, 3) = 2.0f * farClip * nearClip / (nearClip - farClip);
  // Copies -z into w, so the later division by w shrinks things with distance.
  r.At(3, 2) = -1.0f;
  return r;
}

// Maps the box to -1..1 on each axis: left 0 and right 4 give scale 0.5 and offset -1. Opposite
// bounds must differ, since their differences are divisors.
Mat4 Mat4::Orthographic(float left, float right, float bottom, float top, float nearClip, float farClip) {
  Mat4 r;
  r.At(0, 0) = 2.0f / (right - left);
  r.At(1, 1) = 2.0f / (top - bottom);
  r.At(2, 2) = -2.0f / (farClip - nearClip);
  r.At(0, 3) = -(right + left) / (right - left);
  r.At(1, 3) = -(top + bottom) / (top - bottom);
  r.At(2, 3) = -(farClip + nearClip) / (farClip - nearClip);
  return r;
}

Mat4 Mat4::operator*(const Mat4& o) const {
  Mat4 r;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      float sum = 0;
      for (int k = 0; k < 4; ++k) sum += At(row, k) * o.At(k, col);
      r.At(row, col) = sum;
    }
  }
  return r;
}

Vec4 Mat4::operator*(Vec4 v) const {
  const float in[4] = {v.x, v.y, v.z, v.w};
  float out[4];
  for (int row = 0; row < 4; ++row) {
    out[row] = At(row, 0) * in[0] + At(row, 1) * in[1] + At(row, 2) * in[2] + At(row, 3) * in[3];
  }
  return {out[0], out[1], out[2], out[3]};
}

Vec3 Mat4::MultiplyPoint(Vec3 p) const {
  const Vec4 r = *this * Vec4{p.x, p.y, p.z, 1};
  // A w of 0 has no finite point, so the result is returned undivided.
  if (r.w == 0.0f || r.w == 1.0f) return {r.x, r.y, r.z};
  return Vec3{r.x, r.y, r.z} / r.w;
}

// Skips the bottom row and the division, so it matches MultiplyPoint for affine matrices but not
// for a perspective one.
Vec3 Mat4::MultiplyPoint3x4(Vec3 p) const {
  return {At(0, 0) * p.x + At(0, 1) * p.y + At(0, 2) * p.z + At(0, 3),
          At(1, 0) * p.x + At(1, 1) * p.y + At(1, 2) * p.z + At(1, 3),
          At(2, 0) * p.x + At(2, 1) * p.y + At(2, 2) * p.z + At(2, 3)};
}

// Leaves out the last column: directions turn and scale but do not move.
Vec3 Mat4::MultiplyVector(Vec3 v) const {
  return {At(0, 0) * v.x + At(0, 1) * v.y + At(0, 2) * v.z, At(1, 0) * v.x + At(1, 1) * v.y + At(1, 2) * v.z,
          At(2, 0) * v.x + At(2, 1) * v.y + At(2, 2) * v.z};
}

Mat4 Mat4::Transposed() const {
  Mat4 r;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) r.At(row, col) = At(col, row);
  }
  return r;
}

// Reduces the pair [M | I] to [I | inverse]. A singular matrix gives the all-zero matrix, which
// callers can test for.
Mat4 Mat4::Inverse() const {
  // Gauss-Jordan elimination with partial pivoting, in double for accuracy.
  double a[4][8];
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      a[r][c] = At(r, c);
      a[r][c + 4] = r == c ? 1.0 : 0.0;
    }
  }
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 4; ++r) {
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    }
    // The limit is absolute, so a uniform scale of 1e-13 also counts as singular.
    if (std::fabs(a[pivot][col]) < 1e-12) {
      Mat4 zero;
      zero.m.fill(0);
      return zero;
    }
    if (pivot != col) {
      for (int c = 0; c < 8; ++c) std::swap(a[pivot][c], a[col][c]);
    }
    const double inv = 1.0 / a[col][col];
    for (int c = 0; c < 8; ++c) a[col][c] *= inv;
    // Clears the column above the pivot as well as below, so no back substitution is needed.
    for (int r = 0; r < 4; ++r) {
      if (r == col) continue;
      const double f = a[r][col];
      if (f == 0.0) continue;
      for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
    }
  }
  Mat4 out;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) out.At(r, c) = static_cast<float>(a[r][c + 4]);
  }
  return out;
}

}  // namespace engine
