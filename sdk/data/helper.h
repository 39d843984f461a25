#pragma once
// Conversion helpers of the service layer, and its small services: haptics by named pattern with
// a rate limit, screen-shape tests, remapping, casing, shuffles, joining and JSON.

#include <string>
#include <vector>

#include "engine/core/datetime.h"
#include "engine/core/routine.h"
#include "engine/core/run_value.h"
#include "sdk/feedback/vibration_type.h"

namespace engine {
class Component;
}

namespace sdk {

class Helper {
 public:
  /// 1 or 0 for a bool; the decimal parse of a text (`FormatError` when it is not a number); 0 for
  /// any other value.
  static int ToInt(bool value) { return value ? 1 : 0; }
  static int ToInt(const std::string& value);
  static int ToInt(const char* value) { return ToInt(std::string(value)); }
  template <class T>
  static int ToInt(const T&) {
    return 0;
  }

  /// True only for the integer 1, or for a text whose lower-case form is "true"; false for any
  /// other value.
  static bool ToBool(int value) { return value == 1; }
  static bool ToBool(const std::string& value);
  static bool ToBool(const char* value) { return ToBool(std::string(value)); }
  template <class T>
  static bool ToBool(const T&) {
    return false;
  }

  /// The date-time a text names (en-US forms, see `ParseDateTime`); `FormatError` otherwise.
  static engine::DateTime ToDateTime(const std::string& dateString);

  // ---- Haptics (sdk/feedback/helper_feedback.cpp) ----
  /// The rate-limit flag of `VibrateSeries`; true at start.
  static constexpr engine::RunValue<bool, struct VibrateReady, engine::StartsTrue> isNextVibrateReady{};
  /// The re-arm timer `VibrateSeries` started last; empty when none was started.
  static constexpr engine::RunValue<engine::RoutineHandle, struct VibrateTimer> vibrateTimer{};
  /// One haptic pattern, unless the player switched vibration off (`IsVibrationOpen`).
  static void Vibrate(VibrationType vibrationType);
  /// At most one vibration per `tickDuration` seconds (scaled), counted from the last one that
  /// passed; calls in between are dropped. The re-arm timer runs on `clasim`: when it stops its
  /// routines first, the flag stays down.
  static void VibrateSeries(engine::Component& clasim, VibrationType vibrationType, float tickDuration);

  // ---- Screen and UI ----
  /// False while a UI object (layer 5) is the event system's selected object, true otherwise.
  /// Throws `std::logic_error` when the current scene has no UI event system.
  static bool EventCheck();
  /// (currentValue - limit1) / (limit2 - limit1) * (output2 - output1) + output1, unclamped.
  static float Remap(float currentValue, float limit1, float limit2, float output1, float output2);
  /// A panel width that keeps the default height at the screen's aspect ratio.
  static float GetWidthForPanel(float defaultWidth, float defaultHeight);
  /// Screen height / width at most 1.34.
  static bool isIpad();
  /// Screen height / width in 1.36 .. 2 (2 excluded).
  static bool isIphone8_iphone5();
  /// Screen height / width 2 or more.
  static bool isIphoneX();

  // ---- Text ----
  /// Lower-cased, then the first letter of each word upper-cased (en-US rules).
  static std::string ToPascalCase(const std::string& str);
  /// Upper-cased (en-US rules).
  static std::string ToUpperCase(const std::string& str);
  /// In-place Fisher-Yates shuffle with a fresh generator per call: for n from the length down to
  /// 2, swap element n - 1 with a uniformly chosen one of 0 .. n - 1.
  template <class List>
  static void ShuffleList(List& list);
  template <class Array>
  static void ShuffleArray(Array& array);
  /// Each element's text, `seperator` between two of them.
  template <class Array>
  static std::string Join(const Array& array, const std::string& seperator);
  /// The object read from JSON text (through its `from_json`); throws `std::runtime_error` on bad text.
  template <class T>
  static T FromJson(const std::string& jsonFile);
  /// The JSON text of an object (through its `to_json`); a sequence gives each element's JSON
  /// joined with "|".
  template <class T>
  static std::string ToJson(const T& obj);
  template <class T>
  static std::string ToJson(const std::vector<T>& lis);
  /// Total seconds, fraction included.
  static double ConvertTimeToSecond(engine::TimeSpan span) { return span.TotalSeconds(); }
  /// Always empty.
  static std::string WhereIs(const std::string& _file, const std::string& _type);
};

}  // namespace sdk

#include "sdk/feedback/helper_templates.h"
