// The process's own run is handed its local stand-ins before the first test, as a front-end hands
// a run's: the tests here that use the service layer without a run of their own reach those.

#include "support/test_run.h"

namespace {

[[maybe_unused]] const ::testing::Environment* const kProcessRun =
    ::testing::AddGlobalTestEnvironment(new test_support::ProcessRunStandIns);

}  // namespace
