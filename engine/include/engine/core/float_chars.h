#pragma once
// Floating-point numbers to and from text, as std::to_chars and std::from_chars do them: the
// shortest text that reads back to the same value ("0.1", "1e+20"), in the C locale whatever the
// process's locale, and reading that stops at the first character that is not part of a number.
// Where the C++ library lacks the floating-point overloads (the web build's), an equivalent made
// from printf and strtod takes their place; it is built everywhere so that the tests compare it
// with the library's own.

#include <charconv>
#include <version>

namespace engine {

namespace float_chars_fallback {
std::to_chars_result ToChars(char* first, char* last, double value);
std::to_chars_result ToChars(char* first, char* last, float value);
std::from_chars_result FromChars(const char* first, const char* last, double& value);
std::from_chars_result FromChars(const char* first, const char* last, float& value);
}  // namespace float_chars_fallback

#if defined(__cpp_lib_to_chars)
inline std::to_chars_result FloatToChars(char* first, char* last, double value) { return std::to_chars(first, last, value); }
inline std::to_chars_result FloatToChars(char* first, char* last, float value) { return std::to_chars(first, last, value); }
inline std::from_chars_result FloatFromChars(const char* first, const char* last, double& value) {
  return std::from_chars(first, last, value);
}
inline std::from_chars_result FloatFromChars(const char* first, const char* last, float& value) {
  return std::from_chars(first, last, value);
}
#else
inline std::to_chars_result FloatToChars(char* first, char* last, double value) {
  return float_chars_fallback::ToChars(first, last, value);
}
inline std::to_chars_result FloatToChars(char* first, char* last, float value) {
  return float_chars_fallback::ToChars(first, last, value);
}
inline std::from_chars_result FloatFromChars(const char* first, const char* last, double& value) {
  return float_chars_fallback::FromChars(first, last, value);
}
inline std::from_chars_result FloatFromChars(const char* first, const char* last, float& value) {
  return float_chars_fallback::FromChars(first, last, value);
}
#endif

}  // namespace engine
