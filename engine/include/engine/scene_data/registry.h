#pragma once
// Component types that scene files can name: their factory, their fields and their bindable
// operations. A type registers once, at start-up:
//
//   void RegisterGameComponents(engine::ComponentRegistry& r) {
//     r.Register<Spinner>("Spinner")
//         .Field("speed", &Spinner::speed)          // float, read from {"speed": 90}
//         .Field("target", &Spinner::target)        // Node*, read from a node reference
//         .Field("arms", &Spinner::arms).Range(1, 8)  // refused outside 1..8 when a scene is read
//         .Operation("Reverse", &Spinner::Reverse); // bindable: buttons, action lists
//   }
//
// Field types are read by `FieldCodec<T>`; specialise it for a new type (see field_codec.h). An
// integer field refuses values outside its C++ type, a number field values outside a float.
//
// Ranges: `AtLeast`, `Above`, `AtMost`, `Below` and `Range` (both ends included) limit the field
// registered just before them. They apply to the number the file gives, or to every number of an
// array ([x, y, z] sizes), before the field is set; a value outside is a load error at its pointer.
// A rule between fields (a near plane before a far one) is a `Check` on the component, run once all
// its fields from the file are set.

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/component.h"
#include "engine/scene_data/field_codec.h"

namespace engine {

/// Limits of a field's numbers, declared in its registration.
struct FieldRange {
  std::optional<double> min, max;
  bool minIncluded = true, maxIncluded = true;
  bool Contains(double v) const {
    return !((min && (minIncluded ? v < *min : v <= *min)) || (max && (maxIncluded ? v > *max : v >= *max)));
  }
  /// "a number of 0 or more", "a number from 1 to 512", "a number above 0 and below 180".
  std::string Describe() const;
};

/// A field of a registered component: reads its JSON value into the component.
struct FieldInfo {
  std::string name;
  std::function<void(Component&, const nlohmann::json&, LoadContext&)> read;
  FieldRange range = {};
};

/// A rule between fields of a component, run when a scene file has set them: returns what was
/// expected when the component breaks it, and nothing when it holds. The error points at the last
/// of `fields` that the file gives (at the component's fields when it gives none).
struct ComponentCheck {
  std::vector<std::string> fields;
  std::function<std::string(const Component&)> broken;
};

/// A bindable operation. `args` is the JSON array of fixed arguments stored with the binding
/// (empty for an operation without arguments).
struct OperationInfo {
  std::string name;
  size_t argCount = 0;
  std::function<void(Component&, const nlohmann::json& args)> call;
  /// For an operation with an argument: what the argument must be ("a number") and the test of a
  /// JSON value, so that a bad binding fails when the scene file is read rather than when it fires.
  std::string argExpected = {};
  std::function<bool(const nlohmann::json&)> acceptsArg = {};
  /// For an operation whose argument is a scene node: the binding stores a node reference, resolved
  /// when the file is read, and calls this with the node (null for a `null` reference) in place of
  /// `call`.
  std::function<void(Component&, Node*)> callWithNode = {};
};

namespace detail {
template <class A>
bool AcceptsOperationArg(const nlohmann::json& j) {
  if constexpr (std::is_same_v<A, bool>) {
    return j.is_boolean();
  } else if constexpr (std::is_integral_v<A>) {
    return FitsInteger<A>(j);
  } else if constexpr (std::is_floating_point_v<A>) {
    return FitsFloat<A>(j);
  } else if constexpr (std::is_same_v<A, std::string>) {
    return j.is_string();
  } else {
    return true;
  }
}
template <class A>
std::string OperationArgExpected() {
  if constexpr (std::is_same_v<A, bool>) {
    return "a boolean";
  } else if constexpr (std::is_integral_v<A>) {
    return IntegerExpected<A>();
  } else if constexpr (std::is_floating_point_v<A>) {
    return "a number";
  } else if constexpr (std::is_same_v<A, std::string>) {
    return "a string";
  } else {
    return "a value";
  }
}
}  // namespace detail

struct ComponentType {
  std::string name;
  std::type_index type = typeid(void);
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<OperationInfo> operations;
  std::vector<ComponentCheck> checks;

  const FieldInfo* FindField(std::string_view field) const;
  const OperationInfo* FindOperation(std::string_view op) const;
};

template <class T>
class ComponentTypeBuilder {
 public:
  explicit ComponentTypeBuilder(ComponentType& type) : type_(type) {}

