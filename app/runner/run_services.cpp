#include "app/runner/run_services.h"

#include "platform/outside_services.h"
#include "sdk/services/outside_services.h"

namespace app {

void HandStandIns(engine::RunContext& run) { sdk::UseOutsideServices(run, platform::LocalStandIns(run)); }

}  // namespace app
