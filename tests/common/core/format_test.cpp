/*
 * Pins down number formatting with halves rounded away from zero, printf-like text, the parsing of
 * a leading integer, double or hex number, and rounding to 64 bits. The parsers skip blanks, read
 * as far as the text is a number, give zero when there is none, and stop at the limits of their
 * type instead of wrapping. Two tests change the process-wide C++ or C locale and must put it
 * back, since later tests in the same process would inherit it.
 */
#include "common/core/format.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdint>
#include <limits>
#include <locale>
#include <string>

namespace vqd {
namespace {

TEST(FormatFixed, RoundsHalvesAwayFromZero) {
  struct Case {
    double value;
    int decimals;
    const char* text;
  };
  // Ties are judged on the exact binary value, not on the decimal literal. 0.0625 is exact: at 3
  // decimals the rest is exactly half a unit, so it gives 0.063; at 2 decimals the rest is 0.0025,
  // below half of 0.01, so it gives 0.06.
  const Case cases[] = {
      {2.5, 0, "3"},       // printf would round to even: "2"
      {-2.5, 0, "-3"},
      {0.5, 0, "1"},
      {1.5, 0, "2"},
      {99.5, 0, "100"},    // the carry adds a digit
      {-99.5, 0, "-100"},
      {0.125, 2, "0.13"},  // an exact tie in binary
      {-0.125, 2, "-0.13"},
      {9.9995, 3, "9.999"},   // just below the tie in binary: 9.99949999...
      {0.9995, 3, "1.000"},   // just above: 0.99950000000000005507...
      {1.005, 2, "1.00"},   // 1.00499999999999989... is not a tie
      {9.995, 2, "9.99"},   // 9.99499999999999921...
      {2.675, 2, "2.67"},
      {3.125, 3, "3.125"},
      {3.125, 5, "3.12500"},
      {-0.4, 0, "-0"},     // the sign of a value that rounds to zero stays
      {-0.0, 1, "-0.0"},
      {0.0, 2, "0.00"},
      {1e20, 0, "100000000000000000000"},
      {123456.789, 1, "123456.8"},
      {5e-324, 3, "0.000"},
      {2.5, -1, "3"},      // negative precision counts as none
      {0.0625, 3, "0.063"},   // ties one place after the kept decimals
      {0.0009765625, 9, "0.000976563"},
      {4503599627370495.5, 0, "4503599627370496"},
      {0.0625, 2, "0.06"},    // exact expansions that end further on
      {0.03125, 3, "0.031"},
      {-0.0009765625, 8, "-0.00097656"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text) << c.value << " " << c.decimals;

  EXPECT_EQ(FormatFixed(std::numeric_limits<double>::quiet_NaN(), 2), "nan");
  EXPECT_EQ(FormatFixed(std::numeric_limits<double>::infinity(), 2), "inf");
  EXPECT_EQ(FormatFixed(-std::numeric_limits<double>::infinity(), 0), "-inf");
  // The largest double is about 1.797e308: 309 digits before the point, then the point and two
  // decimals, so the result must not be cut to a short buffer.
  const std::string max = FormatFixed(std::numeric_limits<double>::max(), 2);
  EXPECT_EQ(max.size(), 309u + 3u);
  EXPECT_EQ(max.substr(0, 6), "179769");
}

TEST(FormatFixed, IgnoresACommaCppLocale) {
  // A C++ global locale with a decimal comma.
  struct CommaPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
  };
  // The locale owns the new facet and deletes it with its last reference, so there is no delete
  // here.
  const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
  // EXPECT and not ASSERT: a failure must still reach the line that restores the locale.
  EXPECT_EQ(FormatFixed(1.25, 2), "1.25");
  EXPECT_EQ(ParseLeadingDouble("1.25"), 1.25);
  std::locale::global(previous);
}

TEST(FormatFixed, IgnoresACommaCLocale) {
  // A null name only queries. The text is copied because a later setlocale call may overwrite it.
  const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
  const char* found = nullptr;
  for (const char* name : {"ru_RU.UTF-8", "ru_RU.utf8", "ru_RU", "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8",
                           "fr_FR.utf8"}) {
    // setlocale returns null and changes nothing when a name is not installed. The decimal point
    // is checked as well, since the name alone does not prove a comma; on a match the locale stays
    // set for the checks below.
    if (std::setlocale(LC_NUMERIC, name) && std::localeconv()->decimal_point[0] == ',') {
      found = name;
      break;
    }
  }
  if (!found) {
    // A name that was installed but had no comma has already changed the locale, so it is restored
    // before the skip returns.
    std::setlocale(LC_NUMERIC, saved.c_str());
    GTEST_SKIP() << "no locale with a decimal comma is installed";
  }
  EXPECT_EQ(FormatFixed(2.5, 1), "2.5");
  EXPECT_EQ(FormatFixed(0.125, 2), "0.13");
  EXPECT_EQ(ParseLeadingDouble("3.125"), 3.125);
  // The comma ends the number even where the locale uses it as the decimal point.
  EXPECT_EQ(ParseLeadingDouble("3,125"), 3.0);
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(FormatText, PrintfLikeIntegers) {
  EXPECT_EQ(Format("0x%.4X ", 0x1A2Bu), "0x1A2B ");
  EXPECT_EQ(Format("0x%.6X ", 0x12u), "0x000012 ");
  EXPECT_EQ(Format("%d", -42), "-42");
  EXPECT_EQ(Format("%s", ""), "");
  const std::string longText(5000, 'x');
  EXPECT_EQ(Format("%s!", longText.c_str()), longText + "!");
}

TEST(ParseLeading, Integers) {
  constexpr long long kMax = std::numeric_limits<long long>::max();
  constexpr long long kMin = std::numeric_limits<long long>::min();
  struct Case {
    const char* text;
    long long value;
  };
  // A sign must be followed directly by a digit, so "- 5" gives 0. The negative range reaches one
  // further than the positive: -9223372036854775808 is still exact, while the same digits without
  // the sign are clamped to kMax.
  const Case cases[] = {
      {"42", 42},
      {"  -12abc", -12},
      {"+7", 7},
      {"\t\n 15", 15},
      {"12 34", 12},
      {"3.125", 3},
      {"0x1A2B zz", 0},
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {"- 5", 0},
      {"9223372036854775807", kMax},
      {"9223372036854775808", kMax},
      {"9223372036854775809", kMax},
      {"99999999999999999999999", kMax},
      {"-9223372036854775807", -kMax},
      {"-9223372036854775808", kMin},
      {"-9223372036854775809", kMin},
      {"-99999999999999999999999", kMin},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseLeadingInt(c.text), c.value) << '"' << c.text << '"';
}

TEST(ParseLeading, Doubles) {
  struct Case {
    const char* text;
    double value;
  };
  // An exponent without digits is left out, so "1e+" reads as 1. Overflow and underflow depend on
  // the whole value, not on the exponent alone: "0.001e311" is 1e308 and fits, "0.1e310" is 1e309
  // and becomes infinity.
  const Case cases[] = {
      {"3.125", 3.125},
      {"  -12abc", -12.0},
      {"+2.5", 2.5},
      {"-1e3", -1000.0},
      {"1.e3", 1000.0},
      {".5", 0.5},
      {"1e", 1.0},
      {"1e+", 1.0},
      {"3,5", 3.0},
      {"0x1A2B zz", 0.0},
      {"", 0.0},
      {"abc", 0.0},
      {"+-3", 0.0},
      {"-+3", 0.0},
      {"1e-400", 0.0},   // underflow gives zero, not infinity
      {"-1e-400", 0.0},
      {"0.0000000001e-320", 0.0},
      {"100000000000000000000e-330", 1e-310},
      {"1e400", HUGE_VAL},
      {"-1e400", -HUGE_VAL},
      {"0.001e311", 1e308},
      {"0.1e310", HUGE_VAL},
      {"1000000000000000000000e300", HUGE_VAL},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseLeadingDouble(c.text), c.value) << '"' << c.text << '"';
  // -0.0 compares equal to 0.0, so the table cannot see the sign that an underflow keeps.
  EXPECT_TRUE(std::signbit(ParseLeadingDouble("-1e-400")));
}

TEST(ParseLeading, Hex) {
  struct Case {
    const char* text;
    uint64_t value;
  };
  // The prefix is optional, and decimal-looking text is still hex: "12 34" gives 0x12. Seventeen
  // digits exceed 64 bits and are clamped.
  const Case cases[] = {
      {"0x1A2B zz", 0x1A2B},
      {"1a2b", 0x1A2B},
      {"  0X00ff", 0xFF},
      {"0x", 0},
      {"0xg", 0},
      {"zz", 0},
      {"", 0},
      {"12 34", 0x12},
      {"FFFFFFFFFFFFFFFF", UINT64_MAX},
      {"123456789ABCDEF01", UINT64_MAX},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseLeadingHex(c.text), c.value) << '"' << c.text << '"';
}

TEST(RoundToInt64, HalvesAwayAndLimits) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
  struct Case {
    double value;
    int64_t rounded;
  };
  // Adding 0.5 and taking the floor would fail twice here: 0.49999999999999994 + 0.5 rounds to
  // 1.0, and 4503599627370497 + 0.5 rounds to the even 4503599627370498. 2^63 does not fit an
  // int64_t, and converting it directly would be undefined, so it is clamped.
  const Case cases[] = {
      {2.5, 3},
      {-2.5, -3},
      {0.49999999999999994, 0},
      {-0.5, -1},
      {4503599627370497.0, 4503599627370497},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {1e300, kMax},
      {-1e300, kMin},
      {std::numeric_limits<double>::infinity(), kMax},
      {-std::numeric_limits<double>::infinity(), kMin},
      {9223372036854775808.0, kMax},
      {-9223372036854775808.0, kMin},
      {9223372036854774784.0, 9223372036854774784},  // largest double below 2^63
  };
  for (const Case& c : cases) EXPECT_EQ(RoundToInt64(c.value), c.rounded) << c.value;
}

}  // namespace
}  // namespace vqd
