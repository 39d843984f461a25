#pragma once
// Stored texts of single values and of array elements, and the arrays' joined texts: elements
// joined with ",", rows of a two-dimensional array joined with "|", with no escaping.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sdk/data/element_types.h"
#include "sdk/data/helper.h"
#include "sdk/data/text_forms.h"

namespace sdk {

/// The text of one value: decimal for int and long, shortest round-trip text for float, the text
/// itself for string, "1" or "0" for bool, the en-US forms for date-time and time span.
template <class T>
std::string ElementText(const T& value) {
  if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>)
    return std::to_string(value);
  else if constexpr (std::is_same_v<T, float>)
    return FormatFloat(value);
  else if constexpr (std::is_same_v<T, std::string>)
    return value;
  else if constexpr (std::is_same_v<T, bool>)
    return value ? "1" : "0";
  else if constexpr (std::is_same_v<T, engine::DateTime>)
    return FormatDateTime(value);
  else
    return FormatTimeSpan(value);
}

/// Reads one element text; nothing when it does not read as a T.
template <class T>
std::optional<T> ParseElement(std::string_view text) {
  if constexpr (std::is_same_v<T, int32_t>)
    return ParseInt(text);
  else if constexpr (std::is_same_v<T, int64_t>)
    return ParseLong(text);
  else if constexpr (std::is_same_v<T, float>)
    return ParseFloat(text);
  else if constexpr (std::is_same_v<T, std::string>)
    return std::string(text);
  else if constexpr (std::is_same_v<T, bool>) {
    // "1" is true, any other number false, as the integer kind of a single bool reads.
    const auto v = ParseInt(text);
    if (!v) return std::nullopt;
    return Helper::ToBool(*v);
  } else if constexpr (std::is_same_v<T, engine::DateTime>)
    return ParseDateTime(text);
  else
    return ParseTimeSpan(text);
}

template <class T>
std::string ArrayText(const std::vector<T>& values) {
  std::string text;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) text += ',';
    text += ElementText<T>(static_cast<T>(values[i]));
  }
  return text;
}

template <class T>
std::string ArrayText(const std::vector<std::vector<T>>& rows) {
  std::string text;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i) text += '|';
    text += ArrayText(rows[i]);
  }
  return text;
}

inline std::vector<std::string_view> SplitKeepingEmpty(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    pieces.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return pieces;
    start = at + 1;
  }
}

/// One row's elements; `emptyIsEmpty`: an empty text is an array with no elements.
template <class T>
std::optional<std::vector<T>> ParseArrayText(std::string_view text, bool emptyIsEmpty = true) {
  std::vector<T> values;
  if (text.empty() && emptyIsEmpty) return values;
  for (std::string_view piece : SplitKeepingEmpty(text, ',')) {
    auto v = ParseElement<T>(piece);
    if (!v) return std::nullopt;
    values.push_back(*std::move(v));
  }
  return values;
}

template <class T>
std::optional<std::vector<std::vector<T>>> ParseArray2DText(std::string_view text) {
  std::vector<std::vector<T>> rows;
  if (text.empty()) return rows;
  for (std::string_view piece : SplitKeepingEmpty(text, '|')) {
    // An empty piece is one empty string in a string array. No other element has an empty text,
    // so for those types the piece can only be a row that was written empty, and it reads so.
    auto row = ParseArrayText<T>(piece, !std::is_same_v<T, std::string>);
    if (!row) return std::nullopt;
    rows.push_back(*std::move(row));
  }
  return rows;
}

}  // namespace sdk
