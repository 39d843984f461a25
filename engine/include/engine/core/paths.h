#pragma once
// Where the game keeps its files: the data folder (store, logs, outboxes) and the content folder
// (scenes, templates, resources). Both are settings of the run going on (`RunContext`); the runner
// and tests set them.

#include <filesystem>

namespace engine {

class Paths {
 public:
  /// The data folder. Default: `$XDG_DATA_HOME/ropebowl`, else `~/.local/share/ropebowl`.
  static const std::filesystem::path& DataDir();
  /// Sets the data folder and creates it when missing.
  static void SetDataDir(const std::filesystem::path& dir);
  /// The content folder (holds `scenes/`, `templates/`, `resources/`).
  static const std::filesystem::path& ContentDir();
  static void SetContentDir(const std::filesystem::path& dir);
  /// The XDG default of `DataDir`.
  static std::filesystem::path DefaultDataDir();
};

}  // namespace engine
