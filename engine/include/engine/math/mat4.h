#pragma once
// 4x4 matrices of 32-bit floats, column-major (`m[column * 4 + row]`), acting on column vectors.

#include <array>

#include "engine/math/quat.h"
#include "engine/math/vec.h"

namespace engine {

struct Mat4 {
  std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  static Mat4 Identity() { return {}; }
  static Mat4 Translate(Vec3 t);
  static Mat4 Rotate(Quat q);
  static Mat4 Scale(Vec3 s);
  /// Translation * rotation * scale.
  static Mat4 TRS(Vec3 t, Quat q, Vec3 s);
  /// Projection of a view space that looks along -z (x right, y up) to clip space with depth in
  /// -1..1. `fovYDegrees` is the vertical field of view; `aspect` is width / height.
  static Mat4 Perspective(float fovYDegrees, float aspect, float nearClip, float farClip);
  static Mat4 Orthographic(float left, float right, float bottom, float top, float nearClip, float farClip);

  float& At(int row, int column) { return m[static_cast<size_t>(column) * 4 + static_cast<size_t>(row)]; }
  float At(int row, int column) const { return m[static_cast<size_t>(column) * 4 + static_cast<size_t>(row)]; }

  Mat4 operator*(const Mat4& o) const;
  Vec4 operator*(Vec4 v) const;
  /// The point transformed, divided by w when w is neither 0 nor 1.
  Vec3 MultiplyPoint(Vec3 p) const;
  /// The point transformed by the upper 3x4 part only (no projection).
  Vec3 MultiplyPoint3x4(Vec3 p) const;
  /// The direction transformed by the upper 3x3 part.
  Vec3 MultiplyVector(Vec3 v) const;
  Mat4 Transposed() const;
  /// The inverse; the zero matrix when this one cannot be inverted.
  Mat4 Inverse() const;
  bool operator==(const Mat4&) const = default;
};

}  // namespace engine
