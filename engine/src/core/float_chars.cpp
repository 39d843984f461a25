#include "engine/core/float_chars.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

namespace engine::float_chars_fallback {
namespace {

// The C library's readers; the text never holds anything but what FromChars let through.
template <class T>
T Read(const char* text);
template <>
double Read<double>(const char* text) {
  return std::strtod(text, nullptr);
}
template <>
float Read<float>(const char* text) {
  return std::strtof(text, nullptr);
}

std::to_chars_result Put(char* first, char* last, const std::string& text) {
  if (last - first < static_cast<std::ptrdiff_t>(text.size())) return {last, std::errc::value_too_large};
  return {std::copy(text.begin(), text.end(), first), std::errc()};
}

template <class T>
std::string Shortest(T value) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  const T magnitude = std::fabs(value);
  // The fewest significant digits that read back to the same value. printf rounds correctly, so
  // its text with that many digits is the nearest such text; max_digits10 digits always do.
  char sci[48];
  for (int precision = 0; precision < std::numeric_limits<T>::max_digits10; ++precision) {
    std::snprintf(sci, sizeof sci, "%.*e", precision, static_cast<double>(magnitude));
    if (Read<T>(sci) == magnitude) break;
  }
  // `sci` is "d[.ddd]e±XX": its digits and its decimal exponent.
  std::string digits;
  const char* p = sci;
  for (; *p != 'e'; ++p) {
    if (*p != '.') digits += *p;
  }
  const int exponent = std::atoi(p + 1);
  const int count = static_cast<int>(digits.size());
  std::string fixed;
  if (exponent < 0) {
    fixed = "0." + std::string(static_cast<size_t>(-exponent - 1), '0') + digits;
  } else if (count <= exponent + 1) {
    // A whole number: every digit of it shows in the plain form, so its exact digits are as short
    // as the shortest ones padded with zeros, and nearer (16777217.0f is "16777216").
    char whole[400];
    std::snprintf(whole, sizeof whole, "%.0f", static_cast<double>(magnitude));
    fixed = whole;
  } else {
    fixed = digits.substr(0, static_cast<size_t>(exponent) + 1) + "." + digits.substr(static_cast<size_t>(exponent) + 1);
  }
  std::string scientific = digits.substr(0, 1);
  if (count > 1) scientific += "." + digits.substr(1);
  char tail[16];
  std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  scientific += tail;
  // Of the plain and the scientific form, the shorter; the plain one when they tie.
  return (std::signbit(value) ? "-" : "") + (fixed.size() <= scientific.size() ? fixed : scientific);
}

bool StartsWithWord(const char* p, const char* last, const char* word) {
  for (; *word; ++word, ++p) {
    if (p == last || std::tolower(static_cast<unsigned char>(*p)) != *word) return false;
  }
  return true;
}

template <class T>
std::from_chars_result Parse(const char* first, const char* last, T& value) {
  const char* p = first;
  if (p != last && *p == '-') ++p;
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  if (StartsWithWord(p, last, "inf")) {
    p += StartsWithWord(p, last, "infinity") ? 8 : 3;
  } else if (StartsWithWord(p, last, "nan")) {
    p += 3;
    // "nan(chars)": the brackets belong to the number only when closed.
    if (p != last && *p == '(') {
      const char* q = p + 1;
      while (q != last && (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_')) ++q;
      if (q != last && *q == ')') p = q + 1;
    }
  } else {
    bool any = false;
    while (p != last && isDigit(*p)) ++p, any = true;
    if (p != last && *p == '.') {
      ++p;
      while (p != last && isDigit(*p)) ++p, any = true;
    }
    if (!any) return {first, std::errc::invalid_argument};
    // An exponent counts only with its digits: "2e" is the number 2 followed by an "e".
    if (p != last && (*p == 'e' || *p == 'E')) {
      const char* q = p + 1;
      if (q != last && (*q == '+' || *q == '-')) ++q;
      if (q != last && isDigit(*q)) {
        while (q != last && isDigit(*q)) ++q;
        p = q;
      }
    }
  }
  const std::string text(first, p);
  errno = 0;
  const T read = Read<T>(text.c_str());
  if (errno == ERANGE) return {p, std::errc::result_out_of_range};
  value = read;
  return {p, std::errc()};
}

}  // namespace

std::to_chars_result ToChars(char* first, char* last, double value) { return Put(first, last, Shortest(value)); }
std::to_chars_result ToChars(char* first, char* last, float value) { return Put(first, last, Shortest(value)); }
std::from_chars_result FromChars(const char* first, const char* last, double& value) {
  return Parse(first, last, value);
}
std::from_chars_result FromChars(const char* first, const char* last, float& value) {
  return Parse(first, last, value);
}

}  // namespace engine::float_chars_fallback
