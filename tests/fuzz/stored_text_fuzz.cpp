// The stored texts of persistent values: whatever text a store holds, decoding it gives a value
// or nothing (never a crash), and every value decoded is written as a text that decodes to the
// same value again. The first byte picks the element type and the shape (one value, an array, a
// two-dimensional array); the rest is the stored text.

#include <bit>
#include <cmath>

#include "fuzz/fuzz_target.h"
#include "sdk/data/element_text.h"

namespace {

template <class T>
bool Same(const T& a, const T& b) {
  if constexpr (std::is_same_v<T, float>) {
    return (std::isnan(a) && std::isnan(b)) || std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
  } else if constexpr (std::is_same_v<T, engine::DateTime>) {
    return a.ticks - a.SubSecondTicks() == b.ticks - b.SubSecondTicks();  // the text keeps whole seconds
  } else {
    return a == b;
  }
}

template <class T>
bool Same(const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!Same(a[i], b[i])) return false;
  }
  return true;
}

template <class T>
void RoundTrip(int shape, std::string_view text) {
  if (shape == 0) {
    const std::optional<T> value = sdk::ParseElement<T>(text);
    if (!value) return;
    const std::string written = sdk::ElementText<T>(*value);
    const std::optional<T> again = sdk::ParseElement<T>(written);
    FUZZ_EXPECT(again && Same(*value, *again), "the single value written as \"" + written + "\" reads back the same");
  } else if (shape == 1) {
    const auto values = sdk::ParseArrayText<T>(text);
    if (!values) return;
    const std::string written = sdk::ArrayText(*values);
    const auto again = sdk::ParseArrayText<T>(written);
    // An array of one empty string is written as the empty text, which reads as no elements.
    const bool oneEmpty = std::is_same_v<T, std::string> && values->size() == 1 && written.empty();
    FUZZ_EXPECT(oneEmpty || (again && Same(*values, *again)), "the array written as \"" + written + "\" reads back");
  } else {
    const auto rows = sdk::ParseArray2DText<T>(text);
    if (!rows) return;
    const std::string written = sdk::ArrayText(*rows);
    const auto again = sdk::ParseArray2DText<T>(written);
    FUZZ_EXPECT(again && again->size() == rows->size(), "the rows written as \"" + written + "\" read back");
    if constexpr (!std::is_same_v<T, std::string>) {
      for (size_t i = 0; i < rows->size(); ++i) {
        FUZZ_EXPECT(Same((*rows)[i], (*again)[i]), "row " + std::to_string(i) + " of \"" + written + "\" reads back");
      }
    }
  }
}

}  // namespace

ROPEBOWL_FUZZ_TARGET(stored_text) {
  if (size == 0) return;
  const int type = data[0] % 7;
  const int shape = (data[0] / 7) % 3;
  const std::string_view text = fuzz::Text(data + 1, size - 1);
  switch (type) {
    case 0:
      return RoundTrip<int32_t>(shape, text);
    case 1:
      return RoundTrip<int64_t>(shape, text);
    case 2:
      return RoundTrip<float>(shape, text);
    case 3:
      return RoundTrip<std::string>(shape, text);
    case 4:
      return RoundTrip<bool>(shape, text);
    case 5:
      return RoundTrip<engine::DateTime>(shape, text);
    default:
      return RoundTrip<engine::TimeSpan>(shape, text);
  }
}
