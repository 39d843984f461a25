#pragma once
// Conversion helpers of the service layer.

#include <string>

#include "engine/core/datetime.h"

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
};

}  // namespace sdk
