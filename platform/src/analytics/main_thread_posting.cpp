/*
 * Defers calls to the running runtime's service queue, once, after a delay, or frame after frame.
 * The delayed call and the frame pump both wait by posting themselves again through
 * PostToMainThread. The pump shares its state weakly with the queued call, and a numbered ticket
 * tells which call is the current one.
 */
#include "main_thread_posting.h"

#include "engine/core/runtime.h"

namespace platform::detail {

bool PostToMainThread(std::function<void()> fn) {
  engine::Runtime* runtime = engine::Runtime::Current();
  if (!runtime) return false;
  runtime->GetQueue().Post(std::move(fn));
  return true;
}

namespace {

void PostWhenDue(double due, const std::shared_ptr<std::function<void()>>& fn) {
  PostToMainThread([due, fn] {
    // With a due time of 10.5, a drain at 10.4 posts the check again and one at 10.5 runs fn; the
    // small slack absorbs rounding in the summed clock.
    engine::Runtime* runtime = engine::Runtime::Current();
    if (!runtime) return;
    if (runtime->GetTime().UnscaledTimeSinceStart() + 1e-9 >= due)
      (*fn)();
    else
      PostWhenDue(due, fn);
  });
}

}  // namespace

bool PostAfter(double seconds, std::function<void()> fn) {
  engine::Runtime* runtime = engine::Runtime::Current();
  if (!runtime) return false;
  PostWhenDue(runtime->GetTime().UnscaledTimeSinceStart() + seconds,
              std::make_shared<std::function<void()>>(std::move(fn)));
  return true;
}

struct FramePump::State {
  std::function<bool()> step;
  bool queued = false;
  uint64_t ticket = 0;  // the ticket of the queued call
};

// Lives inside the queued call: when the call is run or thrown away with its runtime's queue, the
// pump learns that it is no longer queued.
struct FramePump::Ticket {
  std::weak_ptr<State> state;
  uint64_t id;
  ~Ticket() {
    if (auto s = state.lock(); s && s->ticket == id) s->queued = false;
  }
};

FramePump::FramePump(std::function<bool()> step) : state_(std::make_shared<State>()) { state_->step = std::move(step); }

FramePump::~FramePump() = default;

void FramePump::Ensure() {
  if (!state_->queued) PostNext(state_);
}

void FramePump::PostNext(const std::shared_ptr<State>& state) {
  std::shared_ptr<Ticket> ticket(new Ticket{state, ++state->ticket});
  if (!PostToMainThread([ticket] {
        auto s = ticket->state.lock();
        if (!s || s->ticket != ticket->id) return;
        s->queued = false;
        // Posting again raises the ticket from 1 to 2, so when ticket 1 is destroyed after this
        // call its id no longer matches and queued stays true.
        if (s->step()) PostNext(s);
      })) {
    return;
  }
  state->queued = true;
}

}  // namespace platform::detail
