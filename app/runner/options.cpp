/*
 * Turns the words after `run` into a `RunOptions` and holds the number, size and date parsers this
 * needs. `ParseRunOptions` walks the words once, checks each value as it is read, and checks
 * combinations only after the loop, since options may come in any order. The parsers refuse text
 * that is not consumed to its last character. They throw `UsageError` themselves, except
 * `ParseClock`, which returns nullopt and leaves the message to its caller.
 */
#include "app/runner/options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <tuple>
#include <utility>

#include "engine/core/float_chars.h"
#include "engine/core/json_file.h"
#include "engine/core/time.h"

namespace app {
namespace {

// The whole text must be the number: "0.5s" stops at the "s" and is refused. Infinities and NaN
// are turned away here because the callers' range checks would not catch a NaN, for which both
// `o.dt <= 0` and `o.dt > max` are false.
double ParseNumber(const std::string& option, const std::string& text) {
  double v = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = engine::FloatFromChars(text.data(), end, v);
  if (ec != std::errc{} || ptr != end || !std::isfinite(v)) {
    throw UsageError(option + " expects a number, not " + engine::QuoteExcerpt(text));
  }
  return v;
}

// `bound`: what the largest value allowed is, for the message ("5184000 (a day at 60 frames a second)").
int64_t ParseCount(const std::string& option, const std::string& text, int64_t max, const std::string& bound) {
  int64_t v = 0;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, v);
  // Digits beyond int64_t set `ec`, so the comparison with `max` only decides on a number that was
  // really read. A minus sign does parse, which is why `v < 0` is tested; a leading plus or space
  // does not.
  if (ec != std::errc{} || ptr != end || v < 0 || v > max) {
    throw UsageError(option + " expects a whole number of 0 or more" + (bound.empty() ? "" : ", at most " + bound) +
                     ", not " + engine::QuoteExcerpt(text));
  }
  return v;
}

// "WxH" in whole pixels, each 1 to 16384.
std::pair<int, int> ParseScreen(const std::string& option, const std::string& text) {
  // The split is at the first "x". In "1080x1920x2" the second part is "1920x2", whose parse stops
  // early, so the text is refused.
  const size_t x = text.find('x');
  auto part = [&](std::string_view p, int& out) {
    auto [ptr, ec] = std::from_chars(p.data(), p.data() + p.size(), out);
    // A sign gets through `from_chars`, so "-5" is stopped by the lower limit of 1. An empty part,
    // as in "x1920", fails at the first test.
    return !p.empty() && ec == std::errc{} && ptr == p.data() + p.size() && out >= 1 && out <= 16384;
  };
  int w = 0, h = 0;
  if (x == std::string::npos || !part(std::string_view(text).substr(0, x), w) ||
      !part(std::string_view(text).substr(x + 1), h)) {
    throw UsageError(option + " expects WIDTHxHEIGHT in pixels (1 to 16384 each), such as 1080x1920, not " +
                     engine::QuoteExcerpt(text));
  }
  return {w, h};
}

}  // namespace

std::string OptionNumberText(double value) {
  // The shortest text that reads back as a double takes at most 24 characters, as in
  // "-2.2250738585072014e-308", so 32 leave room. No terminator is written; the string is built
  // from the two pointers.
  char text[32];
  const auto [end, ec] = engine::FloatToChars(text, text + sizeof text, value);
  return ec == std::errc() ? std::string(text, end) : std::to_string(value);
}

// A last partial frame counts as a whole one: 1 second at 0.3 is 3.33 and gives 4 frames. The 1e-9
// taken off keeps rounding in the division from adding a frame: a quotient of 600.0000000001 gives
// 600, not 601.
int64_t RunFrames(double seconds, double dt, const std::string& what) {
  // Compared as a double first: a cast of a value beyond int64_t is undefined.
  const double frames = std::ceil(seconds / dt - 1e-9);
  // Written as a negated `<=` so that a NaN is refused as well; `frames > max` would be false for
  // it and let it reach the cast. A very small `dt` that makes the quotient infinite ends here
  // too.
  if (!(frames <= static_cast<double>(kMaxRunFrames))) {
    throw UsageError(what + " at --dt " + OptionNumberText(dt) + " would take more than " +
                     std::to_string(kMaxRunFrames) + " frames (the most a run has: a day at 60 frames a second)");
  }
  // The lower limit of 0 covers negative `seconds`, which this function does not refuse itself.
  return std::max<int64_t>(0, static_cast<int64_t>(frames));
}

