// The tween phase of one frame with N running tweens (moves, punches and shakes in equal parts),
// and one easing curve evaluated over a sweep of times.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/runtime.h"
#include "engine/tween/ease.h"
#include "engine/tween/tween_system.h"

namespace {

void BM_TweenFrame(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  engine::Runtime rt;
  engine::Scene& scene = rt.GetScene();
  std::vector<engine::Node*> nodes;
  nodes.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) nodes.push_back(&scene.CreateNode("n"));
  scene.Build();
  engine::TweenSystem& tweens = scene.System<engine::TweenSystem>();
  tweens.Seed(1);
  engine::TweenDef def;
  def.duration = 1e6f;  // never ends while measured
  for (int i = 0; i < count; ++i) {
    engine::Node& n = *nodes[static_cast<size_t>(i)];
    switch (i % 3) {
      case 0: tweens.Move(n, {1, 2, 3}, def); break;
      case 1: tweens.PunchScale(n, {{1, 1, 1}, 5, 0.5f}, def); break;
      default: tweens.ShakePosition(n, {}, def); break;
    }
  }
  rt.StepFrame(1.0f / 60);  // the tweens start
  const engine::Time& time = rt.GetTime();
  for (auto _ : state) {
    tweens.AfterRoutines(time.DeltaTime());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["active"] = static_cast<double>(tweens.ActiveCount());
}
BENCHMARK(BM_TweenFrame)->Arg(100)->Arg(1000)->Arg(10000);

void BM_EaseOutElastic(benchmark::State& state) {
  float t = 0, sum = 0;
  for (auto _ : state) {
    sum += engine::Ease::Evaluate(engine::EaseType::OutElastic, t);
    t = t >= 1 ? 0 : t + 0.001f;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_EaseOutElastic);

}  // namespace
