#include "app/desktop/web/page.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>

#include "app/desktop/desktop_host.h"
#include "app/runner/game_run.h"
#include "app/runner/options.h"
#include "app/runner/player_ad_viewer.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "platform/haptics/haptics.h"

namespace desktop {
namespace {

// The phone's vibration for each pattern, in milliseconds of buzz (a pattern of several is
// buzz, pause, buzz ...).
EM_JS(void, ropebowl_vibrate, (int pattern), {
  const kPatterns = [[8], [12], [20], [35], [25], [15], [20, 60, 30], [30, 50, 30], [40, 60, 40, 60, 40]];
  if (typeof navigator === "undefined" || typeof navigator.vibrate !== "function") return;
  try {
    navigator.vibrate(kPatterns[pattern] || [20]);
  } catch (e) {
    // A browser may refuse before the first touch; nothing is lost.
  }
});

// The run of the page: made once, it lives as long as the page (its last frame stays shown, and
// the page may still read its summary after the end).
struct PageRun {
  PageRun(const app::RunOptions& options, const DesktopHostDef& def, std::ostream& out, std::ostream& err)
      : host(std::make_unique<DesktopHost>(def, std::make_shared<app::PlayerAdViewer>())) {
    run.emplace(options, out, err, host.get());
    // The run's own haptics stand-in (its context is current from here) buzzes the phone too.
    platform::SetHapticsListener([](platform::HapticPattern p) { ropebowl_vibrate(static_cast<int>(p)); });
  }
  std::unique_ptr<DesktopHost> host;
  std::optional<app::GameRun> run;
  bool drawn = false;
  std::string summary;
};

PageRun* thePageRun = nullptr;

void PageFrame(void* arg) {
  auto& page = *static_cast<PageRun*>(arg);
  const bool more = page.run->Frame();
  // A frame that ended an autoplay's level (it wrote the level's progress line): the step totals
  // so far go to the page's `levelSteps`. Read here, between frames, not from inside the write.
  if (EM_ASM_INT({ return Module.ropebowlLevelEnded ? 1 : 0; }) != 0) {
    const nlohmann::json summary = page.run->Summary();
    const double frames = summary.value("frames", 0.0);
    EM_ASM(
        {
          Module.ropebowlLevelEnded = false;
          if (window.ropebowl) window.ropebowl.levelSteps.push([ $0, $0 * $1 ]);
        },
        frames, summary.value("frameMs", 0.0));
  }
  if (more) {
    if (!page.drawn) {
      page.drawn = true;
      EM_ASM({
        if (Module.onFirstFrame) Module.onFirstFrame();
      });
    }
    return;
  }
  emscripten_cancel_main_loop();
  const int code = page.run->End();
  if (code != 0) engine::Log::Error("The game ended with exit code " + std::to_string(code));
  EM_ASM(
      {
        Module.ropebowlDone = true;
        Module.ropebowlExitCode = $0;
        if (Module.ropebowlSaveData) Module.ropebowlSaveData();
      },
      code);
}

}  // namespace

void PreparePage(std::vector<std::string>& args) {
  engine::Paths::SetContentDir("/content");
  // $XDG_DATA_HOME/ropebowl: the data folder inside the page's IndexedDB file system.
  setenv("XDG_DATA_HOME", "/data", 0);
  if (args.empty() || args.front().rfind("--", 0) == 0) args.insert(args.begin(), "play");
}

int RunInPage(const app::RunOptions& options, const DesktopHostDef& def, std::ostream& out, std::ostream& err) {
  if (thePageRun) {
    err << "ropebowl play: the page runs one game at a time\n";
    return 1;
  }
  // The game's screen is the canvas, in device pixels: the page sizes it to the phone's portrait
  // screen (a 9:16 box on other shapes), and the game lays itself out for that shape as on a phone.
  app::RunOptions run = options;
  DesktopHostDef host = def;
  host.fillWindow = true;
  // An unpaced autoplay (the address's `unpaced`) runs its frames back to back, as the headless
  // runner does, and draws one of them per display refresh: drawing each one (in the browser's
  // GPU process, beside the game) made the frames' step half as dear again.
  const bool unpaced = EM_ASM_INT({ return Module.ropebowlUnpaced ? 1 : 0; }) != 0;
  if (unpaced) host.drawGapMs = 1000.0 / 60;
  int width = 0, height = 0;
  if (emscripten_get_canvas_element_size("#canvas", &width, &height) == EMSCRIPTEN_RESULT_SUCCESS && width > 0 &&
      height > 0) {
    run.screenWidth = width;
    run.screenHeight = height;
  }
  try {
    thePageRun = new PageRun(run, host, out, err);  // lives until the page closes
  } catch (const std::exception& e) {
    err << "ropebowl play: " << e.what() << "\n";
    return 1;
  }
  if (!thePageRun->run->Start()) return thePageRun->run->End();
  // The browser's frame callback (requestAnimationFrame) runs the frames; main returns.
  emscripten_set_main_loop_arg(PageFrame, thePageRun, 0, 0);
  // Unpaced, each frame is a task of its own (a posted message), so the page's events, its
  // drawing and the tests' calls still come between them.
  if (unpaced) emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 1);
  return 0;
}

}  // namespace desktop

/// The page's view of the run: the summary as it stands now, as one line of JSON (valid until the
/// next call).
extern "C" EMSCRIPTEN_KEEPALIVE const char* ropebowl_summary() {
  using desktop::thePageRun;
  if (!thePageRun) return "{}";
  thePageRun->summary = thePageRun->run->Summary().dump();
  return thePageRun->summary.c_str();
}