std::optional<engine::DateTime> ParseClock(const std::string& text) {
  // Exactly YYYY-MM-DDTHH:MM:SS.
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  // Reads one field of fixed width, which must be digits throughout. `from_chars` would take "-5"
  // as a month, hence the test of the first character; "5 " stops before the end of the field and
  // fails.
  auto part = [&](size_t at, size_t len, int& out) {
    const char* b = text.data() + at;
    auto [ptr, ec] = std::from_chars(b, b + len, out);
    return ec == std::errc{} && ptr == b + len && b[0] != '-' && b[0] != '+';
  };
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (!part(0, 4, y) || !part(5, 2, mo) || !part(8, 2, d) || !part(11, 2, h) || !part(14, 2, mi) || !part(17, 2, s)) {
    return std::nullopt;
  }
  // Hour 24 and second 60 are refused. Days up to 31 pass for every month here; month lengths and
  // leap years are settled by reading the date back below.
  if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59) return std::nullopt;
  const engine::DateTime t = engine::DateTime::FromParts(y, mo, d, h, mi, s);
  if (t.Year() != y || t.Month() != mo || t.Day() != d) return std::nullopt;  // 2026-02-30 and the like
  return t;
}

// Stops at the first bad word. An option given twice keeps its last value, so `--frames 5 --frames
// 7` runs 7 frames.
RunOptions ParseRunOptions(const std::vector<std::string>& args) {
  RunOptions o;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string option = args[i];
    std::optional<std::string> inlineValue;
    // Only words that begin with "--" are split, and only at the first "=", so `--config=a=b`
    // names the file "a=b".
    if (const size_t eq = option.find('='); option.rfind("--", 0) == 0 && eq != std::string::npos) {
      inlineValue = option.substr(eq + 1);
      option.resize(eq);
    }
    // Without an inline value this moves `i` on to the next word, so a branch must call it only
    // once. The next word is taken as it stands, even when it begins with "--".
    auto value = [&]() -> std::string {
      if (inlineValue) return *inlineValue;
      if (i + 1 >= args.size()) throw UsageError(option + " needs a value");
      return args[++i];
    };
    // Refuses `--paced=0` outright, which would otherwise switch the flag on.
    auto noValue = [&] {
      if (inlineValue) throw UsageError(option + " takes no value");
    };
    if (option == "--headless") {
      noValue();
      o.headless = true;
    } else if (option == "--help" || option == "-h") {
      noValue();
      o.help = true;
    } else if (option == "--data-dir") {
      o.dataDir = value();
      // An empty path in `RunOptions` stands for the default, so `--data-dir=` must fail here or
      // it would quietly pick the default folder. The empty checks of the other path options keep
      // the same rule.
      if (o.dataDir.empty()) throw UsageError("--data-dir needs a folder");
    } else if (option == "--content") {
      o.contentDir = value();
      if (o.contentDir.empty()) throw UsageError("--content needs a folder");
    } else if (option == "--frames") {
      o.frames = ParseCount(option, value(), kMaxRunFrames,
                            std::to_string(kMaxRunFrames) + " (a day at 60 frames a second)");
    } else if (option == "--seconds") {
      o.seconds = ParseNumber(option, value());
      // The upper limit does not yet bound the frames, which also depend on `--dt`; that is
      // checked after the loop.
      if (*o.seconds < 0 || *o.seconds > kMaxRunSeconds) {
        throw UsageError("--seconds expects 0 or more, at most " + std::to_string(static_cast<int>(kMaxRunSeconds)) +
                         " (a day), not " + OptionNumberText(*o.seconds));
      }
    } else if (option == "--dt") {
      o.dt = ParseNumber(option, value());
      // Longer frames would be cut by the frame loop, and the run's seconds would no longer add up.
      if (o.dt <= 0 || o.dt > engine::Time::kMaxFrameSeconds) {
        throw UsageError("--dt expects seconds above 0 and at most 1/3 (the longest frame), not " +
                         OptionNumberText(o.dt));
      }
    } else if (option == "--script") {
      o.script = value();
      if (o.script.empty()) throw UsageError("--script needs a file");
    } else if (option == "--clock") {
      // Kept in a variable because the message needs the text again, and a second `value()` could
      // take another word.
      const std::string text = value();
      o.clock = ParseClock(text);
      if (!o.clock) {
        throw UsageError("--clock expects a date and time as YYYY-MM-DDTHH:MM:SS, not " + engine::QuoteExcerpt(text));
      }
    } else if (option == "--config") {
      o.config = value();
      if (o.config.empty()) throw UsageError("--config needs a file");
    } else if (option == "--ads") {
      o.ads = value();
      if (o.ads.empty()) throw UsageError("--ads needs a file");
    } else if (option == "--remote") {
      o.remote = value();
      if (o.remote.empty()) throw UsageError("--remote needs a file");
    } else if (option == "--autoplay") {
      noValue();
      o.autoplay = true;
    } else if (option == "--levels") {
      // No limit is named in the message, as the maximum is just that of the type. `ParseCount`
      // lets 0 through, so the line below refuses it.
      o.levels = ParseCount(option, value(), std::numeric_limits<int64_t>::max(), "");
      if (*o.levels < 1) throw UsageError("--levels expects 1 or more");
    } else if (option == "--level") {
      // The maximum passed in makes the cast lossless. 0 is valid here, unlike for `--levels`,
      // because it is the index of the first level.
      o.level = static_cast<int32_t>(ParseCount(option, value(), std::numeric_limits<int32_t>::max(), ""));
    } else if (option == "--screen") {
      std::tie(o.screenWidth, o.screenHeight) = ParseScreen(option, value());
    } else if (option == "--paced") {
      noValue();
      o.paced = true;
    } else {
      // Quotes `args[i]`, not `option`, which has lost any "=value". `value()` has not run for
      // this word, so `i` still points at it.
      throw UsageError("unknown option " + engine::QuoteExcerpt(args[i]) + " (see ropebowl run --help)");
    }
  }
  if (o.frames && o.seconds) throw UsageError("give --frames or --seconds, not both");
  // Called only for its exception; the count is dropped. It has to wait for the loop's end because
  // `--dt` may follow `--seconds`. 86400 seconds at the default 1/60 come to 5184000 frames and
  // pass, while at 0.01 they come to 8640000 and are refused.
  if (o.seconds) RunFrames(*o.seconds, o.dt, "--seconds " + OptionNumberText(*o.seconds));
  if (o.levels && !o.autoplay) throw UsageError("--levels needs --autoplay");
  if (o.autoplay && !o.script.empty()) throw UsageError("give --script or --autoplay, not both");
  return o;
}

