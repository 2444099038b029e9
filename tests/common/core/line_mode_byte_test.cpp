#include "common/core/line_mode_byte.h"

#include <gtest/gtest.h>

#include <string>

#include "common/core/serial_link.h"

namespace vqd {
namespace {

// The line mode of a mode text such as "9600,N,7,2".
LineMode ModeOf(const std::string& text) {
  LineMode m;
  EXPECT_TRUE(ParseModeText(text, m)) << text;
  return m;
}

TEST(LineModeByte, DecodesEveryField) {
  struct Case {
    LineModeByte byte;
    const char* mode;  // as DescribeLineMode writes it
  };
  const Case cases[] = {
      {kPort1DefaultLineMode, "9600,N,7,2"},
      {kPort2DefaultLineMode, "19200,E,8,1"},
      {0x7A, "64000,O,7,2"},
      {0x86, "14400,N,8,1"},  // the code has a rate that no combo lists
      {0xA5, "9600,N,8,1"},   // the odd bit without parity on
      {0xE2, "1200,O,8,1"},
      {0x53, "2400,E,7,2"},
      {0x99, "56000,N,8,2"},
      {0xEF, "0,O,8,1"},      // codes 0, 1 and 11..15 have no rate
      {0x00, "0,N,7,1"},
  };
  for (const Case& c : cases) {
    const LineMode m = DecodeLineMode(c.byte);
    EXPECT_EQ(DescribeLineMode(m), c.mode) << int{c.byte};
    EXPECT_FALSE(m.dtr);
    EXPECT_FALSE(m.rts);
  }
}

TEST(LineModeByte, EncodesEveryField) {
  EXPECT_EQ(EncodeLineMode(ModeOf("19200,E,8,1")), 0xC7);
  EXPECT_EQ(EncodeLineMode(ModeOf("9600,N,7,2")), 0x15);
  EXPECT_EQ(EncodeLineMode(ModeOf("14400,O,8,1")), 0xE6);
  EXPECT_EQ(EncodeLineMode(ModeOf("64000,O,7,2")), 0x7A);
  // What the byte cannot carry: a rate outside the list, mark and space,
  // one and a half stop bits, fewer than seven data bits.
  EXPECT_EQ(EncodeLineMode(ModeOf("115200,N,8,1")), 0x80);
  EXPECT_EQ(EncodeLineMode(ModeOf("9600,M,8,1")), 0xC5);
  EXPECT_EQ(EncodeLineMode(ModeOf("9600,S,8,1.5")), 0xC5);
  EXPECT_EQ(EncodeLineMode(ModeOf("9600,N,5,1")), 0x05);
}

TEST(LineModeByte, EveryByteWithARateComesBack) {
  for (int b = 0; b < 256; ++b) {
    const LineModeByte byte = static_cast<LineModeByte>(b);
    if (BaudRateFromCode(byte & 0x0F) == 0) continue;
    // Bits 6..5 = 1 (odd without parity on) reads as no parity and comes
    // back without the odd bit.
    const LineModeByte expected = ((byte & 0x60) == 0x20) ? byte & ~0x20 : byte;
    EXPECT_EQ(EncodeLineMode(DecodeLineMode(byte)), expected) << b;
  }
}

TEST(LineModeByte, BaudCodes) {
  const int rates[] = {1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 64000};
  for (int code = 0; code < 16; ++code) {
    const bool listed = code >= 2 && code <= 10;
    EXPECT_EQ(BaudRateFromCode(code), listed ? rates[code - 2] : 0) << code;
    EXPECT_EQ(BaudTextFromCode(code), listed ? std::to_string(rates[code - 2]) : "") << code;
    if (listed) {
      EXPECT_EQ(BaudCodeFromRate(rates[code - 2]), code);
    }
  }
  EXPECT_EQ(BaudRateFromCode(-1), 0);
  EXPECT_EQ(BaudCodeFromRate(0), 0);
  EXPECT_EQ(BaudCodeFromRate(115200), 0);
}

TEST(LineModeByte, ParityWordsAreTheOnesModeTextsTake) {
  for (Parity p : {Parity::None, Parity::Even, Parity::Odd}) {
    LineMode m;
    ASSERT_TRUE(ParseModeText(std::string("9600,") + ParityWord(p) + ",8,1", m)) << ParityWord(p);
    EXPECT_EQ(m.parity, p);
  }
  EXPECT_STREQ(ParityWord(Parity::Mark), "");
  EXPECT_STREQ(ParityWord(Parity::Space), "");
}

}  // namespace
}  // namespace vqd
