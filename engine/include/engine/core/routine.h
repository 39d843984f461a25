#pragma once
// Frame-stepped routines on C++20 coroutines.
//
//   Routine Blink(Node& lamp) {            // a free or member function: never a capturing lambda,
//     for (;;) {                           // whose captures would die before the routine does
//       lamp.SetActive(!lamp.IsActiveSelf());
//       co_await WaitSeconds{0.5f};
//     }
//   }
//   RoutineHandle h = component.StartRoutine(Blink(lamp));   // first step runs here
//
// A routine is made without running. Started on a component, its first step runs inside the start
// call; after that the scene resumes it once its wait is over: `NextFrame` on the next frame, a
// `WaitSeconds` on the first frame at which that many seconds of scaled time have passed (a wait of
// 0 or less still resumes on the next frame). A routine ends for good when it returns, when it is
// stopped, or when its component is destroyed or its node goes off. `co_await OtherRoutine()` runs
// another routine inside this one and continues when it returns.

#include <coroutine>
#include <cstdint>
#include <exception>
#include <utility>

namespace engine {

class RoutineRunner;
struct RoutineEntry;

class Routine {
 public:
  struct promise_type {
    RoutineEntry* entry = nullptr;
    std::coroutine_handle<> continuation;
    std::exception_ptr error;

    Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };
  using Handle = std::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      Reset();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() { Reset(); }

  bool Valid() const { return static_cast<bool>(handle_); }
  bool Done() const { return !handle_ || handle_.done(); }
  Handle GetHandle() const { return handle_; }

  struct ChildAwaiter;
  /// Runs this routine inside the awaiting one; the awaiting routine continues when it returns.
  ChildAwaiter operator co_await() &&;

 private:
  void Reset() {
    if (handle_) handle_.destroy();
    handle_ = {};
  }
  Handle handle_;
};

struct Routine::ChildAwaiter {
  Routine child;
  bool await_ready() const noexcept { return !child.Valid(); }
  std::coroutine_handle<> await_suspend(Handle parent) noexcept;
  void await_resume();
};

inline Routine::ChildAwaiter Routine::operator co_await() && { return ChildAwaiter{std::move(*this)}; }

/// Resume on the next frame.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

/// Resume once this many seconds of scaled game time have passed (never in the same frame).
struct WaitSeconds {
  float seconds = 0;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const noexcept;
  void await_resume() const noexcept {}
};

/// Names a started routine so that it can be stopped. May be empty.
struct RoutineHandle {
  uint64_t id = 0;
  bool Empty() const { return id == 0; }
  explicit operator bool() const { return id != 0; }
  bool operator==(const RoutineHandle&) const = default;
};

}  // namespace engine
