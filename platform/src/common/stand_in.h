#pragma once
// A stand-in's instance in the run going on (`engine::RunContext`): made on first use in the run,
// destroyed with the run. A reset (tests) makes it over in the same place, so that whoever was handed
// it (the service layer) reaches the new one. Work queued for an instance runs only while that same
// instance lives: a reset or the end of its run in between drops it. Main thread only, like every
// stand-in, so no locks.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "common/main_thread.h"
#include "engine/core/run_context.h"

namespace platform::detail {

/// This run's value of type T (a stand-in's settings, or a `StandIn<...>`).
template <class T>
T& InThisRun() {
  return engine::RunContext::Current().Get<T>();
}

template <class T>
class StandIn {
 public:
  /// The instance, made on first use.
  T& Get() {
    if (!core_->instance) core_->instance.emplace();
    return *core_->instance;
  }
  /// Drops every call queued for the instance and makes it over where it was (if it was made).
  void Reset() {
    ++core_->generation;
    timers_.Clear();
    if (!core_->instance) return;
    core_->instance.reset();
    core_->instance.emplace();
  }
  /// Runs `fn` with the instance on the main thread (the next drain of the service queue), unless
  /// the instance was reset or its run ended since.
  void Post(std::function<void(T&)> fn) {
    PostToMainThread([weak = std::weak_ptr<Core>(core_), generation = core_->generation, fn = std::move(fn)] {
      const std::shared_ptr<Core> core = weak.lock();
      if (core && generation == core->generation && core->instance) fn(*core->instance);
    });
  }
  /// Runs `fn` with the instance once `seconds` of unscaled game time have passed, unless the
  /// instance was reset since.
  void After(double seconds, std::function<void(T&)> fn) {
    timers_.After(seconds, [core = core_.get(), fn = std::move(fn)] {
      // The timers die with this stand-in, so a step that runs finds it alive.
      if (core->instance) fn(*core->instance);
    });
  }

 private:
  struct Core {
    std::optional<T> instance;  // in place: a reset keeps its address
    uint64_t generation = 0;
  };
  // Shared with the queued calls, which hold it weakly: a run that ends takes it with it.
  std::shared_ptr<Core> core_ = std::make_shared<Core>();
  MainThreadTimers timers_;
};

/// This run's `StandIn` of T.
template <class T>
StandIn<T>& Shared() {
  return InThisRun<StandIn<T>>();
}

}  // namespace platform::detail
