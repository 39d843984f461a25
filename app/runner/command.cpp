/*
 * Picks a sub-command by the first word, hands it the remaining words and both streams, and
 * returns its exit code. Commands added through RegisterCommand sit in a map that is searched
 * after the help words but before the built-in names, so a registered "run" or "play" takes the
 * place of the one coded here. A missing or unknown command, or bad options for run or play, gives
 * code 2 with text on the error stream.
 */
#include "app/runner/command.h"

#include <map>
#include <ostream>

#include "app/runner/game_run.h"
#include "app/runner/options.h"
#include "app/tools/levels_tool.h"
#include "app/tools/prefs_tool.h"

namespace app {
namespace {

struct Registered {
  std::string usage;
  CommandFunction run;
};

// The map is built on the first call, so a registration made while another file's statics are
// initialised finds it ready. It is sorted, so the help text lists added commands by name.
std::map<std::string, Registered>& Registry() {
  static std::map<std::string, Registered> commands;
  return commands;
}

std::string Usage() {
  std::string text = R"(usage: ropebowl COMMAND [options]

commands:
  run --headless [options]   run the game without a window (ropebowl run --help)
)";
  // A registered play brings its own usage line in the loop below; adding this one too would list
  // it twice.
  if (!Registry().count("play")) text += "  play                       the desktop window (not in this build: runs headless)\n";
  for (const auto& [name, command] : Registry()) text += "  " + command.usage + "\n";
  text += R"(  prefs [--data-dir DIR]     list the preference store
  levels [--content DIR] [--json] [--level N] [--trace] [--jobs N]
                             play every level's solution and not- scripts, measure them
  help                       this text
)";
  return text;
}

}  // namespace

void RegisterCommand(const std::string& name, const std::string& usage, CommandFunction run) {
  Registry()[name] = Registered{usage, std::move(run)};
}

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << Usage();
    return 2;
  }
  const std::string& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "help" || command == "--help" || command == "-h") {
    out << Usage();
    return 0;
  }
  if (auto it = Registry().find(command); it != Registry().end()) return it->second.run(rest, out, err);
  if (command == "run") {
    RunOptions options;
    try {
      options = ParseRunOptions(rest);
    } catch (const UsageError& e) {
      err << "ropebowl run: " << e.what() << "\n";
      return 2;
    }
    if (options.help) {
      out << RunHelp();
      return 0;
    }
    if (!options.headless) {
      err << "ropebowl run: only --headless runs are available (the window will be `ropebowl play`)\n";
      return 2;
    }
    return RunGame(options, out, err);
  }
  if (command == "play") {
    // A build without the desktop front-end plays as a machine without a display does.
    RunOptions options;
    try {
      options = ParseRunOptions(rest);
    } catch (const UsageError& e) {
      err << "ropebowl play: " << e.what() << "\n";
      return 2;
    }
    err << "ropebowl play: this build has no window; running the headless autoplay instead\n";
    // Without a script nothing would play the levels, so autoplay is switched on; headless is not
    // checked here, unlike for run.
    if (options.script.empty()) options.autoplay = true;
    return RunGame(options, out, err);
  }
  if (command == "prefs") return RunPrefsTool(rest, out, err);
  if (command == "levels") return RunLevelsTool(rest, out, err);
  err << "ropebowl: unknown command \"" << command << "\"\n" << Usage();
  return 2;
}

}  // namespace app
