#pragma once
// `ropebowl run --headless`: the game scene without a window, driven by an input script, with a
// fixed frame time and a fixed local clock so that runs repeat exactly.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/runner/options.h"

namespace engine {
class Runtime;
}

namespace app {

/// A front-end that drives the frames of a run set up as a headless one (same data folder,
/// services, scene and script): the desktop window. Without a host the run uses the fixed frame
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
};

/// A run taken one frame at a time, for a front-end whose frames are called from outside (the
/// browser calls the page's frame callback; a loop that never returns would hang the page).
/// `RunHeadless` is `Start`, then `Frame` until it returns false, then `End`.
class HeadlessRun {
 public:
  HeadlessRun(const RunOptions& options, std::ostream& out, std::ostream& err, FrameHost* host = nullptr);
  ~HeadlessRun();
  HeadlessRun(const HeadlessRun&) = delete;
  HeadlessRun& operator=(const HeadlessRun&) = delete;

  /// Sets the run up and loads the scene. False when it cannot run (the message is on `err`;
  /// `End` gives the exit code).
  bool Start();
  /// Runs one frame. False once the run has ended (a limit, a quit, the autoplay done, a failure).
  bool Frame();
  /// Ends the run: the host's last drawing, the quit call and the summary line on `out`. Returns
  /// the exit code.
  int End();
  /// The summary as it stands now ("ended": "running" while the run goes on).
  nlohmann::json Summary() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

/// Runs the game scene as `options` say and prints the summary line on `out`; messages go to
/// `err` and the log. Returns the exit code: 0 done, 1 the game could not run, 2 bad options or
/// a bad script. A `host` drives and draws the frames.
int RunHeadless(const RunOptions& options, std::ostream& out, std::ostream& err, FrameHost* host = nullptr);

}  // namespace app
