#pragma once
// Options of `ropebowl run`.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/datetime.h"

namespace app {

/// A bad command line or input script; the command exits with code 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The longest run: a day of game time, far beyond any test or recording.
inline constexpr double kMaxRunSeconds = 86400;
/// The most frames of one run: a day at 60 frames a second.
inline constexpr int64_t kMaxRunFrames = 5'184'000;

/// Frames of a run of `seconds` at `dt` seconds a frame, ceil(seconds / dt). Throws `UsageError`
/// naming `what` when that is more than `kMaxRunFrames`.
int64_t RunFrames(double seconds, double dt, const std::string& what);

/// `value` as the shortest text that reads back as it: "0.5", "1e-300", "0.016666666666666666"
/// (a fixed six decimals showed 1e-300 as 0.000000).
std::string OptionNumberText(double value);

struct RunOptions {
  bool headless = false;
  bool help = false;
  /// Empty: the default data folder.
  std::filesystem::path dataDir;
  /// Empty: the content folder of the build.
  std::filesystem::path contentDir;
  std::optional<int64_t> frames;
  std::optional<double> seconds;
  /// Seconds of one frame, unscaled.
  double dt = 1.0 / 60.0;
  std::filesystem::path script;
  /// Start of the local wall clock; none: the real time now.
  std::optional<engine::DateTime> clock;
  /// The settings asset to use instead of the resource "SDK Config File"; empty: the resource.
  std::filesystem::path config;
  /// The ad network profile; empty: the shipped one.
  std::filesystem::path ads;
  /// The remote configuration server file; empty: the shipped one.
  std::filesystem::path remote;
  /// Play every level with its shipped solution, claiming each win.
  bool autoplay = false;
  /// With `autoplay`: stop after this many levels; none: one round of every level and the first again.
  std::optional<int64_t> levels;
  /// Start at the level of this child index of the level manager (the level counter is set to it
  /// before the first frame, as `ropebowl levels` starts a level); none: where the counter stands.
  std::optional<int32_t> level;
  /// Without a front-end: each frame waits out its frame time (`dt`) before the next, as a display's
  /// refresh paces a window, instead of the frames running back to back. What a frame costs when
  /// the processor idles between frames (its caches go cold); the frames and their results are
  /// the same.
  bool paced = false;
  /// Screen size in pixels (a portrait phone unless `--screen` says otherwise).
  int screenWidth = 1080;
  int screenHeight = 1920;
};

/// The words after `run`. Throws `UsageError` naming the bad option.
RunOptions ParseRunOptions(const std::vector<std::string>& args);

/// "YYYY-MM-DDTHH:MM:SS" as a local date and time; nullopt when malformed or not a real date.
std::optional<engine::DateTime> ParseClock(const std::string& text);

/// The text of `ropebowl run --help`.
const char* RunHelp();

}  // namespace app
