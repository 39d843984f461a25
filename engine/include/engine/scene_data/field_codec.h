#pragma once
// How a component field is read from a scene file. Every reader throws `SceneDataError` with the
// JSON pointer of the bad value and what was expected; `LoadContext` knows the file and the pointer.

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/math/curve.h"
#include "engine/math/quat.h"
#include "engine/math/vec.h"

namespace engine {

class Component;
class Node;

/// A scene file that cannot be read: its path, the JSON pointer of the bad value, what was expected.
class SceneDataError : public std::runtime_error {
 public:
  SceneDataError(std::string file, std::string pointer, std::string expected);
  const std::string& File() const { return file_; }
  const std::string& Pointer() const { return pointer_; }
  const std::string& Expected() const { return expected_; }

 private:
  std::string file_, pointer_, expected_;
};

/// What a field reader needs while a scene file is read: where it is, and a way to resolve
/// references to nodes and components once every node exists.
class LoadContext {
 public:
  virtual ~LoadContext() = default;
  /// The JSON pointer of the value being read ("/nodes/3/components/0/fields/speed").
  virtual const std::string& Pointer() const = 0;
  virtual const std::string& File() const = 0;
  /// Throws `SceneDataError` for the current value, optionally for a member path below it ("/2").
  [[noreturn]] void Fail(const std::string& expected, const std::string& below = {}) const {
    throw SceneDataError(File(), Pointer() + below, expected);
  }
  /// Fills `*out` with the node that `ref` names once every node exists (null JSON: nullptr).
  virtual void ResolveNode(const nlohmann::json& ref, Node** out) = 0;
  /// Hands the component that `ref` names to `assign` once every node exists; `assign` returns
  /// false when the component is not of the field's type (the loader then fails with `expectedType`).
  virtual void ResolveComponent(const nlohmann::json& ref, std::function<bool(Component*)> assign,
                                std::string expectedType) = 0;
  /// Reads element `index` of an array (keeps the pointer right for errors).
  virtual void ReadElement(size_t index, const std::function<void()>& read) = 0;
};

/// Names of an enumeration's values, for enum fields read by name. Specialise per enum:
///   template <> struct EnumNames<AdType> { static constexpr std::array<std::pair<std::string_view,
///   AdType>, 2> kValues{{{"Banner", AdType::Banner}, {"Video", AdType::Video}}}; };
template <class E>
struct EnumNames;

template <class T, class Enable = void>
struct FieldCodec;  // static void Read(const nlohmann::json&, T&, LoadContext&)

namespace detail {
/// Whether `j` is an integer that `T` holds (4294967296 does not fit an `int`).
template <class T>
bool FitsInteger(const nlohmann::json& j) {
  if (!j.is_number_integer()) return false;
  if (j.is_number_unsigned()) return j.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<T>::max());
  const int64_t v = j.get<int64_t>();
  if constexpr (std::is_unsigned_v<T>) {
    return v >= 0 && static_cast<uint64_t>(v) <= static_cast<uint64_t>(std::numeric_limits<T>::max());
  } else {
    return v >= static_cast<int64_t>(std::numeric_limits<T>::min()) &&
           v <= static_cast<int64_t>(std::numeric_limits<T>::max());
  }
}
/// "an integer from -2147483648 to 2147483647".
template <class T>
std::string IntegerExpected() {
  return "an integer from " + std::to_string(std::numeric_limits<T>::min()) + " to " +
         std::to_string(std::numeric_limits<T>::max());
}
/// Whether `j` is a number that `T` holds (1e39 is beyond a `float`).
template <class T>
bool FitsFloat(const nlohmann::json& j) {
  if (!j.is_number()) return false;
  const double v = j.get<double>();
  return v >= -static_cast<double>(std::numeric_limits<T>::max()) &&
         v <= static_cast<double>(std::numeric_limits<T>::max());
}
template <class T>
const char* FloatExpected() {
  return std::is_same_v<T, float> ? "a number (within about ±3.4e38)" : "a number";
}
}  // namespace detail

template <>
struct FieldCodec<bool> {
  static void Read(const nlohmann::json& j, bool& out, LoadContext& ctx) {
    if (!j.is_boolean()) ctx.Fail("a boolean");
    out = j.get<bool>();
  }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static void Read(const nlohmann::json& j, T& out, LoadContext& ctx) {
    if (!detail::FitsInteger<T>(j)) ctx.Fail(detail::IntegerExpected<T>());
    out = j.get<T>();
  }
};

template <class T>
struct FieldCodec<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static void Read(const nlohmann::json& j, T& out, LoadContext& ctx) {
    if (!j.is_number()) ctx.Fail("a number");
    if (!detail::FitsFloat<T>(j)) ctx.Fail(detail::FloatExpected<T>());
    out = j.get<T>();
  }
};

