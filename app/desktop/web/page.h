#pragma once
// What the game does differently inside a web page (the web build only): its folders and
// arguments, its run driven by the browser's frame callback, and the page's own calls (vibration,
// the first frame, the summary the page reads: `ropebowl_summary`).

#include <iosfwd>
#include <string>
#include <vector>

namespace app {
struct RunOptions;
}

namespace desktop {

struct DesktopHostDef;

/// Before the command runs: the content is the page's preloaded /content, the data folder the
/// IndexedDB one under /data (mounted and loaded by the page's start-up, web/page_pre.js). The
/// page passes options of `play` without the command word: `args` gains it in front.
void PreparePage(std::vector<std::string>& args);

/// Starts the run of `ropebowl play` in the page and returns at once: its frames come from the
/// browser's frame callback, and when it ends the summary line goes to `out` and the page's
/// `Module.ropebowlDone` is set. The game's haptics vibrate the phone where the browser can.
/// Returns 0 when the run got going, else its exit code.
int RunInPage(const app::RunOptions& options, const DesktopHostDef& def, std::ostream& out, std::ostream& err);

}  // namespace desktop
