#include "app/runner/command.h"

#include <ostream>

#include "app/runner/headless_runner.h"
#include "app/runner/options.h"
#include "app/tools/levels_tool.h"
#include "app/tools/prefs_tool.h"

namespace app {
namespace {

constexpr const char* kUsage = R"(usage: ropebowl COMMAND [options]

commands:
  run --headless [options]   run the game without a window (ropebowl run --help)
  play                       the desktop window (not available yet)
  prefs [--data-dir DIR]     list the preference store
  levels [--content DIR] [--json]
                             play every level's solution and measure it
  help                       this text
)";

}  // namespace

int RunCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.empty()) {
    err << kUsage;
    return 2;
  }
  const std::string& command = args[0];
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (command == "help" || command == "--help" || command == "-h") {
    out << kUsage;
    return 0;
  }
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
    return RunHeadless(options, out, err);
  }
  if (command == "play") {
    err << "ropebowl play: the desktop window is not available yet; use `ropebowl run --headless`\n";
    return 2;
  }
  if (command == "prefs") return RunPrefsTool(rest, out, err);
  if (command == "levels") return RunLevelsTool(rest, out, err);
  err << "ropebowl: unknown command \"" << command << "\"\n" << kUsage;
  return 2;
}

}  // namespace app
