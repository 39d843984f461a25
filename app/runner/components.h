#pragma once
// Every component type the game's scene files may name.

namespace app {

/// Registers the component types of the engine, the service layer and the game in
/// `engine::ComponentRegistry::Global()`. Safe to call more than once.
void RegisterAllComponents();

}  // namespace app
