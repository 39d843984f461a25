#pragma once
// Runs the routines: starts them, resumes them in the routine phase, stops them. The runtime owns the
// one runner, which outlives its scenes, so that a routine of a component kept across a scene change
// goes on; a routine dies with its component.

#include <memory>
#include <vector>

#include "engine/core/routine.h"

namespace engine {

class Component;
class Time;

struct RoutineEntry;  // private to the runner (engine/src/core/routine_entry.h)

class RoutineRunner {
 public:
  explicit RoutineRunner(const Time& time);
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
