/*
 * Runs coroutines as routines that wait for frames or scaled time. Each started routine has a
 * heap-allocated RoutineEntry whose `current` names the innermost coroutine; awaiting a child
 * moves it inwards and finishing a child moves it back out. The awaiters only record what is
 * waited for, and ResumeDue, called once per scene frame, resumes what is due. Stopping marks
 * entries dead, and Collect frees them when no routine call is on the stack.
 */
#include "engine/core/routine.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/core/routine_runner.h"
#include "engine/core/time.h"
#include "routine_entry.h"

namespace engine {

std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(
    std::coroutine_handle<promise_type> h) noexcept {
  promise_type& p = h.promise();
  if (p.continuation) {
    // The parent becomes the innermost coroutine again, so its next wait is resumed in the right
    // place.
    if (p.entry) p.entry->current = p.continuation;
    return p.continuation;
  }
  // A root has nobody to continue, so control returns to the resume() call in Step.
  return std::noop_coroutine();
}

std::coroutine_handle<> Routine::ChildAwaiter::await_suspend(Handle parent) noexcept {
  promise_type& cp = child.GetHandle().promise();
  // The child shares the parent's entry; without it, waits inside the child would register nowhere
  // and never be resumed.
  cp.entry = parent.promise().entry;
  cp.continuation = parent;
  if (cp.entry) cp.entry->current = child.GetHandle();
  return child.GetHandle();
}

void Routine::ChildAwaiter::await_resume() {
  // An error in a child surfaces at the parent's co_await, where the parent may catch it;
  // uncaught, it travels up to the root and ends in Step.
  if (child.Valid() && child.GetHandle().promise().error) std::rethrow_exception(child.GetHandle().promise().error);
}

void NextFrame::await_suspend(Routine::Handle h) const noexcept {
  RoutineEntry* e = h.promise().entry;
  if (!e) return;
  e->current = h;
  e->wait = RoutineEntry::Wait::NextFrame;
  e->waitFrame = e->runner->GetTime().FrameCount();
}

void WaitSeconds::await_suspend(Routine::Handle h) const noexcept {
  RoutineEntry* e = h.promise().entry;
  if (!e) return;
  e->current = h;
  e->waitFrame = e->runner->GetTime().FrameCount();
  if (seconds <= 0) {
    // A wait of zero or less still gives up the rest of this frame.
    e->wait = RoutineEntry::Wait::NextFrame;
  } else {
    e->wait = RoutineEntry::Wait::Seconds;
    e->waitUntil = e->runner->GetTime().TimeSinceStart() + seconds;
  }
}

RoutineRunner::RoutineRunner(const Time& time) : time_(time) {}

// Frees every entry at once, whatever depth_ says, unlike Clear.
RoutineRunner::~RoutineRunner() {
  for (auto& e : entries_) e->dead = true;
  entries_.clear();
}

// Runs the routine up to its first wait before returning, so the handle may belong to a routine
// that has already finished. An invalid or finished routine gives an empty handle.
RoutineHandle RoutineRunner::Start(Component* owner, Routine routine) {
  if (!routine.Valid() || routine.Done()) return {};
  auto entry = std::make_unique<RoutineEntry>();
  entry->runner = this;
  entry->id = nextId_++;
  entry->owner = owner;
  entry->root = std::move(routine);
  // Must be set before Step, since the awaiters find the entry through the promise.
  entry->root.GetHandle().promise().entry = entry.get();
  entry->current = entry->root.GetHandle();
  RoutineEntry& ref = *entry;
  entries_.push_back(std::move(entry));
  ++depth_;
  Step(ref);
  // Copied before Collect, which may free the entry behind `ref`.
  const RoutineHandle handle{ref.id};
  --depth_;
  Collect();
  return handle;
}

void RoutineRunner::Step(RoutineEntry& entry) {
  // A suspension that sets no wait leaves None, which ResumeDue never treats as due.
  entry.wait = RoutineEntry::Wait::None;
  entry.running = true;
  entry.current.resume();
  entry.running = false;
  auto& promise = entry.root.GetHandle().promise();
  // Exceptions end here in the log, so one failing routine does not stop the others or the frame.
  if (promise.error) {
    try {
      std::rethrow_exception(promise.error);
    } catch (const std::exception& ex) {
      Log::Error(std::string("A routine failed and was ended: ") + ex.what());
    } catch (...) {
      Log::Error("A routine failed and was ended");
    }
    entry.dead = true;
  }
  if (entry.root.Done()) entry.dead = true;
}

// A routine may stop itself: it is only marked here, runs on to its next suspension, and is freed
// when the outermost call collects.
void RoutineRunner::Stop(RoutineHandle handle) {
  for (auto& e : entries_) {
    if (e->id == handle.id) e->dead = true;
  }
  Collect();
}

void RoutineRunner::StopAll(const Component* owner) {
  for (auto& e : entries_) {
    if (e->owner == owner) e->dead = true;
  }
  Collect();
}

void RoutineRunner::Clear() {
  for (auto& e : entries_) e->dead = true;
  Collect();
}

// Scaled time is summed from float frame times in double precision; a microsecond of slack keeps
// a 0.3 s wait at 0.1 s frames to three frames, as a float clock would count it.
constexpr double kWaitTolerance = 1e-6;

void RoutineRunner::ResumeDue() {
  const int frame = time_.FrameCount();
  const double now = time_.TimeSinceStart();
  ++depth_;
  // Index loop: routines started while resuming are appended and wait for the next frame.
  const size_t count = entries_.size();
  for (size_t i = 0; i < count && i < entries_.size(); ++i) {
    RoutineEntry& e = *entries_[i];
    // A wait begun in frame 10 is looked at from frame 11 on, even if its time has already passed.
    if (e.dead || e.waitFrame >= frame) continue;
    const bool due = e.wait == RoutineEntry::Wait::NextFrame ||
                     (e.wait == RoutineEntry::Wait::Seconds && now >= e.waitUntil - kWaitTolerance);
    if (due) Step(e);
  }
  --depth_;
  Collect();
}

void RoutineRunner::Collect() {
  if (depth_ > 0) return;  // a routine may still be on the stack; free it once it has suspended
  std::erase_if(entries_, [](const auto& e) { return e->dead && !e->running; });
}

bool RoutineRunner::IsRunning(RoutineHandle handle) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const auto& e) { return e->id == handle.id && !e->dead; });
}

size_t RoutineRunner::Count() const {
  return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->dead; }));
}

}  // namespace engine