// The limits and defaults are typed into the text by hand, so a change to `kMaxRunFrames`,
// `kMaxRunSeconds` or a default in `RunOptions` must be repeated here.
const char* RunHelp() {
  return R"(usage: ropebowl run --headless [options]

Runs the game scene (content/scenes/game.json) without a window and prints one JSON line with
the run's summary ({"frames": ..., "seconds": ..., "current_level": ..., "gold": ..., ...}) when
it ends.

  --data-dir DIR      data folder (store, log.txt); default $XDG_DATA_HOME/ropebowl
  --content DIR       content folder (scenes/, templates/, resources/); default the build's
  --frames N          run N frames (at most 5184000, a day at 60 frames a second)
  --seconds S         run S seconds of unscaled time (ceil(S / dt) frames; at most 86400, a day)
                      (with neither: until the script's quit event, else 10 seconds; never more
                      than 5184000 frames)
  --dt SECONDS        fixed frame time, unscaled; default 1/60, at most 1/3
  --script FILE       input script (below)
  --clock YYYY-MM-DDTHH:MM:SS
                      local wall clock at the start; it advances with unscaled frame time
                      (default: the real time now)
  --config FILE       settings asset to use instead of the resource "SDK Config File"
  --ads FILE          ad network profile (network, fill, latencies, revenue, viewer behaviour)
  --remote FILE       remote configuration server file (fetch outcome, latency, values)
  --autoplay          play each level with its shipped solution (content/solutions/level-NN.json,
                      NN the level's child index), claim each win and go on; one progress line
                      per level on stderr; exit 1 naming the level whose solution does not win
                      within 60 s of game time. Ends after one round of the levels
                      and the first one again
  --levels N          with --autoplay: stop after N levels
  --level N           start at the level of child index N (0 the first): the level counter is
                      set to N before the first frame, so the game goes on from there
  --screen WxH        screen size in pixels; default 1080x1920 (portrait)
  --paced             each frame waits out its frame time before the next, as a display paces a
                      window (the frames run back to back otherwise); the same frames and results
  --help              this text

Input script: {"events": [ ... ]}, each event one of
  {"at": 1.5, "key": "Z"}
  {"at": 2.0, "pointer": "down", "screen": [x, y]}     screen pixels, origin bottom-left, y up
  {"at": 2.1, "pointer": "move", "world": [x, y]}      world point (z 0, or [x, y, z]) seen by the main camera
  {"at": 3.0, "pointer": "up"}
  {"at": 4.0, "press": "NAME"}     clicks the visible button bound to the operation NAME
  {"at": 5.0, "focus": false}
  {"at": 6.0, "quit": true}
  {"at": 7.0, "ad": "close"}       acts on the full-screen ad on screen: "close", "reward" (a
                                   rewarded ad's reward) or "click"; a script with ad events
                                   closes every ad itself (otherwise ads close as --ads says)
"at" is unscaled seconds since the start; "frame": N instead sends the event before frame N
(the first frame is 0). Events due before the same frame are sent in file order. A level's
solution has the same form, with times counted from the level's load.

Exit codes: 0 done, 1 the game could not run (bad scene data, an error while running),
2 bad options or a bad script.
)";
}

}  // namespace app
