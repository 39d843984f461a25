/*
 * Resolves the data and content folders of the current run. Both live in the settings of
 * RunContext::Current(), so switching the run switches the folders, and an empty path means "not
 * chosen yet" and is filled in on first use.
 */
#include "engine/core/paths.h"

#include <cstdlib>

#include "engine/core/run_context.h"

namespace engine {
namespace {

std::filesystem::path& DataDirRef() { return RunContext::Current().GetSettings().dataDir; }

std::filesystem::path& ContentDirRef() { return RunContext::Current().GetSettings().contentDir; }

}  // namespace

std::filesystem::path Paths::DefaultDataDir() {
  // A variable that is set but empty counts as unset and falls through to the next choice.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "ropebowl";
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".local" / "share" / "ropebowl";
  }
  return std::filesystem::current_path() / "ropebowl-data";
}

const std::filesystem::path& Paths::DataDir() {
  auto& dir = DataDirRef();
  if (dir.empty()) SetDataDir(DefaultDataDir());
  // `dir` refers to the setting itself, so it already shows what SetDataDir stored.
  return dir;
}

void Paths::SetDataDir(const std::filesystem::path& dir) {
  // Throws if the folder cannot be made, which leaves the previous setting untouched.
  std::filesystem::create_directories(dir);
  DataDirRef() = dir;
}

const std::filesystem::path& Paths::ContentDir() {
  auto& dir = ContentDirRef();
#ifdef ROPEBOWL_SOURCE_DIR
  if (dir.empty()) dir = std::filesystem::path(ROPEBOWL_SOURCE_DIR) / "content";
#endif
  // Stays empty when no folder was set and the build defines no source folder.
  return dir;
}

void Paths::SetContentDir(const std::filesystem::path& dir) { ContentDirRef() = dir; }

}  // namespace engine
