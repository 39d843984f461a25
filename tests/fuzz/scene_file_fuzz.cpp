// Scene files, with every component type the game registers (engine, service layer, game) and
// the shipped templates: any text loads into a scene or is refused with a `JsonFileError` or a
// `SceneDataError` naming the file, never a crash or another exception. The scene is then
// started and run for a few frames, so that every component made from fuzzed fields runs too.

#include "app/runner/components.h"
#include "app/runner/run_services.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/run_context.h"
#include "engine/core/runtime.h"
#include "engine/scene_data/field_codec.h"
#include "engine/scene_data/loader.h"
#include "fuzz/fuzz_target.h"
#include "sdk/data/data_model.h"

namespace {

bool Setup() {
  engine::Log::SetStderrLevel(engine::LogLevel::Error);
  engine::Paths::SetDataDir(fuzz::ScratchDir() / "data");
  engine::Clock::Fix(engine::DateTime::FromParts(2026, 12, 23, 10, 25, 0));
  app::RegisterAllComponents();
  app::HandStandIns(engine::RunContext::Current());  // the process's own run, which every input plays in
  return true;
}

}  // namespace

ROPEBOWL_FUZZ_TARGET(scene_file) {
  [[maybe_unused]] static const bool kReady = Setup();
  nlohmann::json doc;
  try {
    doc = engine::ParseJsonText(fuzz::Text(data, size), "fuzzed.json", engine::kSceneFileLimits);
  } catch (const engine::JsonFileError&) {
    return;
  }
  engine::Runtime rt;
  try {
    engine::LoadScene(rt.GetScene(), doc, "fuzzed.json");
  } catch (const engine::SceneDataError& e) {
    FUZZ_EXPECT(std::string_view(e.what()).find("fuzzed.json") != std::string_view::npos, "the error names the file");
    return;
  } catch (const engine::JsonFileError&) {
    return;  // a template the file names is not a readable file
  }
  for (int frame = 0; frame < 3; ++frame) rt.StepFrame(1.0f / 60);
  rt.Quit();
  sdk::DataModel::Reset();
}
