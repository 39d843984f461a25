#pragma once
// A keyframed curve of one float: cubic Hermite segments between keys, the end values held
// outside the keys' range.

#include <cstddef>
#include <vector>

namespace engine {

struct Keyframe {
  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;
};

class Curve {
 public:
  Curve() = default;
  /// Keys in any order; they are kept sorted by time.
  explicit Curve(std::vector<Keyframe> keys);

  /// The value at `t`: the first key's value before it, the last key's after it, 0 with no keys.
  float Evaluate(float t) const;
  const std::vector<Keyframe>& Keys() const { return keys_; }
  std::size_t KeyCount() const { return keys_.size(); }
  /// Adds a key and keeps the order; returns its index.
  std::size_t AddKey(Keyframe key);
  /// Replaces key `index` (which must exist) and re-sorts; returns the key's new index.
  std::size_t MoveKey(std::size_t index, Keyframe key);

 private:
  void Sort();
  std::vector<Keyframe> keys_;
};

}  // namespace engine
