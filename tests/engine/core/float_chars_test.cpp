// The printf/strtod stand-in for the floating-point to_chars/from_chars (used where the C++
// library lacks them, the web build) must write and read exactly what the library does.

#include "engine/core/float_chars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>

namespace {

namespace fallback = engine::float_chars_fallback;

// The result code is not checked: the shortest form of a double takes at most 24 characters, well
// within 64.
template <class T>
std::string Library(T v) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// A failed conversion is recorded but does not stop the test; the text up to the returned pointer
// is still compared.
template <class T>
std::string Fallback(T v) {
  char buf[64];
  const auto r = fallback::ToChars(buf, buf + sizeof buf, v);
  EXPECT_EQ(r.ec, std::errc());
  return std::string(buf, r.ptr);
}

TEST(FloatChars, WritesWhatTheLibraryWrites) {
  const double doubles[] = {0.0,      -0.0,    1.0,   -1.0,    0.1,    100.0,   1e6,     1234567.0, 1e15,
                            1e16,     1e20,    1e21,  1e22,    1e-5,   1e-4,    0.0001234, 123.456,   5e-324,
                            2.5e-308, 1.7e308, 3.14159265358979, 1.0 / 3, 2.0 / 3, 9007199254740993.0, 0.3,
                            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::max(), std::numeric_limits<double>::min()};
  // Comparing text rather than values tells -0.0 ("-0") from 0.0 ("0"), which compare equal as
  // numbers.
  for (double v : doubles) EXPECT_EQ(Fallback(v), Library(v)) << "double " << Library(v);
  const float floats[] = {0.0f, -0.0f, 0.1f, 1.5f, 100.0f, 1e6f, 1e7f, 16777216.0f, 1e-7f, 3.4e38f, 1e-45f,
                          1.17549435e-38f, 0.3f, 2.0f / 3, std::numeric_limits<float>::infinity()};
  for (float v : floats) EXPECT_EQ(Fallback(v), Library(v)) << "float " << Library(v);
  // NaN is checked against fixed text, sign included, not against what the library prints.
  EXPECT_EQ(Fallback(std::nan("")), "nan");
  EXPECT_EQ(Fallback(-std::nan("")), "-nan");

  // Values from every range of magnitudes, as bit patterns.
  std::mt19937_64 random(21);
  int mismatches = 0;
  for (int i = 0; i < 20000; ++i) {
    // The fixed seed repeats the same patterns on every run. Each one serves twice: all 64 bits as
    // a double, the low 32 as a float.
    const uint64_t bits = random();
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    float f = 0;
    const auto low = static_cast<uint32_t>(bits);
    std::memcpy(&f, &low, sizeof f);
    // The order of the conditions matters: infinities and NaNs drop out first, and the count rises
    // only on a real difference. Mismatches 1 to 4 are printed and later ones only counted, so a
    // broken conversion does not flood the log.
    if (std::isfinite(d) && Fallback(d) != Library(d) && ++mismatches < 5) ADD_FAILURE() << "double " << Library(d);
    if (std::isfinite(f) && Fallback(f) != Library(f) && ++mismatches < 5) ADD_FAILURE() << "float " << Library(f);
  }
  EXPECT_EQ(mismatches, 0);
}

// Reads `t` with both functions and compares the error code, the number of characters taken and
// the value. Since both results start at -7, a fallback that stored something on an error where
// the library did not would show as a different value.
template <class T>
void ExpectSameRead(std::string_view t) {
  const char* first = t.data();
  const char* last = t.data() + t.size();
  T want = -7, got = -7;  // left as they are on an error
  const auto a = std::from_chars(first, last, want);
  const auto b = fallback::FromChars(first, last, got);
  const char* kind = sizeof(T) == sizeof(float) ? "float" : "double";
  EXPECT_EQ(b.ec, a.ec) << kind << " \"" << t << "\"";
  EXPECT_EQ(b.ptr - first, a.ptr - first) << kind << " \"" << t << "\"";
  // NaN is unequal even to itself, so two matching NaNs would fail the plain comparison.
  if (std::isnan(want)) {
    EXPECT_TRUE(std::isnan(got)) << kind << " \"" << t << "\"";
  } else {
    EXPECT_EQ(got, want) << kind << " \"" << t << "\"";
  }
}

// "123.456" needs seven characters and only four are there. As with the library, the returned
// pointer is then the end of the buffer.
TEST(FloatChars, ToCharsReportsASmallBuffer) {
  char buf[4];
  const auto r = fallback::ToChars(buf, buf + sizeof buf, 123.456);
  EXPECT_EQ(r.ec, std::errc::value_too_large);
  EXPECT_EQ(r.ptr, buf + sizeof buf);
}

TEST(FloatChars, ReadsWhatTheLibraryReads) {
  // Text, then how much of it the library takes and what it makes of it.
  const std::string_view texts[] = {"0",    "-0",      "1.5",    ".5",     "5.",     "1e3",      "1E-3",  "2e",
                                    "2e+",  "2e+x",    "-1.25e-2", "inf",  "-INF",   "Infinity", "infin", "nan",
                                    "nan(0x1)", "nan(", "0x1p3", "  1",    "+1",     "-",        ".",     "e5",
                                    "1e400", "-1e400", "1e-400", "12abc",  "0.1000000000000000055511151231257827",
                                    "3.4e38", "3.5e38"};
  // Several texts are ones strtod reads differently: it skips leading spaces, accepts "+1" and
  // takes "0x1p3" as hexadecimal. Both types are needed because 3.5e38 fits a double but is past
  // the largest float, about 3.4028e38.
  for (std::string_view t : texts) {
    ExpectSameRead<double>(t);
    ExpectSameRead<float>(t);
  }
  // A number that ends where the given range ends, inside a longer text.
  const std::string_view longer = "1.25e10";
  // The range covers only "1.25". Reading on to the end of the string would take the exponent too
  // and give 1.25e10.
  double v = 0;
  const auto r = fallback::FromChars(longer.data(), longer.data() + 4, v);
  EXPECT_EQ(r.ptr, longer.data() + 4);
  EXPECT_EQ(v, 1.25);
}

}  // namespace