  /// A field read from the scene file's `fields` object under `name`.
  template <class M>
  ComponentTypeBuilder& Field(std::string name, M T::*member) {
    type_.fields.push_back({std::move(name), [member](Component& c, const nlohmann::json& j, LoadContext& ctx) {
                              FieldCodec<M>::Read(j, static_cast<T&>(c).*member, ctx);
                            }});
    return *this;
  }
  /// A field with its own reader (for setters and derived values).
  ComponentTypeBuilder& Field(std::string name, std::function<void(T&, const nlohmann::json&, LoadContext&)> read) {
    type_.fields.push_back({std::move(name), [read = std::move(read)](Component& c, const nlohmann::json& j,
                                                                       LoadContext& ctx) { read(static_cast<T&>(c), j, ctx); }});
    return *this;
  }
  /// Limits of the numbers of the field registered last (see the top of this file).
  ComponentTypeBuilder& AtLeast(double min) { return Limit(min, true, true); }
  ComponentTypeBuilder& Above(double min) { return Limit(min, false, true); }
  ComponentTypeBuilder& AtMost(double max) { return Limit(max, true, false); }
  ComponentTypeBuilder& Below(double max) { return Limit(max, false, false); }
  ComponentTypeBuilder& Range(double min, double max) { return AtLeast(min).AtMost(max); }

  /// A rule between fields, run once the scene file has set them (see `ComponentCheck`).
  ComponentTypeBuilder& Check(std::vector<std::string> fields, std::function<std::string(const T&)> broken) {
    type_.checks.push_back({std::move(fields), [broken = std::move(broken)](const Component& c) {
                              return broken(static_cast<const T&>(c));
                            }});
    return *this;
  }

  /// An operation without arguments.
  ComponentTypeBuilder& Operation(std::string name, void (T::*fn)()) {
    type_.operations.push_back(
        {std::move(name), 0, [fn](Component& c, const nlohmann::json&) { (static_cast<T&>(c).*fn)(); }});
    return *this;
  }
  /// An operation whose one fixed argument is a scene node, written in the file as a node reference
  /// ("#id", a path) or `null`.
  ComponentTypeBuilder& Operation(std::string name, void (T::*fn)(Node*)) {
    OperationInfo op{std::move(name), 1, [](Component&, const nlohmann::json&) {}};
    op.argExpected = "a node reference (\"#id\" or a path) or null";
    op.acceptsArg = [](const nlohmann::json& j) { return j.is_string() || j.is_null(); };
    op.callWithNode = [fn](Component& c, Node* node) { (static_cast<T&>(c).*fn)(node); };
    type_.operations.push_back(std::move(op));
    return *this;
  }
  /// An operation with one fixed argument (bool, int, float, text), stored with the binding.
  template <class A>
  ComponentTypeBuilder& Operation(std::string name, void (T::*fn)(A)) {
    using Arg = std::remove_cvref_t<A>;
    type_.operations.push_back({std::move(name), 1, [fn](Component& c, const nlohmann::json& args) {
                                  (static_cast<T&>(c).*fn)(args.at(0).get<Arg>());
                                }});
    type_.operations.back().argExpected = detail::OperationArgExpected<Arg>();
    type_.operations.back().acceptsArg = &detail::AcceptsOperationArg<Arg>;
    return *this;
  }

 private:
  ComponentTypeBuilder& Limit(double value, bool included, bool low) {
    if (type_.fields.empty()) throw std::logic_error("a range needs a field registered before it");
    FieldRange& r = type_.fields.back().range;
    (low ? r.min : r.max) = value;
    (low ? r.minIncluded : r.maxIncluded) = included;
    return *this;
  }

  ComponentType& type_;
};

class ComponentRegistry {
 public:
  /// The registry the game's scene files are read with.
  static ComponentRegistry& Global();

  /// Registers T under `name`; registering a name again replaces it.
  template <class T>
  ComponentTypeBuilder<T> Register(const std::string& name) {
    ComponentType& type = Add(name, typeid(T));
    type.create = [] { return std::make_unique<T>(); };
    return ComponentTypeBuilder<T>(type);
  }

  const ComponentType* Find(std::string_view name) const;
  /// The registered type of a component, or nullptr.
  const ComponentType* TypeOf(const Component& component) const;
  std::vector<std::string> Names() const;

 private:
  ComponentType& Add(const std::string& name, std::type_index type);

  std::vector<std::unique_ptr<ComponentType>> types_;
  std::unordered_map<std::string, ComponentType*> byName_;
  std::unordered_map<std::type_index, ComponentType*> byType_;
};

/// Registers the engine's own component types (physics, camera, render data, UI, ...).
void RegisterEngineComponents(ComponentRegistry& registry);

}  // namespace engine
