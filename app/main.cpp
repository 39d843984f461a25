// The `ropebowl` command; everything it does lives in app/runner, app/tools and app/desktop.

#include <iostream>
#include <string>
#include <vector>

#include "app/runner/command.h"
#ifdef ROPEBOWL_HAS_DESKTOP
#include "app/desktop/desktop_commands.h"
#endif

int main(int argc, char** argv) {
#ifdef ROPEBOWL_HAS_DESKTOP
  desktop::RegisterDesktopCommands();
#endif
  const std::vector<std::string> args(argv + 1, argv + argc);
  return app::RunCommand(args, std::cout, std::cerr);
}