template <>
struct FieldCodec<std::string> {
  static void Read(const nlohmann::json& j, std::string& out, LoadContext& ctx) {
    if (!j.is_string()) ctx.Fail("a string");
    out = j.get<std::string>();
  }
};

namespace detail {
inline void ReadFloats(const nlohmann::json& j, float* out, size_t n, LoadContext& ctx, const char* what) {
  if (!j.is_array() || j.size() != n) ctx.Fail(what);
  for (size_t i = 0; i < n; ++i) {
    if (!detail::FitsFloat<float>(j[i])) ctx.Fail(detail::FloatExpected<float>(), "/" + std::to_string(i));
    out[i] = j[i].get<float>();
  }
}
}  // namespace detail

template <>
struct FieldCodec<Vec2> {
  static void Read(const nlohmann::json& j, Vec2& out, LoadContext& ctx) {
    float v[2];
    detail::ReadFloats(j, v, 2, ctx, "an array of 2 numbers");
    out = {v[0], v[1]};
  }
};

template <>
struct FieldCodec<Vec3> {
  static void Read(const nlohmann::json& j, Vec3& out, LoadContext& ctx) {
    float v[3];
    detail::ReadFloats(j, v, 3, ctx, "an array of 3 numbers");
    out = {v[0], v[1], v[2]};
  }
};

template <>
struct FieldCodec<Vec4> {
  static void Read(const nlohmann::json& j, Vec4& out, LoadContext& ctx) {
    float v[4];
    detail::ReadFloats(j, v, 4, ctx, "an array of 4 numbers");
    out = {v[0], v[1], v[2], v[3]};
  }
};

/// Rotations are written as Euler angles in degrees: [x, y, z].
template <>
struct FieldCodec<Quat> {
  static void Read(const nlohmann::json& j, Quat& out, LoadContext& ctx) {
    float v[3];
    detail::ReadFloats(j, v, 3, ctx, "an array of 3 Euler angles in degrees");
    out = Quat::Euler(v[0], v[1], v[2]);
  }
};

/// Colours: [r, g, b] or [r, g, b, a] in 0..1, or "#RRGGBB" / "#RRGGBBAA".
template <>
struct FieldCodec<Color> {
  static void Read(const nlohmann::json& j, Color& out, LoadContext& ctx);
};

/// Keyframed curves: an array of keys, each [time, value] or [time, value, inTangent, outTangent].
template <>
struct FieldCodec<Curve> {
  static void Read(const nlohmann::json& j, Curve& out, LoadContext& ctx);
};

template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static void Read(const nlohmann::json& j, E& out, LoadContext& ctx) {
    std::string names;
    if (j.is_string()) {
      for (const auto& [name, value] : EnumNames<E>::kValues) {
        if (j.get<std::string>() == name) {
          out = value;
          return;
        }
      }
    }
    for (const auto& [name, value] : EnumNames<E>::kValues) names += (names.empty() ? "" : ", ") + std::string(name);
    ctx.Fail("one of " + names);
  }
};

template <>
struct FieldCodec<Node*> {
  static void Read(const nlohmann::json& j, Node*& out, LoadContext& ctx) { ctx.ResolveNode(j, &out); }
};

/// A reference to a component of type C (or a subclass).
template <class C>
struct FieldCodec<C*, std::enable_if_t<std::is_base_of_v<Component, C>>> {
  static void Read(const nlohmann::json& j, C*& out, LoadContext& ctx) {
    C** slot = &out;
    ctx.ResolveComponent(
        j,
        [slot](Component* c) {
          if (!c) {
            *slot = nullptr;
            return true;
          }
          *slot = dynamic_cast<C*>(c);
          return *slot != nullptr;
        },
        "a reference to a component of the field's type");
  }
};

/// A value that may be absent: null (or a field left out) is none, anything else is read as T.
template <class T>
struct FieldCodec<std::optional<T>> {
  static void Read(const nlohmann::json& j, std::optional<T>& out, LoadContext& ctx) {
    if (j.is_null()) {
      out.reset();
      return;
    }
    T value{};
    FieldCodec<T>::Read(j, value, ctx);
    out = value;
  }
};

template <class T>
struct FieldCodec<std::vector<T>> {
  static void Read(const nlohmann::json& j, std::vector<T>& out, LoadContext& ctx) {
    if (!j.is_array()) ctx.Fail("an array");
    out.clear();
    out.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
      ctx.ReadElement(i, [&, i] { FieldCodec<T>::Read(j[i], out[i], ctx); });
    }
  }
};

}  // namespace engine
