#pragma once
// Every component type the game's scene files may name.

namespace app {

/// Registers the engine's component types (and, as they are written, the game's and the service
/// layer's) in `engine::ComponentRegistry::Global()`. Safe to call more than once.
void RegisterAllComponents();

}  // namespace app
