/*
 * Turns the arguments of the two desktop commands into a host definition and run options, then
 * hands both to the game run. Parse takes out the desktop's own options and leaves the rest to the
 * runner's parser; the command then fills a DesktopHostDef, builds the host and starts the run
 * with it. A usage error returns 2, a host that cannot be made returns 1, and otherwise the run's
 * own result is returned. Without a display, play runs with no host at all, and in a web page it
 * goes through RunInPage.
 */
#include "app/desktop/desktop_commands.h"

#include <charconv>
#include <ostream>
#include <string>
#include <string_view>

#include "app/desktop/desktop_host.h"
#include "app/desktop/gl_window.h"
#ifdef __EMSCRIPTEN__
#include "app/desktop/web/page.h"
#endif
#include "app/runner/command.h"
#include "app/runner/game_run.h"
#include "app/runner/input_script.h"
#include "app/runner/options.h"
#include "app/runner/player_ad_viewer.h"
#include "engine/core/file_write.h"
#include "engine/core/paths.h"

namespace desktop {
namespace {

constexpr const char* kPlayHelp = R"(usage: ropebowl play [--record FILE] [--width W --height H] [options of ropebowl run]

Opens the game in a window (portrait, 1080 x 1920 scaled to fit; the window resizes freely). The
left mouse button is the finger: press, drag and release handles. Z skips to the next level, R
reloads the level, F1 shows the developer overlay, F2 the colliders. Without a display it says so
and runs the headless autoplay (the shipped level solutions) instead.

  --record FILE       write the session as an input script (frames of the fixed --dt, paced to
                      real time) that `ropebowl run --headless --script FILE` replays
  --width W, --height H
                      window size at start (default 540 x 960)
  --colliders         start with the colliders shown (F2)
  --overlay           start with the developer overlay shown (F1)
  --data-dir DIR, --content DIR, --config FILE, --ads FILE, --remote FILE, --clock ...,
  --script FILE, --frames N, --seconds S, --dt S
                      as for `ropebowl run` (see ropebowl run --help); a window runs until closed
                      unless --frames or --seconds is given
)";

// The size limits and defaults in this text are written out by hand: they repeat those in
// ParseSize and DesktopOptions and have to change with them.
constexpr const char* kScreenshotHelp = R"(usage: ropebowl screenshot --out FILE.png [--width W --height H] [options of ropebowl run]

Runs the game as `ropebowl run --headless` does (fixed frame time, the script if given) on SDL's
offscreen video driver, no display needed, then draws the last frame and writes it as a PNG with
opaque alpha. The game's portrait screen is letterboxed into W x H (default 540 x 960).

  --out FILE.png      the image to write (its folder must exist): a new name or a regular file,
                      replaced whole or left as it was
  --width W, --height H
                      image size in pixels, 16 to 8192
  --colliders         draw every collider over the scene
  --overlay           draw the developer overlay (level, last events, notifications)
  --script FILE, --seconds S, --frames N, --data-dir DIR and the other options of ropebowl run
)";

// An empty path means the option was not given. Parse fills `record` only for play and `out` only
// for screenshot.
struct DesktopOptions {
  std::filesystem::path out;
  std::filesystem::path record;
  int width = 540, height = 960;
  bool help = false;
  bool colliders = false;
  bool overlay = false;
  app::RunOptions run;
};

int ParseSize(const std::string& option, const std::string& text) {
  int v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The whole text has to be the number: "540px" stops at the p and is refused, and so are "+540",
  // a leading space and a value too large for an int.
  if (ec != std::errc() || end != text.data() + text.size() || v < 16 || v > 8192)
    throw app::UsageError(option + ": expected a whole number of pixels from 16 to 8192, not \"" + text + "\"");
  return v;
}

// `regularOnly`: anything but a regular file (or a link to one) or a new name is refused, as a
// named pipe would block the write for ever and a device (/dev/full) is no image file.
void CheckWritable(const std::string& option, const std::filesystem::path& file, bool regularOnly) {
  if (file.empty()) throw app::UsageError(option + " needs a file");
  // A bare name such as "a.png" has no parent path and goes into the current folder.
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
  if (!std::filesystem::is_directory(folder))
    throw app::UsageError(option + ": the folder " + folder.string() + " does not exist");
  if (std::filesystem::is_directory(file)) throw app::UsageError(option + ": " + file.string() + " is a folder");
  // An empty reason means the file will do. The reason counts only with `regularOnly`, so
  // --record, which passes false, may name a pipe or a device.
  if (const std::string_view reason = engine::NotAFileReason(file); regularOnly && !reason.empty()) {
    throw app::UsageError(option + ": " + file.string() + " " + std::string(reason) +
                          "; give a new name or a regular file to replace");
  }
}

