/*
 * Evaluates a keyframed curve with cubic Hermite segments between neighbouring keys, holding the
 * end values outside the keyed range. Evaluate finds its segment by binary search, so the keys
 * must stay sorted by time: the constructor sorts them, and AddKey and MoveKey insert at the
 * sorted position.
 */
#include "engine/math/curve.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace engine {

Curve::Curve(std::vector<Keyframe> keys) : keys_(std::move(keys)) { Sort(); }

void Curve::Sort() {
  std::stable_sort(keys_.begin(), keys_.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

float Curve::Evaluate(float t) const {
  if (keys_.empty()) return 0;
  if (t <= keys_.front().time) return keys_.front().value;
  if (t >= keys_.back().time) return keys_.back().value;
  // First key strictly later than t. With keys at 0, 1 and 2 and t = 1 this is the key at 2, so
  // the segment starts at 1.
  auto next = std::upper_bound(keys_.begin(), keys_.end(), t, [](float v, const Keyframe& k) { return v < k.time; });
  const Keyframe& a = *(next - 1);
  const Keyframe& b = *next;
  const float span = b.time - a.time;
  if (span <= 0) return b.value;
  const float s = (t - a.time) / span;
  const float s2 = s * s, s3 = s2 * s;
  // Hermite basis; tangents are slopes per unit of time, so they scale with the segment's span.
  const float h00 = 2 * s3 - 3 * s2 + 1;
  const float h10 = s3 - 2 * s2 + s;
  const float h01 = -2 * s3 + 3 * s2;
  const float h11 = s3 - s2;
  return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

// Goes in after keys of equal time; returns the index where the key landed.
size_t Curve::AddKey(Keyframe key) {
  auto at = std::upper_bound(keys_.begin(), keys_.end(), key.time,
                             [](float v, const Keyframe& k) { return v < k.time; });
  return static_cast<size_t>(keys_.insert(at, key) - keys_.begin());
}

// The index can change: with keys at 0, 1 and 2, moving key 0 to time 1.5 returns 1.
size_t Curve::MoveKey(size_t index, Keyframe key) {
  if (index >= keys_.size()) throw std::out_of_range("curve has no key " + std::to_string(index));
  keys_.erase(keys_.begin() + static_cast<std::ptrdiff_t>(index));
  return AddKey(key);
}

}  // namespace engine
