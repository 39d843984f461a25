#include "sdk/data/helper.h"

#include "sdk/data/data_errors.h"
#include "sdk/data/text_forms.h"

namespace sdk {

int Helper::ToInt(const std::string& value) {
  const auto v = ParseInt(value);
  if (!v) throw FormatError("\"" + value + "\" is not a decimal int");
  return *v;
}

bool Helper::ToBool(const std::string& value) {
  // Only ASCII letters can lower-case to "true", so ASCII lowering decides it exactly.
  if (value.size() != 4) return false;
  std::string lower = value;
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower == "true";
}

engine::DateTime Helper::ToDateTime(const std::string& dateString) {
  const auto v = ParseDateTime(dateString);
  if (!v) throw FormatError("\"" + dateString + "\" is not a date and time");
  return *v;
}

}  // namespace sdk
