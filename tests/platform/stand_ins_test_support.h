#pragma once
// The local stand-ins of the run going on, as a front-end would hand them out.

#include "engine/core/run_context.h"
#include "platform/outside_services.h"

namespace platform_test {

inline platform::OutsideServices ThisRun() { return platform::LocalStandIns(engine::RunContext::Current()); }

}  // namespace platform_test
