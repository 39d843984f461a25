#pragma once
// A piecewise-linear float ramp over sorted keys.

#include <optional>
#include <vector>

namespace util {

struct FloatKeyValue {
  /// The position along the ramp.
  float key = 0;
  float value = 0;
};

struct FloatKeyValueComparer {
  /// -1 when x.key < y.key, 1 when x.key > y.key, else 0.
  int Compare(const FloatKeyValue& x, const FloatKeyValue& y) const {
    return x.key < y.key ? -1 : (x.key > y.key ? 1 : 0);
  }
};

class FloatGradiant {
 public:
  /// Sorted by `key` ascending; absent until the first key is inserted.
  std::optional<std::vector<FloatKeyValue>> keyValues;

  /// Adds a key and keeps the list sorted (keys with equal `key` in no defined order).
  void InsertKey(FloatKeyValue newKeyValue);
  /// The ramp at `percent`: 0 before the first key (or with none), the last key's value after it,
  /// linear between two keys (the lower one's value where they share a `key`).
  float GetInterpolatedValue(float percent) const;
};

}  // namespace util
