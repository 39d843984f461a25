#pragma once
// The running game: time, input, the service queue and the current scene. One per run (the run's
// `RunContext` keeps it); tests make one per test. Static services reach it through
// `Runtime::Current()`.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/input.h"
#include "engine/core/main_thread_queue.h"
#include "engine/core/routine_runner.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "engine/math/vec.h"

namespace engine {

class RunContext;

struct RuntimeDef {
  /// Seconds of one physics step.
  float physicsStep = 0.02f;
  /// Screen size in pixels: a 1080 x 1920 portrait phone unless the front-end says otherwise.
  Vec2 screenSize{1080, 1920};
  /// Advance a fixed `Clock` by unscaled frame time every frame (headless runs and tests).
  bool advanceFixedClock = true;
};

class Runtime {
 public:
  explicit Runtime(RuntimeDef def = {});
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  /// The live runtime made last in the current run (`RunContext`), or nullptr.
  static Runtime* Current();
  /// Makes this the runtime of `run` from now on (made in another run: a test that starts "a new
  /// process" and keeps its runtime).
  void JoinRun(RunContext& run);

  Scene& GetScene() { return *scene_; }
  /// Replaces the scene now (before any frame of it ran): the old one is unloaded, its nodes
  /// marked to survive scene changes move into the new one. Returns the new, empty scene.
  Scene& ResetScene(std::string name = "scene");
  /// Replaces the scene at the end of the current frame with what `build` fills in; the nodes
  /// marked to survive move over first.
  void ChangeScene(std::string name, std::function<void(Scene&)> build);

  /// One frame: the scene's frame loop, then a pending scene change.
  void StepFrame(float frameSeconds);
  /// Sends the quit call once (to the current scene's components).
  void Quit();
  bool HasQuit() const { return quit_; }
  /// Asks the front-end to stop after this frame.
  void RequestQuit() { quitRequested_ = true; }
  bool QuitRequested() const { return quitRequested_; }
  void SetFocus(bool focused);
  bool HasFocus() const { return focused_; }

  Time& GetTime() { return time_; }
  const Time& GetTime() const { return time_; }
  Input& GetInput() { return input_; }
  MainThreadQueue& GetQueue() { return queue_; }
  RoutineRunner& GetRoutines() { return routines_; }
  Vec2 ScreenSize() const { return screenSize_; }
  void SetScreenSize(Vec2 size) { screenSize_ = size; }

 private:
  friend class RunContext;
  void MoveSurvivors(Scene& from, Scene& to);

  RuntimeDef def_;
  Time time_;
  Input input_;
  MainThreadQueue queue_;
  RoutineRunner routines_{time_};
  Vec2 screenSize_;
  RunContext* context_ = nullptr;  // the run it steps; none once that run ended
  std::unique_ptr<Scene> scene_;
  std::string pendingName_;
  std::function<void(Scene&)> pendingBuild_;
  bool hasPending_ = false;
  bool quit_ = false;
  bool quitRequested_ = false;
  bool focused_ = true;
};

}  // namespace engine
