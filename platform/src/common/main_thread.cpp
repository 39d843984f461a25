#include "common/main_thread.h"

#include <map>
#include <utility>
#include <vector>

#include "engine/core/runtime.h"

namespace platform::detail {
namespace {

// Float sums of frame times land a hair short of round numbers; a step due within this many
// seconds of now counts as due.
constexpr double kDueSlack = 1e-7;

double Now() {
  engine::Runtime* runtime = engine::Runtime::Current();
  return runtime ? runtime->GetTime().UnscaledTimeSinceStart() : 0.0;
}

}  // namespace

struct MainThreadTimers::Core {
  std::multimap<double, std::function<void()>> steps;
  // Alive while a pump callback sits in (or runs from) a queue; a queue that is destroyed with the
  // callback still in it lets it expire, so that the next step posts a new pump.
  std::weak_ptr<int> pumpTicket;

  static void EnsurePump(const std::shared_ptr<Core>& core) {
    if (!core->pumpTicket.expired() || core->steps.empty()) return;
    engine::Runtime* runtime = engine::Runtime::Current();
    if (!runtime) return;
    auto ticket = std::make_shared<int>(0);
    core->pumpTicket = ticket;
    std::weak_ptr<Core> weak = core;
    runtime->GetQueue().Post([weak, ticket] { Pump(weak); });
  }

  static void Pump(const std::weak_ptr<Core>& weak) {
    std::shared_ptr<Core> core = weak.lock();
    if (!core) return;
    // This pump is spent: a step added from here on (by the steps below or by any later callback of
    // this drain) posts a new one, which runs in the next frame.
    core->pumpTicket.reset();
    const double now = Now();
    std::vector<std::function<void()>> due;
    auto end = core->steps.upper_bound(now + kDueSlack);
    for (auto it = core->steps.begin(); it != end; ++it) due.push_back(std::move(it->second));
    core->steps.erase(core->steps.begin(), end);
    for (auto& step : due) step();
    EnsurePump(core);
  }
};

MainThreadTimers::MainThreadTimers() : core_(std::make_shared<Core>()) {}
MainThreadTimers::~MainThreadTimers() = default;

void MainThreadTimers::After(double seconds, std::function<void()> step) {
  core_->steps.emplace(Now() + (seconds > 0 ? seconds : 0.0), std::move(step));
  Core::EnsurePump(core_);
}

size_t MainThreadTimers::Pending() const { return core_->steps.size(); }

void MainThreadTimers::Clear() { core_->steps.clear(); }

bool PostToMainThread(std::function<void()> fn) {
  engine::Runtime* runtime = engine::Runtime::Current();
  if (!runtime) return false;
  runtime->GetQueue().Post(std::move(fn));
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
        if (s->step()) PostNext(s);
      })) {
    return;
  }
  state->queued = true;
}

}  // namespace platform::detail
