// `Helper`'s haptics, screen tests and casing (its value conversions live with the store code).

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <cstdlib>
#include <memory>
#else
#include <unicode/locid.h>
#include <unicode/unistr.h>
#endif

#include <stdexcept>

#include "engine/core/component.h"
#include "engine/core/runtime.h"
#include "engine/ui/event_system.h"
#include "platform/haptics/haptics.h"
#include "sdk/data/data_model.h"
#include "sdk/data/helper.h"
#include "sdk/feedback/timer.h"
#include "sdk/services/outside_services.h"

namespace sdk {


// Light and Click share one pattern. MenuButton and values without a case return before Play, so
// the pattern has been chosen on each path that reaches it.
void Helper::Vibrate(VibrationType vibrationType) {
  if (!DataModel::IsVibrationOpen().Value()) return;
  platform::HapticPattern pattern{};
  switch (vibrationType) {
    case VibrationType::Light:
    case VibrationType::Click: pattern = platform::HapticPattern::LightImpact; break;
    case VibrationType::Medium: pattern = platform::HapticPattern::MediumImpact; break;
    case VibrationType::Success: pattern = platform::HapticPattern::Success; break;
    case VibrationType::Fail: pattern = platform::HapticPattern::Failure; break;
    case VibrationType::Hard: pattern = platform::HapticPattern::HeavyImpact; break;
    case VibrationType::MenuButton:
    default: return;
  }
  Outside().haptics->Play(pattern);
}

// Rate limit for repeated calls: the first call vibrates and closes the gate, and calls are
// dropped until the timer opens it again. With a tickDuration of 0.1, calls at 0, 0.05 and 0.12 s
// vibrate at 0 and 0.12. The flag and the timer are shared by all vibration types.
void Helper::VibrateSeries(engine::Component& clasim, VibrationType vibrationType, float tickDuration) {
  if (!DataModel::IsVibrationOpen().Value() || !isNextVibrateReady) return;
  if (vibrateTimer.Get()) clasim.StopRoutine(vibrateTimer);
  isNextVibrateReady = false;
  Vibrate(vibrationType);
  vibrateTimer = clasim.StartRoutine(Timer::RunAfter(tickDuration, [] { isNextVibrateReady = true; }));
}

namespace {

// Turns a missing runtime into an exception that names the operation, so callers can use the
// returned reference without a test of their own.
engine::Runtime& CurrentRuntime(const char* what) {
  engine::Runtime* rt = engine::Runtime::Current();
  if (!rt) throw std::logic_error(std::string("Helper.") + what + ": no running game");
  return *rt;
}

// Height over width, so the limits in the tests below suit a portrait screen: 1080 x 1920 gives
// about 1.78.
float ScreenRatio() {
  const engine::Vec2 size = CurrentRuntime("screen test").ScreenSize();
  return size.y / size.x;
}

#ifdef __EMSCRIPTEN__
// The web build has no ICU: the browser's own casing, under the same en-US rules. Title case is
// the lower-cased text with the first letter of each word upper-cased, the words as the browser's
// word segmenter finds them (else runs of letters and digits). Returns a malloc'd UTF-8 copy.
// (No backslashes in here: the macro makes a C string of this text.)
EM_JS(char*, ropebowl_change_case, (const char* text, int title), {
  let s = UTF8ToString(text);
  if (title) {
    s = s.toLocaleLowerCase("en-US");
    // Takes a whole code point, not one UTF-16 unit, so a letter stored as a surrogate pair is not
    // split; first.length is then 2 and the slice skips both units.
    const capital = (word) => {
      const first = String.fromCodePoint(word.codePointAt(0));
      return first.toLocaleUpperCase("en-US") + word.slice(first.length);
    };
    let out = "";
    if (typeof Intl !== "undefined" && Intl.Segmenter) {
      // The segmenter also yields the blanks and punctuation between words; they are copied
      // unchanged, so no text is lost.
      for (const part of new Intl.Segmenter("en-US", {granularity : "word"}).segment(s)) {
        out += part.isWordLike ? capital(part.segment) : part.segment;
      }
    } else {
      let inWord = false;
      for (const c of s) {
        // A letter is a character whose lower and upper case differ. Digits count as part of a
        // word, so the d in "3d model" is not taken for a word start and the result is "3d Model".
        const letter = c.toLowerCase() !== c.toUpperCase() || (c >= "0" && c <= "9");
        out += letter && !inWord ? capital(c) : c;
        inWord = letter;
      }
    }
    s = out;
  } else {
    s = s.toLocaleUpperCase("en-US");
  }
  const size = lengthBytesUTF8(s) + 1;
  const out = _malloc(size);
  stringToUTF8(s, out, size);
  return out;
});

// The copy made on the JavaScript side comes from malloc, so it is owned here and released with
// free. If there is no copy, the text comes back unchanged.
std::string BrowserCase(const std::string& text, bool title) {
  const std::unique_ptr<char, decltype(&std::free)> changed(ropebowl_change_case(text.c_str(), title ? 1 : 0),
                                                             &std::free);
  return changed ? std::string(changed.get()) : text;
}
#else
std::string FromUnicode(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}
#endif

}  // namespace

// False only when the selected node is on layer 5; with nothing selected the answer is true.
bool Helper::EventCheck() {
  engine::Scene& scene = CurrentRuntime("EventCheck").GetScene();
  // Without an event system there is nothing to ask; say so plainly instead of reading through a
  // missing one.
  const engine::EventSystem* events = scene.FindSystem<engine::EventSystem>();
  if (!events) throw std::logic_error("Helper.EventCheck: the scene has no UI event system");
  const engine::Node* selected = events->Selected();
  return selected == nullptr || selected->Layer() != 5;
}

// Linear and not clamped: 5 from 0..10 to 0..100 gives 50, and 15 gives 150. The two limits must
// differ, since their difference is the divisor; swapped outputs reverse the direction.
float Helper::Remap(float currentValue, float limit1, float limit2, float output1, float output2) {
  return (currentValue - limit1) / (limit2 - limit1) * (output2 - output1) + output1;
}

// The default width cancels out, leaving the screen's width over height times defaultHeight: a
// 1200 x 2400 screen with defaults 1080 x 1920 gives 0.5 * 1920 = 960.
float Helper::GetWidthForPanel(float defaultWidth, float defaultHeight) {
  const engine::Vec2 size = CurrentRuntime("GetWidthForPanel").ScreenSize();
  return size.x / size.y * defaultWidth / (defaultWidth / defaultHeight);
}

// The three tests split the ratio into separate ranges: 2048 / 1536 = 1.33 passes here, 1920 /
// 1080 = 1.78 passes the next one and 2436 / 1125 = 2.17 the last.
bool Helper::isIpad() { return ScreenRatio() <= 1.34f; }
bool Helper::isIphone8_iphone5() {
  const float r = ScreenRatio();
  return r >= 1.36f && r < 2.0f;
}
bool Helper::isIphoneX() { return ScreenRatio() >= 2.0f; }

// Gives title case and keeps the blanks between words: "hello WORLD" becomes "Hello World".
std::string Helper::ToPascalCase(const std::string& str) {
#ifdef __EMSCRIPTEN__
  return BrowserCase(str, true);
#else
  const icu::Locale us("en", "US");
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(str);
  text.toLower(us);
  // With a null break iterator ICU opens its own to find the word starts.
  text.toTitle(nullptr, us);
  return FromUnicode(text);
#endif
}

// The locale is fixed so that the result does not follow the device language; Turkish rules, for
// one, would turn "i" into a dotted capital. The text can grow: "ß" becomes "SS".
std::string Helper::ToUpperCase(const std::string& str) {
#ifdef __EMSCRIPTEN__
  return BrowserCase(str, false);
#else
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(str);
  text.toUpper(icu::Locale("en", "US"));
  return FromUnicode(text);
#endif
}

std::string Helper::WhereIs(const std::string& _file, const std::string& _type) {
  (void)_file;
  (void)_type;
  return {};
}

}  // namespace sdk
