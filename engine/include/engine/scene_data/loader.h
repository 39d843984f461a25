#pragma once
// Reads scene files (content/scenes/NAME.json) into a scene: nodes with their pose, tag, layer
// and switches, components with their fields, references between them, templates
// (content/templates/NAME.json) with overrides. The format is described in content/README.md.

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "engine/core/json_file.h"
#include "engine/scene_data/field_codec.h"

namespace engine {

class Scene;

// What the loader takes. Every bound is far beyond what a level needs; each keeps a broken or
// hostile file from exhausting the memory or the stack (the loader recurses through nodes).
/// A scene file: at most 16 MiB, arrays and objects nested at most 256 deep.
inline constexpr JsonLimits kSceneFileLimits{"scene file", 16 * kMiB, 256};
/// A template file: at most 4 MiB, nested at most 256 deep.
inline constexpr JsonLimits kTemplateFileLimits{"template file", 4 * kMiB, 256};
/// Nodes inside one another, counted across the templates they use (a template instance is one node).
inline constexpr size_t kMaxNodeDepth = 100;
/// Templates used inside one another.
inline constexpr size_t kMaxTemplateNesting = 32;
/// Nodes one load makes, templates expanded (ten uses of a template that uses another ten times,
/// and so on, multiply fast).
inline constexpr size_t kMaxSceneNodes = 100'000;

/// `Paths::ContentDir() / "scenes" / (name + ".json")`.
std::filesystem::path ScenePath(std::string_view name);
/// `Paths::ContentDir() / "templates"`.
std::filesystem::path TemplatesDir();

/// Fills `scene` (which must not be built yet) from a scene file, resolves its references and
/// builds it. Component types come from `ComponentRegistry::Global()`. Throws `SceneDataError`
/// naming the file, the JSON pointer of the bad value and what was expected; the scene is then
/// left unbuilt with whatever was made so far, and should be discarded.
///
/// Plain fields are set as they are read; references (nodes, components, action targets) are
/// written once every node of the file exists, into the place the field reader handed to
/// `LoadContext::ResolveNode` / `ResolveComponent`, so a reader of its own must hand over the
/// component's member, not a local. Both are done before the scene is built.
void LoadScene(Scene& scene, const std::filesystem::path& file);
/// The same from a parsed document; `file` names it in errors.
void LoadScene(Scene& scene, const nlohmann::json& document, const std::string& file);

}  // namespace engine
