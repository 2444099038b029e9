/*
 * Checks the text helpers that convert between UTF-8, code page 1251 and UTF-16, and those that
 * search, count and cut UTF-8 strings. Code page conversions run both ways over the same data, so
 * each is checked against the other. Cuts are verified by joining the two pieces again, for
 * well-formed and malformed text alike.
 */
#include "common/core/text.h"

#include <gtest/gtest.h>

#include <string>

namespace vqd {
namespace {

TEST(Text, ContainsIsACaseSensitiveSubstringTest) {
  EXPECT_TRUE(Contains("Частота (f)", "Частота"));
  EXPECT_TRUE(Contains("MODBUS RTU", "RTU"));
  EXPECT_FALSE(Contains("MODBUS RTU", "rtu"));
  EXPECT_FALSE(Contains("Время (tms)", "время"));
  EXPECT_FALSE(Contains("", "x"));
  EXPECT_TRUE(Contains("any", ""));
}

TEST(Text, Cp1251RoundTripsEveryAssignedByte) {
  std::string all;
  // Zero is left to the check at the end, and 0x98 has no character to come back from. The
  // remaining 254 bytes must each become exactly one character.
  for (int b = 1; b < 256; ++b) {
    if (b != 0x98) all.push_back(static_cast<char>(b));
  }
  const std::string utf8 = Cp1251ToUtf8(all);
  EXPECT_EQ(Utf8Length(utf8), all.size());
  EXPECT_EQ(Utf8ToCp1251(utf8), all);

  // The one unassigned byte becomes U+FFFD and comes back as '?'.
  EXPECT_EQ(Cp1251ToUtf8("\x98"), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf8ToCp1251(Cp1251ToUtf8("a\x98z")), "a?z");
  // Zero bytes pass through both ways.
  EXPECT_EQ(Cp1251ToUtf8(std::string("a\0b", 3)), std::string("a\0b", 3));
}

TEST(Text, KnownTextsBothWays) {
  struct Case {
    std::string utf8;
    std::string cp1251;
    size_t chars;
  };
  // The second and third rows look alike, but one ends in Latin letters and the other in Cyrillic,
  // so their bytes must differ. Lengths count characters: "Ёё №€" is 5, though it takes 11 bytes
  // in UTF-8.
  const Case cases[] = {
      {"Время (tms)", "\xC2\xF0\xE5\xEC\xFF (tms)", 11},
      {"Uф.cp", "U\xF4.cp", 5},
      {"Uф.ср", "U\xF4.\xF1\xF0", 5},  // Cyrillic "ср"
      {"Ёё №€", "\xA8\xB8 \xB9\x88", 5},
      {"", "", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToCp1251(c.utf8), c.cp1251) << c.utf8;
    EXPECT_EQ(Cp1251ToUtf8(c.cp1251), c.utf8) << c.utf8;
    EXPECT_EQ(Utf8Length(c.utf8), c.chars) << c.utf8;
  }
}

TEST(Text, LeftAndMidCountCharacters) {
  const std::string s = "Время (tms)";
  EXPECT_EQ(Utf8Left(s, 0), "");
  EXPECT_EQ(Utf8Left(s, 1), "В");
  EXPECT_EQ(Utf8Left(s, 5), "Время");
  EXPECT_EQ(Utf8Left(s, 100), s);
  // Positions are zero-based characters: "Время (" fills 0 to 6, so 7 is the 't'. A start at or
  // past the length, 11, gives an empty string.
  EXPECT_EQ(Utf8Mid(s, 7, 3), "tms");
  EXPECT_EQ(Utf8Mid(s, 2), "емя (tms)");
  EXPECT_EQ(Utf8Mid(s, 4, 1), "я");
  EXPECT_EQ(Utf8Mid(s, 11), "");
  EXPECT_EQ(Utf8Mid(s, 50, 2), "");
  // Every cut is a whole number of characters: the pieces add up.
  for (size_t k = 0; k <= Utf8Length(s); ++k) {
    EXPECT_EQ(Utf8Left(s, k) + Utf8Mid(s, k), s);
    EXPECT_EQ(Utf8Length(Utf8Left(s, k)), k);
  }
  // Three- and four-byte characters.
  EXPECT_EQ(Utf8Left("€😀x", 2), "€😀");
  EXPECT_EQ(Utf8Length("€😀x"), 3u);
}

TEST(Text, UnmappableAndMalformedInput) {
  // Characters the code page lacks: one '?' each, whatever their length.
  EXPECT_EQ(Utf8ToCp1251("日本 😀 Ω"), "?? ? ?");

  struct Case {
    const char* what;
    std::string utf8;
    std::string cp1251;
  };
  const Case cases[] = {
      {"lone continuation byte", "a\x80z", "a?z"},
      {"cut two-byte character at the end", "ф\xD1", "\xF4?"},
      {"cut three-byte character", "\xE2\x82z", "??z"},
      {"lead byte without continuation", "\xD0z", "?z"},
      {"invalid lead byte", "\xFF\xFE", "??"},
      {"overlong zero", "\xC0\x80", "??"},
      {"overlong slash", "\xE0\x80\xAF", "???"},
      {"surrogate half", "\xED\xA0\x80", "???"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToCp1251(c.utf8), c.cp1251) << c.what;
    // Counting and cutting never read past the end.
    const size_t n = Utf8Length(c.utf8);
    EXPECT_GE(n, 1u) << c.what;
    for (size_t k = 0; k <= n + 1; ++k) EXPECT_EQ(Utf8Left(c.utf8, k) + Utf8Mid(c.utf8, k), c.utf8) << c.what;
  }
}

// The expected text below is split into two literals because 'a' is a hex digit and would
// otherwise join the \xBD escape.
TEST(Text, Utf16ToUtf8) {
  EXPECT_EQ(Utf16ToUtf8(u"Время (tms)"), "Время (tms)");
  EXPECT_EQ(Utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");  // a surrogate pair
  // Unpaired surrogates become U+FFFD.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t{0xD800}) + u"a"), "\xEF\xBF\xBD" "a");
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t{0xDC00})), "\xEF\xBF\xBD");
  EXPECT_EQ(Utf16ToUtf8(u""), "");
}

}  // namespace
}  // namespace vqd
