#pragma once

namespace engine {
class ComponentRegistry;
}

namespace util {
/// Registers the motion utilities' scene components.
void RegisterUtilComponents(engine::ComponentRegistry& registry);
}  // namespace util
