#pragma once

namespace engine {
class ComponentRegistry;
}

namespace sdk {
/// Registers the service layer's scene components.
void RegisterSdkComponents(engine::ComponentRegistry& registry);
}  // namespace sdk
