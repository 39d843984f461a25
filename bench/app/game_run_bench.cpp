// The game's start-up and the memory of a whole autoplay.
//
// - StartUpToFirstFrame: a first run (a fresh data folder: the store is created and every value
//   written) from registering the components through loading the game scene to the end of its
//   first frame, in this process. Budget: 25 ms. Argument 0: the data folder on the temporary
//   folder's disk; 1: in memory (/dev/shm), which leaves out the disk syncs of creating the store
//   and the analytics outbox.
// - LaterRunToFirstFrame: the same on a data folder that an earlier run filled.
// - CommandToFirstFrame: the same through the `ropebowl` binary (`run --headless --frames 1`),
//   process start and exit included, for comparison; argument 0 a first run, 1 a later one.
// - AutoplayPeakMemory: `ropebowl run --headless --autoplay` over every level, as a child process;
//   the counter `peak_MB` is its peak resident set (budget: 32 MB), `one_frame_peak_MB` that of a
//   run of one frame.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/runner/components.h"
#include "app/runner/run_services.h"
#include "engine/core/clock.h"
#include "engine/core/paths.h"
#include "engine/core/run_context.h"
#include "engine/core/runtime.h"
#include "engine/scene_data/loader.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path FreshDir(const std::string& name, bool inMemory = false) {
  const fs::path base = inMemory && fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  fs::path dir = base / ("ropebowl-bench-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// A run of its own on `dir`, as a new process would be: its services, stand-ins and store end with
// it.
std::unique_ptr<engine::RunContext> NewRun(const fs::path& dir) {
  auto run = std::make_unique<engine::RunContext>();
  app::HandStandIns(*run);
  engine::Paths::SetDataDir(dir);
  engine::Clock::Fix(engine::DateTime::FromParts(2026, 12, 24, 9));
  return run;
}

struct ChildRun {
  int code = -1;
  double seconds = 0;
  long peakKb = 0;
};

// Runs the binary with `args`, output thrown away; its own resource use through wait4.
ChildRun RunBinary(const std::vector<std::string>& args) {
  std::vector<std::string> all{ROPEBOWL_BINARY};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  argv.reserve(all.size() + 1);
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
  ChildRun run;
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.peakKb = usage.ru_maxrss;
  }
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  posix_spawn_file_actions_destroy(&files);
  return run;
}

// One start of the game in this process on the data folder set, timed from registering the
// components to the end of the first frame; the quit after it is left out of the time.
void StartToFirstFrame(benchmark::State* state) {
  app::RegisterAllComponents();
  engine::Runtime rt;
  rt.SetScreenSize({1080, 1920});
  engine::LoadScene(rt.GetScene(), engine::ScenePath("game"));
  rt.StepFrame(1.0f / 60);
  if (state) state->PauseTiming();
  rt.Quit();
}

void StartUpToFirstFrame(benchmark::State& state) {
  const fs::path root = FreshDir("startup", state.range(0) == 1);
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const fs::path dir = root / std::to_string(n++);
    fs::create_directories(dir);
    auto run = NewRun(dir);
    state.ResumeTiming();
    StartToFirstFrame(&state);
    run.reset();
    fs::remove_all(dir);
    state.ResumeTiming();
  }
  fs::remove_all(root);
}
BENCHMARK(StartUpToFirstFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

// A later run: the data folder holds what an earlier run left (the store with every value, the
// analytics outbox and its events), on the temporary folder's disk.
void LaterRunToFirstFrame(benchmark::State& state) {
  const fs::path dir = FreshDir("later");
  auto run = NewRun(dir);
  StartToFirstFrame(nullptr);  // the first run
  for (auto _ : state) {
    state.PauseTiming();
    run.reset();
    run = NewRun(dir);
    state.ResumeTiming();
    StartToFirstFrame(&state);
    state.ResumeTiming();
  }
  run.reset();
  fs::remove_all(dir);
}
BENCHMARK(LaterRunToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

// Argument 0: a first run (a new data folder each time); 1: a later run (one folder throughout).
void CommandToFirstFrame(benchmark::State& state) {
  const bool later = state.range(0) == 1;
  const fs::path root = FreshDir(later ? "command-later" : "command");
  const auto dataDir = [&](int n) { return (root / (later ? "data" : std::to_string(n))).string(); };
  if (later && RunBinary({"run", "--headless", "--frames", "1", "--data-dir", dataDir(0)}).code != 0) {
    state.SkipWithError("the first run failed");
  }
  int n = 0;
  for (auto _ : state) {
    const ChildRun run = RunBinary({"run", "--headless", "--frames", "1", "--data-dir", dataDir(n++)});
    if (run.code != 0) state.SkipWithError("the run failed");
    state.SetIterationTime(run.seconds);
  }
  fs::remove_all(root);
}
BENCHMARK(CommandToFirstFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void AutoplayPeakMemory(benchmark::State& state) {
  const fs::path root = FreshDir("autoplay");
  long peak = 0;
  for (auto _ : state) {
    const ChildRun run = RunBinary({"run", "--headless", "--autoplay", "--data-dir", (root / "data").string()});
    if (run.code != 0) state.SkipWithError("the autoplay did not win every level");
    peak = std::max(peak, run.peakKb);
    state.SetIterationTime(run.seconds);
    fs::remove_all(root / "data");
  }
  state.counters["peak_MB"] = static_cast<double>(peak) / 1024.0;
  // Beside it, a run of one frame: what the program, its libraries and one level take anyway.
  const ChildRun oneFrame = RunBinary({"run", "--headless", "--frames", "1", "--data-dir", (root / "one").string()});
  if (oneFrame.code != 0) state.SkipWithError("the one-frame run failed");
  state.counters["one_frame_peak_MB"] = static_cast<double>(oneFrame.peakKb) / 1024.0;
  fs::remove_all(root);
}
BENCHMARK(AutoplayPeakMemory)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
