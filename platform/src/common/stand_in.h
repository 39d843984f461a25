#pragma once
// The process-wide instance of a stand-in: made on first use, dropped by the stand-in's reset (tests,
// a new run). Work queued for an instance runs only while that same instance lives: a reset in
// between drops it. Main thread only, like every stand-in, so no locks.

#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "common/main_thread.h"

namespace platform::detail {

/// One value of type T for the whole process (a stand-in's settings, or a `StandIn<...>`).
template <class T>
T& ProcessWide() {
  static T value;
  return value;
}

template <class T>
class StandIn {
 public:
  /// The instance, made on first use.
  T& Get() {
    if (!instance_) instance_ = std::make_unique<T>();
    return *instance_;
  }
  /// The instance if there is one.
  T* Find() const { return instance_.get(); }
  /// Drops the instance and every call queued for it.
  void Reset() {
    ++generation_;
    timers_.Clear();
    instance_.reset();
  }
  /// Runs `fn` with the instance on the main thread (the next drain of the service queue), unless
  /// the instance was reset since.
  void Post(std::function<void(T&)> fn) {
    PostToMainThread([this, generation = generation_, fn = std::move(fn)] {
      if (generation == generation_ && instance_) fn(*instance_);
    });
  }
  /// Runs `fn` with the instance once `seconds` of unscaled game time have passed, unless the
  /// instance was reset since.
  void After(double seconds, std::function<void(T&)> fn) {
    timers_.After(seconds, [this, fn = std::move(fn)] {
      if (instance_) fn(*instance_);
    });
  }

 private:
  std::unique_ptr<T> instance_;
  uint64_t generation_ = 0;
  MainThreadTimers timers_;
};

/// The process-wide `StandIn` of T.
template <class T>
StandIn<T>& Shared() {
  return ProcessWide<StandIn<T>>();
}

}  // namespace platform::detail
