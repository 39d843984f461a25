#pragma once
// Keyframed motion: a curve per axis (`AnimationCurver`), a position and rotation pair of them with
// a duration (`CamAnimationDatas`), and a component that builds such a pair from start and end
// values (`AnimatedPositionRotationInspector`).

#include "engine/core/component.h"
#include "engine/math/curve.h"
#include "engine/math/vec.h"

namespace util {

struct AnimationCurver {
  engine::Curve xVal;
  engine::Curve yVal;
  engine::Curve zVal;

  AnimationCurver() = default;
  AnimationCurver(engine::Curve _xVal, engine::Curve _yVal, engine::Curve _zVal)
      : xVal(std::move(_xVal)), yVal(std::move(_yVal)), zVal(std::move(_zVal)) {}

  /// (xVal(t), yVal(t), zVal(t)).
  engine::Vec3 GetEvaluvatedValue(float t) const { return {xVal.Evaluate(t), yVal.Evaluate(t), zVal.Evaluate(t)}; }
  /// Replaces key `_key` of each axis with the given time and value. Every key of the three curves
  /// loses its tangents, not only the replaced one. Throws `std::out_of_range` when an axis has no
  /// key `_key`.
  void ChangeKeyOnIndex(int _key, float _xtime, float _ytime, float _ztime, float _xvalue, float _yvalue,
                        float _zvalue);
};

struct CamAnimationDatas {
  /// Position over the normalised time 0..1.
  AnimationCurver posVal;
  /// Euler angles in degrees over the normalised time.
  AnimationCurver rotVal;
  /// Seconds.
  float movementTime = 0;

  CamAnimationDatas() = default;
  /// `currentIndex` is not kept.
  CamAnimationDatas(int currentIndex, AnimationCurver posCurve, AnimationCurver rotCurve, float moveTime)
      : posVal(std::move(posCurve)), rotVal(std::move(rotCurve)), movementTime(moveTime) {
    (void)currentIndex;
  }
};

/// Builds `animData` from start and end values (scene data).
class AnimatedPositionRotationInspector : public engine::Component {
 public:
  engine::Vec3 startPositions;
  engine::Vec3 endPositions;
  engine::Vec3 startRotations;
  engine::Vec3 endRotations;
  CamAnimationDatas animData;

  /// Each axis a curve with the keys (0, start) and (1, end); `movementTime` 0.
  void CreateAnimDatas();
};

}  // namespace util
