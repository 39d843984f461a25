#pragma once
// Typed event parameters as the analytics services take them: a value is an int (32-bit), a float
// (32-bit), a bool or a text, and a parameter list keeps the order in which names were first added.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

/// One parameter value. Built from exactly the four kinds; a string literal is text, never bool.
class EventValue {
 public:
  enum class Kind { Int, Float, Bool, Text };

  EventValue() : value_(std::string()) {}
  EventValue(int32_t v) : value_(v) {}  // NOLINT(google-explicit-constructor): values read as literals
  EventValue(float v) : value_(v) {}    // NOLINT(google-explicit-constructor)
  EventValue(double v) : value_(static_cast<float>(v)) {}     // NOLINT(google-explicit-constructor)
  EventValue(bool v) : value_(v) {}                           // NOLINT(google-explicit-constructor)
  EventValue(std::string v) : value_(std::move(v)) {}         // NOLINT(google-explicit-constructor)
  EventValue(std::string_view v) : value_(std::string(v)) {}  // NOLINT(google-explicit-constructor)
  EventValue(const char* v) : value_(std::string(v)) {}       // NOLINT(google-explicit-constructor)

  Kind GetKind() const { return static_cast<Kind>(value_.index()); }
  /// "int", "float", "bool", "text".
  std::string_view KindName() const;
  bool IsInt() const { return GetKind() == Kind::Int; }
  bool IsFloat() const { return GetKind() == Kind::Float; }
  bool IsBool() const { return GetKind() == Kind::Bool; }
  bool IsText() const { return GetKind() == Kind::Text; }
  /// The value of its own kind; throws `std::bad_variant_access` for another kind.
  int32_t AsInt() const { return std::get<int32_t>(value_); }
  float AsFloat() const { return std::get<float>(value_); }
  bool AsBool() const { return std::get<bool>(value_); }
  const std::string& AsText() const { return std::get<std::string>(value_); }
  /// The value as text: decimal numbers, "true"/"false", the text itself.
  std::string ToText() const;

  friend bool operator==(const EventValue&, const EventValue&) = default;

 private:
  std::variant<int32_t, float, bool, std::string> value_;
};

/// One named parameter.
struct EventParam {
  std::string name;
  EventValue value;
  friend bool operator==(const EventParam&, const EventParam&) = default;
};

/// Parameters in the order their names were first added. Setting a name again replaces its value
/// in place, as a map would.
class EventParams {
 public:
  EventParams() = default;
  EventParams(std::initializer_list<EventParam> params);

  /// Adds `name` at the end, or replaces the value of an existing `name` where it stands.
  EventParams& Set(std::string_view name, EventValue value);
  /// The value of `name`, or nullptr.
  const EventValue* Find(std::string_view name) const;
  bool Contains(std::string_view name) const { return Find(name) != nullptr; }
  size_t Size() const { return params_.size(); }
  bool Empty() const { return params_.empty(); }
  const std::vector<EventParam>& Items() const { return params_; }
  auto begin() const { return params_.begin(); }
  auto end() const { return params_.end(); }

  /// `[{"name": ..., "type": "int"|"float"|"bool"|"text", "value": ...}, ...]`.
  nlohmann::json ToJson() const;
  /// The inverse of `ToJson`; throws `std::runtime_error` naming the bad entry.
  static EventParams FromJson(const nlohmann::json& json);

  friend bool operator==(const EventParams&, const EventParams&) = default;

 private:
  std::vector<EventParam> params_;
};

}  // namespace platform
