#pragma once
// A class-wide value that belongs to the run going on. A facade keeps one as a static member:
//   static constexpr engine::RunValue<bool, struct IsTestTag> isTest{};
// and every read or write reaches the current `RunContext`'s own value, made on first use in that
// run. The member itself holds nothing; `Tag` tells two values of the same type apart, and `Start`
// gives a run's first value (`Start::Value()`; by default `T{}`).

#include <type_traits>
#include <utility>

#include "engine/core/run_context.h"

namespace engine {

template <class T>
struct ValueInitialised {
  static T Value() { return T{}; }
};

/// A run's first value of a flag that starts set.
struct StartsTrue {
  static bool Value() { return true; }
};

template <class T, class Tag, class Start = ValueInitialised<T>>
class RunValue {
 public:
  /// This run's value.
  T& Get() const { return RunContext::Current().Get<Slot>().value; }
  operator T&() const { return Get(); }  // NOLINT(google-explicit-constructor): reads as the value
  const RunValue& operator=(T value) const {
    Get() = std::move(value);
    return *this;
  }
  /// The pointed-to object for a pointer, else the value's own members.
  auto operator->() const {
    if constexpr (std::is_pointer_v<T>) {
      return Get();
    } else {
      return &Get();
    }
  }

 private:
  struct Slot {
    T value = Start::Value();
  };
};

}  // namespace engine
