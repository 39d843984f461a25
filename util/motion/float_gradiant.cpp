/*
 * Keeps the keys of a float ramp sorted on insertion and reads the ramp by scanning down from the
 * highest key. The lookup relies on that order, so keys put straight into the public list must be
 * sorted too.
 */
#include "util/motion/float_gradiant.h"

#include <algorithm>

namespace util {

void FloatGradiant::InsertKey(FloatKeyValue newKeyValue) {
  if (!keyValues) keyValues.emplace();
  const bool hadKeys = !keyValues->empty();
  keyValues->push_back(newKeyValue);
  if (hadKeys) {
    const FloatKeyValueComparer comparer;
    std::sort(keyValues->begin(), keyValues->end(),
              [&](const FloatKeyValue& a, const FloatKeyValue& b) { return comparer.Compare(a, b) < 0; });
  }
}

float FloatGradiant::GetInterpolatedValue(float percent) const {
  if (!keyValues) return 0;
  const std::vector<FloatKeyValue>& keys = *keyValues;
  for (size_t i = keys.size(); i-- > 0;) {
    if (!(keys[i].key <= percent)) continue;
    if (i + 1 == keys.size()) return keys[i].value;
    const FloatKeyValue& a = keys[i];
    const FloatKeyValue& b = keys[i + 1];
    // Keys (0, 10) and (2, 20) read at 0.5 give s = 0.25 and a result of 12.5.
    float s = a.key == b.key ? 0.0f : (percent - a.key) / (b.key - a.key);
    s = std::clamp(s, 0.0f, 1.0f);
    return a.value + (b.value - a.value) * s;
  }
  return 0;
}

}  // namespace util
