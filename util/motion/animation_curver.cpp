/*
 * Edits and builds keyframe curves for three axes. A key change builds a new curve per axis from a
 * copy of its keys and stores the results only after all three have been built, while the
 * start/end builder makes two-key curves for position and rotation.
 */
#include "util/motion/animation_curver.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace util {
namespace {

// Leaves `curve` untouched and returns a new one. Nothing here sorts the keys: the new key takes
// slot `index` whatever its `time`, so callers should keep times in order with the neighbouring
// keys.
engine::Curve Replaced(const engine::Curve& curve, int index, float time, float value, const char* axis) {
  std::vector<engine::Keyframe> keys;
  for (const engine::Keyframe& k : curve.Keys()) keys.push_back({k.time, k.value, 0, 0});
  if (index < 0 || static_cast<size_t>(index) >= keys.size()) {
    throw std::out_of_range(std::string("AnimationCurver.ChangeKeyOnIndex: the ") + axis + " curve has no key " +
                            std::to_string(index) + " (" + std::to_string(keys.size()) + " keys)");
  }
  keys[static_cast<size_t>(index)] = {time, value, 0, 0};
  return engine::Curve(std::move(keys));
}

engine::Curve Line(float start, float end) { return engine::Curve({{0, start, 0, 0}, {1, end, 0, 0}}); }

AnimationCurver Lines(engine::Vec3 start, engine::Vec3 end) {
  return {Line(start.x, end.x), Line(start.y, end.y), Line(start.z, end.z)};
}

}  // namespace

void AnimationCurver::ChangeKeyOnIndex(int _key, float _xtime, float _ytime, float _ztime, float _xvalue,
                                       float _yvalue, float _zvalue) {
  // All three are checked before any changes, so a bad index leaves the curves as they were.
  engine::Curve x = Replaced(xVal, _key, _xtime, _xvalue, "x");
  engine::Curve y = Replaced(yVal, _key, _ytime, _yvalue, "y");
  engine::Curve z = Replaced(zVal, _key, _ztime, _zvalue, "z");
  xVal = std::move(x);
  yVal = std::move(y);
  zVal = std::move(z);
}

void AnimatedPositionRotationInspector::CreateAnimDatas() {
  animData = CamAnimationDatas(0, Lines(startPositions, endPositions), Lines(startRotations, endRotations), 0);
}

}  // namespace util
