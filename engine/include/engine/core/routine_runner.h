#pragma once
// Runs the routines of one scene: starts them, resumes them in the routine phase, stops them.

#include <memory>
#include <vector>

#include "engine/core/routine.h"

namespace engine {

class Component;
class Time;

struct RoutineEntry {
  enum class Wait { None, NextFrame, Seconds };

  RoutineRunner* runner = nullptr;
  uint64_t id = 0;
  Component* owner = nullptr;
  Routine root;
  std::coroutine_handle<> current;  // innermost routine to resume
  Wait wait = Wait::None;
  double waitUntil = 0;  // scaled seconds since start
  int waitFrame = 0;     // frame in which the wait began
  bool running = false;
  bool dead = false;
};

class RoutineRunner {
 public:
  explicit RoutineRunner(const Time& time) : time_(time) {}
  ~RoutineRunner();
  RoutineRunner(const RoutineRunner&) = delete;
  RoutineRunner& operator=(const RoutineRunner&) = delete;

  /// Runs the first step of `routine` now; the handle stays valid after the routine ends.
  RoutineHandle Start(Component* owner, Routine routine);
  void Stop(RoutineHandle handle);
  void StopAll(const Component* owner);
  /// Ends every routine.
  void Clear();
  /// The routine phase: resumes every routine whose wait is over, in start order.
  void ResumeDue();
  bool IsRunning(RoutineHandle handle) const;
  size_t Count() const;

  // Used by the awaiters.
  const Time& GetTime() const { return time_; }

 private:
  void Step(RoutineEntry& entry);
  void Collect();

  const Time& time_;
  uint64_t nextId_ = 1;
  std::vector<std::unique_ptr<RoutineEntry>> entries_;
  int depth_ = 0;  // nesting of Start/ResumeDue, so that entries are freed only at the outermost level
};

}  // namespace engine
