#pragma once
// The seven element types of persistent values and the two array shapes that hold them.

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/datetime.h"

namespace sdk {

enum class ElementType { Int, Long, Float, String, Bool, DateTime, TimeSpan };

template <class T>
inline constexpr bool kIsElement =
    std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t> || std::is_same_v<T, float> ||
    std::is_same_v<T, std::string> || std::is_same_v<T, bool> || std::is_same_v<T, engine::DateTime> ||
    std::is_same_v<T, engine::TimeSpan>;

template <class T>
constexpr ElementType ElementTypeOf() {
  static_assert(kIsElement<T>, "not an element type of a persistent value");
  if constexpr (std::is_same_v<T, int32_t>)
    return ElementType::Int;
  else if constexpr (std::is_same_v<T, int64_t>)
    return ElementType::Long;
  else if constexpr (std::is_same_v<T, float>)
    return ElementType::Float;
  else if constexpr (std::is_same_v<T, std::string>)
    return ElementType::String;
  else if constexpr (std::is_same_v<T, bool>)
    return ElementType::Bool;
  else if constexpr (std::is_same_v<T, engine::DateTime>)
    return ElementType::DateTime;
  else
    return ElementType::TimeSpan;
}

/// "int", "long", "float", "string", "bool", "date-time", "time span".
const char* ElementTypeName(ElementType type);

/// A one-dimensional array as the value objects and the cache share it: one array object, seen by
/// every holder, so a change in place through one is seen through all.
template <class T>
using SharedArray = std::shared_ptr<std::vector<T>>;

/// A jagged two-dimensional array (rows may differ in length), shared the same way as a whole.
template <class T>
using SharedArray2D = std::shared_ptr<std::vector<std::vector<T>>>;

template <class T>
struct ArrayTraits {
  static constexpr bool kIsArray = false;
  static constexpr bool kIs2D = false;
};
template <class T>
struct ArrayTraits<SharedArray<T>> {
  static constexpr bool kIsArray = true;
  static constexpr bool kIs2D = false;
  using Element = T;
};
template <class T>
struct ArrayTraits<SharedArray2D<T>> {
  static constexpr bool kIsArray = true;
  static constexpr bool kIs2D = true;
  using Element = T;
};

}  // namespace sdk