/// Takes the desktop's own options out of `args`; the rest are `ropebowl run` options.
DesktopOptions Parse(const std::vector<std::string>& args, bool screenshot) {
  DesktopOptions o;
  std::vector<std::string> rest;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Steps `i` past the value so that the loop does not read it as an option; "--out --width"
    // therefore takes "--width" as the file name. `a` still refers to the option itself, so error
    // messages name the right one.
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw app::UsageError(a + " needs a value");
      return args[++i];
    };
    if (a == "--help" || a == "-h") {
      // Help does not end the loop: the arguments after it are still parsed, and a bad one still
      // gives a usage error. The flag is kept from the runner's parser, so each command prints its
      // own help.
      o.help = true;
    } else if (a == "--colliders") {
      o.colliders = true;
    } else if (a == "--overlay") {
      o.overlay = true;
    } else if (a == "--width") {
      o.width = ParseSize(a, value());
    } else if (a == "--height") {
      o.height = ParseSize(a, value());
    } else if (screenshot && a == "--out") {
      o.out = value();
    } else if (!screenshot && a == "--record") {
      o.record = value();
      CheckWritable("--record", o.record, false);
    } else {
      // An option of the other command lands here as well, such as --record given to screenshot,
      // and is left to the runner's parser to judge.
      rest.push_back(a);
    }
  }
  o.run = app::ParseRunOptions(rest);
  // Checked after the loop because --out is required: when it was never given, the empty path
  // fails here with "--out needs a file". A request for help needs no file.
  if (screenshot && !o.help) CheckWritable("--out", o.out, true);
  return o;
}

// The host is given a definite folder even when --data-dir was left out.
std::filesystem::path DataDirOf(const app::RunOptions& run) {
  return run.dataDir.empty() ? engine::Paths::DefaultDataDir() : run.dataDir;
}

}  // namespace

int RunPlayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  DesktopOptions o;
  try {
    o = Parse(args, false);
  } catch (const app::UsageError& e) {
    err << "ropebowl play: " << e.what() << "\n";
    return 2;
  }
  if (o.help) {
    out << kPlayHelp;
    return 0;
  }
#ifndef __EMSCRIPTEN__
  // Tested before any host is made, because making one opens the window and would end the command
  // with an error instead of this fallback.
  if (!GlWindow::DisplayAvailable()) {
    err << "ropebowl play: no display to open a window on (DISPLAY is not set or cannot be reached); "
           "running the headless autoplay instead\n";
    if (!o.record.empty()) err << "ropebowl play: --record needs the window; nothing is recorded\n";
    // The shipped solutions play the levels, as a player would have (a script given plays instead).
    if (o.run.script.empty()) o.run.autoplay = true;
    // No host is passed, so nothing here opens a window or records.
    return app::RunGame(o.run, out, err);
  }
#endif
  DesktopHostDef def;
  def.width = o.width;
  def.height = o.height;
  def.record = o.record;
  // An autoplay plays its solutions frame for frame as a headless run does, and nobody closes its
  // ads: they close as the ad profile says.
  def.fixedFrames = !o.record.empty() || o.run.autoplay;
  def.autoCloseAds = o.run.autoplay;
  def.showColliders = o.colliders;
  def.showOverlay = o.overlay;
  def.dataDir = DataDirOf(o.run);
#ifdef __EMSCRIPTEN__
  // The page's frames come from the browser: the run goes on after this returns.
  return RunInPage(o.run, def, out, err);
#endif
  std::unique_ptr<DesktopHost> host;
  // Outside a web page the constructor opens the window and its GL context, so a failure there is
  // reported before the game starts.
  try {
    host = std::make_unique<DesktopHost>(def, std::make_shared<app::PlayerAdViewer>());
  } catch (const DesktopError& e) {
    err << "ropebowl play: " << e.what() << "\n";
    return 1;
  }
  // The run only borrows the host. It stays owned here and is destroyed after the run has
  // returned.
  return app::RunGame(o.run, out, err, host.get());
}

int RunScreenshotCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  DesktopOptions o;
  try {
    o = Parse(args, true);
  } catch (const app::UsageError& e) {
    err << "ropebowl screenshot: " << e.what() << "\n";
    return 2;
  }
  if (o.help) {
    out << kScreenshotHelp;
    return 0;
  }
  DesktopHostDef def;
  // Offscreen, the host keeps the run's fixed frame time, plays no sound and draws only once, when
  // the run finishes: into a target of `width` x `height` that is written to `screenshot`.
  def.offscreen = true;
  def.width = o.width;
  def.height = o.height;
  def.screenshot = o.out;
  // Nobody watches a screenshot's ads: they close as the ad profile says, unless the script acts
  // on them itself. (A bad script is reported by the run.)
  def.autoCloseAds = true;
  if (!o.run.script.empty()) {
    try {
      // The script is read here only to look for ad events. If it has some, the automatic closing
      // is off, so that it cannot close an ad before the script acts on it. If reading fails, the
      // value stays true.
      def.autoCloseAds = !app::LoadInputScript(o.run.script).HasAdEvents();
    } catch (const app::UsageError&) {
    }
  }
  def.showColliders = o.colliders;
  def.showOverlay = o.overlay;
  def.dataDir = DataDirOf(o.run);
  std::unique_ptr<DesktopHost> host;
  try {
    host = std::make_unique<DesktopHost>(def, std::make_shared<app::PlayerAdViewer>());
  } catch (const DesktopError& e) {
    err << "ropebowl screenshot: " << e.what() << "\n";
    return 1;
  }
  return app::RunGame(o.run, out, err, host.get());
}

// Has to be called before the command line is looked up, as neither command registers itself.
void RegisterDesktopCommands() {
  app::RegisterCommand("play", "play [--record FILE]       the game in a window (ropebowl play --help)",
                       RunPlayCommand);
  app::RegisterCommand("screenshot", "screenshot --out FILE.png  the game drawn offscreen (ropebowl screenshot --help)",
                       RunScreenshotCommand);
}

}  // namespace desktop
