#include "engine/core/run_context.h"

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace engine {
namespace {

// The facades' one pointer: the newest context a front-end made, or none.
RunContext* gCurrent = nullptr;  // NOLINT(cppcoreguidelines-avoid-non-const-global-variables)

}  // namespace

RunContext::RunContext() : settings_(Current().settings_), previous_(gCurrent), pushed_(true) { gCurrent = this; }

RunContext::RunContext(ProcessTag) {}

RunContext::~RunContext() {
  // Newest first, one at a time: a destructor may still ask for another value of this run.
  while (!slots_.empty()) {
    auto [type, slot] = std::move(slots_.back());
    slots_.pop_back();
    index_.erase(type);
    slot.reset();
  }
  if (runtime_) runtime_->context_ = nullptr;  // a runtime that outlives its run belongs to none
  if (pushed_ && gCurrent == this) gCurrent = previous_;
}

RunContext& RunContext::Current() { return gCurrent ? *gCurrent : Process(); }

RunContext& RunContext::Process() {
  // The log is made first, so that it outlives the process's run: the value store it holds may
  // still report as it closes at exit.
  Log::RemoveSink(nullptr);
  static RunContext process{ProcessTag{}};
  return process;
}

}  // namespace engine
