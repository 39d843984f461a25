// The `ropebowl` command; everything it does lives in app/runner, app/tools and app/desktop.

#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "app/runner/command.h"
#include "engine/core/paths.h"
#ifdef ROPEBOWL_HAS_DESKTOP
#include "app/desktop/desktop_commands.h"
#endif
#ifdef __EMSCRIPTEN__
#include "app/desktop/web/page.h"
#endif

namespace {

// An installed command (PREFIX/bin/ropebowl) plays the content installed beside it
// (PREFIX/share/ropebowl/content); one run from a build tree uses the tree's content folder.
void UseInstalledContent() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return;
  const std::filesystem::path installed = exe.parent_path().parent_path() / "share" / "ropebowl" / "content";
  if (std::filesystem::is_directory(installed / "scenes", ec)) engine::Paths::SetContentDir(installed);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  UseInstalledContent();
#ifdef __EMSCRIPTEN__
  desktop::PreparePage(args);  // the page's own folders and arguments
#endif
#ifdef ROPEBOWL_HAS_DESKTOP
  desktop::RegisterDesktopCommands();
#endif
  return app::RunCommand(args, std::cout, std::cerr);
}
