#pragma once
// Private to the routine runner: the state of one running routine.

#include <coroutine>
#include <cstdint>

#include "engine/core/routine.h"

namespace engine {

class Component;
class RoutineRunner;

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

}  // namespace engine
