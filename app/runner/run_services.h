#pragma once
// What a run's front-end wires into the run's context once it made it, as a program's entry point
// wires its servers: the local stand-ins of the outside services, handed to the service layer.

namespace engine {
class RunContext;
}

namespace app {

/// Hands `run`'s local stand-ins to the service layer of `run`. They end with the run.
void HandStandIns(engine::RunContext& run);

}  // namespace app
