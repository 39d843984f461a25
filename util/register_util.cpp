#include "util/register_util.h"

#include "engine/scene_data/registry.h"

namespace util {

void RegisterUtilComponents(engine::ComponentRegistry& registry) { (void)registry; }

}  // namespace util
