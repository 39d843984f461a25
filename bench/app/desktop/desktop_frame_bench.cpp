// What a frame of the heaviest shipped level costs on this machine's software GL at 1280 x 720:
// the game's frame (one `StepFrame`), the same frame drawn (scene, sprites, HUD into an offscreen
// target with the samples per pixel a window has here (none on a software renderer), resolved and
// finished with `glFinish` so that the GL work is counted), the same drawing with and without
// multisampling and, beside them, the frame headless.
// The heaviest level is the one of the shipped levels with the most meshes, ropes and colliders on
// screen.
// Budget: the drawing at most 4 ms per frame (counter `draw_ms`), so 60 frames a second hold.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>

#include "app/desktop/desktop_host.h"
#include "app/desktop/frame_capture.h"
#include "app/runner/game_run.h"
#include "app/runner/player_ad_viewer.h"
#include "engine/core/runtime.h"
#include "engine/physics/collider.h"
#include "engine/physics/rope.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_world.h"
#include "game/flow/level_manager.h"
#include "platform/ads/ad_viewer.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1280, kHeight = 720;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Runs the game through the headless runner's set-up and hands the running game to `body` once
// the level `level` has started (the Z key skips levels, as a developer does).
class BenchHost final : public app::FrameHost {
 public:
  BenchHost(int level, std::function<void(engine::Runtime&)> body, std::shared_ptr<platform::ads::IAdViewer> viewer)
      : level_(level), body_(std::move(body)), viewer_(std::move(viewer)) {}
  bool BeginFrame(engine::Runtime& rt, int64_t frame, double&) override {
    if (frame >= 1 && frame <= level_) rt.GetInput().InjectKeyDown(engine::Key::Z);
    return frame < level_ + 150;  // the fill, then a second of play
  }
  void Finish(engine::Runtime& rt) override { body_(rt); }
  std::shared_ptr<platform::ads::IAdViewer> AdViewer() const override { return viewer_; }

 private:
  int level_;
  std::function<void(engine::Runtime&)> body_;
  std::shared_ptr<platform::ads::IAdViewer> viewer_;
};

void WithLevel(int level, const std::function<void(engine::Runtime&)>& body,
               std::shared_ptr<platform::ads::IAdViewer> viewer = nullptr) {
  const fs::path dir = fs::temp_directory_path() / ("ropebowl-bench-desktop-" + std::to_string(getpid()));
  fs::remove_all(dir);
  BenchHost host(level, body, std::move(viewer));
  app::RunOptions options;
  options.dataDir = dir;
  options.clock = app::ParseClock("2026-12-24T09:00:00");
  options.frames = 100000;
  std::ostringstream out, err;
  app::RunGame(options, out, err, &host);
  fs::remove_all(dir);
}

int Weight(engine::Scene& scene) {
  int n = 0;
  if (auto* world = scene.FindSystem<engine::RenderWorld>()) {
    for (auto* r : world->Renderers()) n += r->IsVisible() ? 1 : 0;
  }
  n += static_cast<int>(scene.FindComponents<engine::Collider>().size());
  n += 4 * static_cast<int>(scene.FindComponents<engine::Rope>().size());
  return n;
}

int HeaviestLevel() {
  static int heaviest = -1;
  if (heaviest >= 0) return heaviest;
  int best = -1, levels = 1;
  for (int level = 0; level < levels; ++level) {
    WithLevel(level, [&](engine::Runtime& rt) {
      if (game::LevelManager::Instance) levels = static_cast<int>(game::LevelManager::Instance->levelControllers.size());
      const int w = Weight(rt.GetScene());
      if (w > best) best = w, heaviest = level;
    });
  }
  return heaviest;
}

// `Drawn`'s samples per pixel as a window on this machine's GL renderer has them.
constexpr int kWindowSamples = 0;

// The frame drawn into a target of `samples` per pixel.
void Drawn(benchmark::State& state, int samples) {
  const int level = HeaviestLevel();
  auto viewer = std::make_shared<app::PlayerAdViewer>();
  desktop::DesktopHostDef def;
  def.offscreen = true;
  def.width = kWidth;
  def.height = kHeight;
  auto host = std::make_unique<desktop::DesktopHost>(def, viewer);
  if (samples == kWindowSamples) {
    const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    samples = desktop::WindowSamplesFor(renderer ? renderer : "");
  }
  // The target goes before the host, whose window holds the GL context it lives in.
  auto target = std::make_unique<desktop::OffscreenTarget>(kWidth, kHeight, samples);
  WithLevel(level, [&](engine::Runtime& rt) {
    for (int i = 0; i < 10; ++i) host->DrawFrame(rt, kWidth, kHeight);  // shaders compile on first use
    glFinish();
    double update = 0, draw = 0;
    for (auto _ : state) {
      const auto t0 = Clock::now();
      rt.StepFrame(1.0f / 60);
      const auto t1 = Clock::now();
      host->DrawFrame(rt, kWidth, kHeight);
      target->Resolve();  // as a window's swap does
      glFinish();
      const auto t2 = Clock::now();
      update += Ms(t1 - t0);
      draw += Ms(t2 - t1);
      state.SetIterationTime(std::chrono::duration<double>(t2 - t0).count());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["level"] = level;
    state.counters["update_ms"] = update / n;
    state.counters["draw_ms"] = draw / n;
    state.counters["samples"] = target->Samples();
  }, viewer);
  target.reset();
  host.reset();
}

// With the samples a window has on this machine's renderer (none on a software one).
void DrawnFrame(benchmark::State& state) { Drawn(state, kWindowSamples); }
// The same smoothed and plain: what the multisampling costs where a window has it.
void SmoothDrawnFrame(benchmark::State& state) { Drawn(state, desktop::kEdgeSamples); }
void PlainDrawnFrame(benchmark::State& state) { Drawn(state, 1); }

void HeadlessFrame(benchmark::State& state) {
  const int level = HeaviestLevel();
  WithLevel(level, [&](engine::Runtime& rt) {
    for (auto _ : state) {
      const auto t0 = Clock::now();
      rt.StepFrame(1.0f / 60);
      state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
    }
    state.counters["level"] = level;
  });
}

}  // namespace

BENCHMARK(DrawnFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(SmoothDrawnFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(PlainDrawnFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);
BENCHMARK(HeadlessFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(600);
