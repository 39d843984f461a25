#pragma once
// `ropebowl play` and `ropebowl screenshot`.

#include <iosfwd>
#include <string>
#include <vector>

namespace desktop {

/// `ropebowl play [--record FILE] [run options]`: the game in a window; without a display it says
/// so and runs the headless autoplay.
int RunPlayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
/// `ropebowl screenshot --out FILE.png [--width W --height H] [run options]`: the run offscreen,
/// then its last frame as a PNG.
int RunScreenshotCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

/// Adds "play" and "screenshot" to the `ropebowl` command.
void RegisterDesktopCommands();

}  // namespace desktop
