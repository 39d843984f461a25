#pragma once
// `ropebowl run --headless`: the game scene without a window, driven by an input script, with a
// fixed frame time and a fixed local clock so that runs repeat exactly.

#include <iosfwd>

#include "app/runner/options.h"

namespace app {

/// Runs the game scene as `options` say and prints the summary line on `out`; messages go to
/// `err` and the log. Returns the exit code: 0 done, 1 the game could not run, 2 bad options or
/// a bad script.
int RunHeadless(const RunOptions& options, std::ostream& out, std::ostream& err);

}  // namespace app
