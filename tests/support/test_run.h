#pragma once
// A run of its own for a test: everything the services and stand-ins keep lives in it and goes
// with it. `Restart` starts "a new process" on the same machine: a fresh run with the same data
// folder, content folder and clock, stepped by the same runtime.

#include <optional>

#include "engine/core/run_context.h"
#include "engine/core/runtime.h"

namespace test_support {

class TestRun {
 public:
  TestRun() { run_.emplace(); }
  void Restart() {
    const engine::RunContext::Settings settings = run_->GetSettings();
    engine::Runtime* runtime = run_->GetRuntime();
    run_.reset();
    run_.emplace();
    run_->GetSettings() = settings;
    if (runtime) runtime->JoinRun(*run_);  // the test's runtime steps the new run's frames
  }
  void End() { run_.reset(); }

 private:
  std::optional<engine::RunContext> run_;
};

}  // namespace test_support
