#include "game_clock_timers.h"

#include <map>
#include <utility>
#include <vector>

#include "engine/core/runtime.h"

namespace platform::ads {
namespace {

// Float sums of frame times land a hair short of round numbers; a step due within this many
// seconds of now counts as due.
constexpr double kDueSlack = 1e-7;

double Now() {
  engine::Runtime* runtime = engine::Runtime::Current();
  return runtime ? runtime->GetTime().UnscaledTimeSinceStart() : 0.0;
}

}  // namespace

struct GameClockTimers::Core {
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

GameClockTimers::GameClockTimers() : core_(std::make_shared<Core>()) {}
GameClockTimers::~GameClockTimers() = default;

void GameClockTimers::After(double seconds, std::function<void()> step) {
  core_->steps.emplace(Now() + (seconds > 0 ? seconds : 0.0), std::move(step));
  Core::EnsurePump(core_);
}

size_t GameClockTimers::Pending() const { return core_->steps.size(); }

void GameClockTimers::Clear() { core_->steps.clear(); }

}  // namespace platform::ads
