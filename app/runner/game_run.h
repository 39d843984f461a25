#pragma once
// One run of the game: its own context (data folder, clock, services), the game scene and its frames.
// `ropebowl run --headless` steps it with a fixed frame time and a fixed local clock, driven by an
// input script, so that runs repeat exactly; a front-end (the window) drives and draws the frames.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/runner/options.h"

namespace engine {
class Runtime;
}
namespace platform::ads {
class IAdViewer;
}

namespace app {

/// A front-end that drives the frames of a run (same data folder, services, scene and script as
/// without one): the desktop window. Without a host the run uses the fixed frame
/// time and draws nothing.
class FrameHost {
 public:
  virtual ~FrameHost() = default;
  /// Once, after the scene is loaded and before the first frame.
  virtual void Attach(engine::Runtime& runtime) { (void)runtime; }
  /// Before frame `frame` (from 0), after the script's events for it: pump the window's events
  /// and set the frame's unscaled seconds in `seconds` (the fixed frame time on entry). Returns
  /// false to end the run as a quit.
  virtual bool BeginFrame(engine::Runtime& runtime, int64_t frame, double& seconds) = 0;
  /// After the frame ran: draw it.
  virtual void EndFrame(engine::Runtime& runtime, int64_t frame) { (void)runtime, (void)frame; }
  /// Once, after the last frame and before the quit call (a screenshot is taken here).
  virtual void Finish(engine::Runtime& runtime) { (void)runtime; }
  /// Whether the run may go on without a frame or time limit (until the host ends it).
  virtual bool RunsUntilClosed() const { return false; }
  /// The viewer that shows the run's full-screen ads and banners, or none.
  virtual std::shared_ptr<platform::ads::IAdViewer> AdViewer() const { return nullptr; }
};

/// One run taken a frame at a time: `Start` sets it up and loads the scene, each `Frame` runs one
/// frame, `End` closes it and prints the summary line on `out`. A front-end whose frames are called
/// from outside (the browser's frame callback: a loop that never returns would hang the page) drives
/// it step by step; `RunGame` is the same steps in a loop. Messages go to `err` and the log.
class GameRun {
 public:
  GameRun(const RunOptions& options, std::ostream& out, std::ostream& err, FrameHost* host = nullptr);
  ~GameRun();
  GameRun(const GameRun&) = delete;
  GameRun& operator=(const GameRun&) = delete;

  /// Sets the run up (content, data folder, service files, ad viewer, clock, frame limit) and
  /// loads the game scene. False when it cannot run: the message is on `err`, `End` gives the code.
  bool Start();
  /// Runs one frame. False once the run has ended: a limit, the script's quit, the host closing, the
  /// game asking to quit, the autoplay done, or a failure.
  bool Frame();
  /// Ends the run: the host's last drawing, the quit call and the summary line. Returns the exit
  /// code (0 done, 1 the game could not run, 2 bad options or a bad script); a second call returns
  /// it again and does nothing else.
  int End();
  /// The summary as it stands now ("ended" is "running" while the run goes on); empty before the
  /// run has a runtime.
  nlohmann::json Summary() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

/// Runs the game scene as `options` say and prints the summary line on `out`; messages go to
/// `err` and the log. Everything the run sets up ends with it. Returns the exit code: 0 done, 1 the
/// game could not run, 2 bad options or a bad script. A `host` drives and draws the frames.
int RunGame(const RunOptions& options, std::ostream& out, std::ostream& err, FrameHost* host = nullptr);

}  // namespace app
