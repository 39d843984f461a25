// The bounded JSON reader beside the plain parser it wraps, on a scene-like document.
//
// - PlainParse: `nlohmann::json::parse` of the text (no depth bound, no pointer for errors).
// - BoundedParse: `engine::ParseJsonText` with the scene file limits (depth checked at every array
//   and object, the pointer kept for messages).
// Both over a document of N nodes, each with a pose and two components (about 190 bytes a node).

#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/json_file.h"
#include "engine/scene_data/loader.h"

namespace {

std::string SceneText(int nodes) {
  std::string text = R"({"nodes": [)";
  for (int i = 0; i < nodes; ++i) {
    text += std::string(i ? ", " : "") + R"({"name": "Box )" + std::to_string(i) +
            R"(", "position": [1.5, -2, 0.25], "rotation": [0, 0, 45], "components": [)"
            R"({"type": "BoxCollider", "fields": {"size": [1, 2, 1]}}, {"type": "RigidBody", "fields": {"mass": 2}}]})";
  }
  return text + "]}";
}

void PlainParse(benchmark::State& state) {
  const std::string text = SceneText(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(nlohmann::json::parse(text));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void BoundedParse(benchmark::State& state) {
  const std::string text = SceneText(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(engine::ParseJsonText(text, "scene.json", engine::kSceneFileLimits));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(PlainParse)->Arg(100)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BoundedParse)->Arg(100)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
