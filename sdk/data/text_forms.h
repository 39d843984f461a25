#pragma once
// The text forms of persistent values, en-US conventions: a date-time as `M/d/yyyy h:mm:ss AM|PM`
// (12/23/2026 3:04:05 PM), a time span as `[-][d.]hh:mm:ss[.fffffff]` (1.02:03:04), a float as the
// shortest text that reads back to the same 32-bit value. Every text written here reads back to the
// value it was written from (a date-time loses only its fraction of a second).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/datetime.h"

namespace sdk {

std::string FormatDateTime(engine::DateTime value);
/// Reads the form above, also without seconds, without AM/PM (24-hour clock), the date alone, and
/// `yyyy-MM-dd[ HH:mm[:ss[.fffffff]]]` (with a space or a `T`). Surrounding blanks are ignored.
std::optional<engine::DateTime> ParseDateTime(std::string_view text);

std::string FormatTimeSpan(engine::TimeSpan value);
/// Reads `[-]d`, `[-][d.]hh:mm`, `[-][d.]hh:mm:ss[.f...]` (up to seven digits of fraction).
std::optional<engine::TimeSpan> ParseTimeSpan(std::string_view text);

std::string FormatFloat(float value);
std::optional<float> ParseFloat(std::string_view text);

/// Whole-text decimal parses; no blanks, no leading `+`.
std::optional<int32_t> ParseInt(std::string_view text);
std::optional<int64_t> ParseLong(std::string_view text);

}  // namespace sdk
