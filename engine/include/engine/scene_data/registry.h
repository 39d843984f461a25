#pragma once
// Component types that scene files can name: their factory, their fields and their bindable
// operations. A type registers once, at start-up:
//
//   void RegisterGameComponents(engine::ComponentRegistry& r) {
//     r.Register<Spinner>("Spinner")
//         .Field("speed", &Spinner::speed)          // float, read from {"speed": 90}
//         .Field("target", &Spinner::target)        // Node*, read from a node reference
//         .Operation("Reverse", &Spinner::Reverse); // bindable: buttons, action lists
//   }
//
// Field types are read by `FieldCodec<T>`; specialise it for a new type (see field_codec.h).

#include <functional>
#include <memory>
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

/// A field of a registered component: reads its JSON value into the component.
struct FieldInfo {
  std::string name;
  std::function<void(Component&, const nlohmann::json&, LoadContext&)> read;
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
};

namespace detail {
template <class A>
bool AcceptsOperationArg(const nlohmann::json& j) {
  if constexpr (std::is_same_v<A, bool>) {
    return j.is_boolean();
  } else if constexpr (std::is_integral_v<A>) {
    return j.is_number_integer();
  } else if constexpr (std::is_floating_point_v<A>) {
    return j.is_number();
  } else if constexpr (std::is_same_v<A, std::string>) {
    return j.is_string();
  } else {
    return true;
  }
}
template <class A>
const char* OperationArgExpected() {
  if constexpr (std::is_same_v<A, bool>) {
    return "a boolean";
  } else if constexpr (std::is_integral_v<A>) {
    return "an integer";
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
  /// An operation without arguments.
  ComponentTypeBuilder& Operation(std::string name, void (T::*fn)()) {
    type_.operations.push_back(
        {std::move(name), 0, [fn](Component& c, const nlohmann::json&) { (static_cast<T&>(c).*fn)(); }});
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
