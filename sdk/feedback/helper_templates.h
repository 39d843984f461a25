/*
 * Bodies of the template members of a helper class, kept in a header so that each caller can
 * instantiate them for its own types. Both shuffles share one routine, and joining turns each item
 * into text through one compile-time choice by type. JSON goes through nlohmann::json, so a type
 * needs that library's conversions to be read or written.
 */
#pragma once
// Template members of `Helper`: shuffles, joining and JSON.

#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "sdk/data/helper.h"
#include "sdk/data/text_forms.h"

namespace sdk {
namespace helper_detail {

// Fisher-Yates from the end: with three items, one of 0..2 is swapped into place 2, then one of
// 0..1 into place 1. An item may be swapped with itself, which an even shuffle needs. Empty and
// one-item containers stay as they are.
template <class Container>
void Shuffle(Container& items) {
  std::mt19937 random{std::random_device{}()};
  using std::swap;
  for (size_t n = std::size(items); n >= 2; --n) {
    std::uniform_int_distribution<size_t> pick(0, n - 1);
    swap(items[pick(random)], items[n - 1]);
  }
}

/// The plain text of a value: numbers in their shortest form, "True"/"False", texts as they are,
/// the en-US forms of dates and spans; anything else through its `<<`.
template <class T>
std::string DefaultText(const T& value) {
  // Must come before the integral branch: bool is an integral type too and would be written as 1
  // or 0.
  if constexpr (std::is_same_v<T, bool>) {
    return value ? "True" : "False";
  } else if constexpr (std::is_same_v<T, float>) {
    return FormatFloat(value);
  } else if constexpr (std::is_integral_v<T>) {
    return std::to_string(value);
  } else if constexpr (std::is_convertible_v<const T&, std::string>) {
    return std::string(value);
  } else if constexpr (std::is_same_v<T, engine::DateTime>) {
    return FormatDateTime(value);
  } else if constexpr (std::is_same_v<T, engine::TimeSpan>) {
    return FormatTimeSpan(value);
  } else {
    std::ostringstream out;
    out << value;
    return out.str();
  }
}

}  // namespace helper_detail

template <class List>
void Helper::ShuffleList(List& list) {
  helper_detail::Shuffle(list);
}

template <class Array>
void Helper::ShuffleArray(Array& array) {
  helper_detail::Shuffle(array);
}

template <class Array>
std::string Helper::Join(const Array& array, const std::string& seperator) {
  std::string out;
  bool first = true;
  for (const auto& item : array) {
    // A flag, not a test for empty output, decides on the separator, so an empty first item still
    // counts: "" and "a" joined by "," give ",a".
    if (!first) out += seperator;
    first = false;
    out += helper_detail::DefaultText(item);
  }
  return out;
}

template <class T>
T Helper::FromJson(const std::string& jsonFile) {
  try {
    return nlohmann::json::parse(jsonFile).get<T>();
  } catch (const nlohmann::json::exception& e) {
    // Malformed text and a value of the wrong type both end up here, so callers see one exception
    // type.
    throw std::runtime_error(std::string("Helper.FromJson: ") + e.what());
  }
}

template <class T>
std::string Helper::ToJson(const T& obj) {
  // Compact output on one line. Bytes that are not valid UTF-8 become the replacement character
  // instead of making dump throw.
  return nlohmann::json(obj).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A list is not written as a JSON array: 1 and 2 give 1|2. A reader has to split the text before
// parsing, and a bar inside an item is not escaped.
template <class T>
std::string Helper::ToJson(const std::vector<T>& lis) {
  std::string out;
  for (size_t i = 0; i < lis.size(); ++i) {
    if (i) out += '|';
    out += ToJson(lis[i]);
  }
  return out;
}

}  // namespace sdk
