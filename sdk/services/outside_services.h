#pragma once
// The outside services the service layer talks to in the run going on. The front-end that makes a
// run hands them in (the local stand-ins, or a test's own); every manager reaches them here.

#include "platform/outside_services.h"

namespace engine {
class RunContext;
}

namespace sdk {

/// Hands `services` to the service layer of `run` until the run ends; every one must be given.
/// Throws `std::invalid_argument` naming the first one missing.
void UseOutsideServices(engine::RunContext& run, const platform::OutsideServices& services);

/// The outside services handed to the current run. Throws `std::logic_error` when it was handed none.
const platform::OutsideServices& Outside();

}  // namespace sdk
