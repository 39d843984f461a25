#pragma once
// A run of its own for a test: everything the services and stand-ins keep lives in it and goes
// with it. It is handed its own local stand-ins, as a front-end hands a run's. `Restart` starts "a
// new process" on the same machine: a fresh run (with fresh stand-ins) with the same data folder,
// content folder and clock, stepped by the same runtime. For the tests of the service layer and
// the layers above it.

#include <gtest/gtest.h>

#include <optional>

#include "engine/core/run_context.h"
#include "engine/core/runtime.h"
#include "platform/outside_services.h"
#include "sdk/services/outside_services.h"

namespace test_support {

/// Hands `run` its local stand-ins, as the front-end does when it makes a run.
inline void HandLocalStandIns(engine::RunContext& run) { sdk::UseOutsideServices(run, platform::LocalStandIns(run)); }

class TestRun {
 public:
  TestRun() { Start(); }
  void Restart() {
    const engine::RunContext::Settings settings = run_->GetSettings();
    engine::Runtime* runtime = run_->GetRuntime();
    run_.reset();
    Start();
    run_->GetSettings() = settings;
    if (runtime) runtime->JoinRun(*run_);  // the test's runtime steps the new run's frames
  }
  void End() { run_.reset(); }

 private:
  void Start() {
    run_.emplace();
    HandLocalStandIns(*run_);
  }
  std::optional<engine::RunContext> run_;
};

/// Hands the process's own run its local stand-ins before the first test, for the tests that use
/// the service layer without a run of their own. A test program registers it once:
///   const auto* const kProcessRun = ::testing::AddGlobalTestEnvironment(new test_support::ProcessRunStandIns);
class ProcessRunStandIns : public ::testing::Environment {
 public:
  void SetUp() override { HandLocalStandIns(engine::RunContext::Current()); }
};

}  // namespace test_support
