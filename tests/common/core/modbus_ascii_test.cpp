#include "common/core/modbus_ascii.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vqd {
namespace {

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

TEST(ModbusAscii, FramesAndTheirLrc) {
  struct Case {
    std::vector<uint8_t> body;
    uint8_t lrc;
    std::string frame;
  };
  const Case cases[] = {
      {{0x01, 0x64, 0x00, 0x00}, 0x9B, ":016400009B\r\n"},  // identify request, model 0
      {{0x00, 0x64, 0x00}, 0x9C, ":0064009C\r\n"},          // broadcast probe
      {{}, 0x00, ":00\r\n"},
      {{0x01, 0x10, 0x00, 0x0A, 0xFF}, 0xE6, ":0110000AFFE6\r\n"},  // sum wraps past 0xFF
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Lrc(c.body), c.lrc);
    const std::vector<uint8_t> frame = BuildAsciiFrame(c.body);
    EXPECT_EQ(frame, Bytes(c.frame));
    EXPECT_EQ(frame.size(), 2 * c.body.size() + 5);
    EXPECT_TRUE(CheckAsciiLrc(frame));
    std::vector<uint8_t> decoded;
    uint8_t hi = 0;
    uint8_t lo = 0;
    ASSERT_TRUE(DecodeAsciiReply(frame, decoded, hi, lo));
    EXPECT_EQ(decoded, c.body);
    EXPECT_EQ(hi, frame[frame.size() - 4]);
    EXPECT_EQ(lo, frame[frame.size() - 3]);
  }
  EXPECT_EQ(BuildAsciiFrame({0x01, 0x64, 0x00, 0x00}).size(), 13u);
  EXPECT_EQ(BuildAsciiFrame({0x00, 0x64, 0x00}).size(), 11u);
}

TEST(ModbusAscii, NibblesAndHexCharacters) {
  struct Nibble {
    uint8_t value;
    uint8_t ch;
  };
  for (const Nibble& n : {Nibble{0, '0'}, Nibble{9, '9'}, Nibble{10, 'A'}, Nibble{15, 'F'}}) {
    EXPECT_EQ(NibbleToHexChar(n.value), n.ch);
    EXPECT_EQ(HexCharToNibble(n.ch), n.value);
  }
  // Values and characters outside the alphabet come back unchanged; lower
  // case is not decoded.
  for (uint8_t v : {uint8_t{16}, uint8_t{0x3A}, uint8_t{0xFF}}) EXPECT_EQ(NibbleToHexChar(v), v);
  for (uint8_t c : {uint8_t{'a'}, uint8_t{'f'}, uint8_t{'G'}, uint8_t{'/'}, uint8_t{':'}, uint8_t{'@'}, uint8_t{0}}) {
    EXPECT_EQ(HexCharToNibble(c), c);
  }

  std::vector<uint8_t> out = {'x', 'y', 'z'};
  ByteToHexChars(0x9C, out);  // empties the array first
  EXPECT_EQ(out, Bytes("9C"));
  for (int b = 0; b < 256; ++b) {
    ByteToHexChars(static_cast<uint8_t>(b), out);
    EXPECT_EQ(HexCharsToByte(out), b);
  }

  EXPECT_EQ(HexCharsToByte(Bytes("FF")), 0xFF);
  EXPECT_EQ(HexCharsToByte(Bytes("9C")), 0x9C);
  EXPECT_EQ(HexCharsToByte(Bytes("0A7")), 0x0A);  // only two characters are read
  ASSERT_TRUE(HexCharsToByte(Bytes("ff")).has_value());
  EXPECT_NE(*HexCharsToByte(Bytes("ff")), 0xFF);
  EXPECT_EQ(HexCharsToByte(Bytes("F")), std::nullopt);
  EXPECT_EQ(HexCharsToByte({}), std::nullopt);
}

TEST(ModbusAscii, ReplyDecodingAndLrcCheck) {
  // Clock echo 01 10 00 0A 00 03: sum 0x1E, LRC 0xE2.
  const std::vector<uint8_t> good = Bytes(":0110000A0003E2\r\n");
  std::vector<uint8_t> bytes;
  uint8_t hi = 0;
  uint8_t lo = 0;
  ASSERT_TRUE(DecodeAsciiReply(good, bytes, hi, lo));
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x01, 0x10, 0x00, 0x0A, 0x00, 0x03}));
  EXPECT_EQ(hi, 'E');
  EXPECT_EQ(lo, '2');
  EXPECT_TRUE(CheckAsciiLrc(good));

  // Neither the start character nor CR LF is looked at.
  EXPECT_TRUE(CheckAsciiLrc(Bytes("X0110000A0003E2??")));

  struct Bad {
    const char* what;
    std::string reply;
  };
  const Bad bad[] = {
      {"wrong LRC", ":0110000A0003E3\r\n"},
      {"damaged data", ":0110000B0003E2\r\n"},
      {"lower-case reply", ":0110000a0003e2\r\n"},
      {"lower-case LRC only", ":0110000A0003e2\r\n"},
      // An odd count of hex characters: the last pair runs into the LRC.
      {"missing character", ":0110000A003E2\r\n"},
  };
  for (const Bad& b : bad) EXPECT_FALSE(CheckAsciiLrc(Bytes(b.reply))) << b.what;

  // Replies too short to hold ':' + LRC + CR LF are refused without reading
  // past their end.
  const std::string full = ":00\r\n";
  for (size_t n = 0; n < 5; ++n) {
    const std::vector<uint8_t> shortReply = Bytes(full.substr(0, n));
    bytes = {0x55};
    EXPECT_FALSE(DecodeAsciiReply(shortReply, bytes, hi, lo)) << n;
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(CheckAsciiLrc(shortReply)) << n;
  }
  EXPECT_TRUE(CheckAsciiLrc(Bytes(full)));
  // Six characters: the one pair (index 1) shares a character with the LRC
  // (index 2), as the decoding rule reads it.
  ASSERT_TRUE(DecodeAsciiReply(Bytes(":012\r\n"), bytes, hi, lo));
  EXPECT_EQ(bytes, std::vector<uint8_t>{0x01});
  EXPECT_EQ(hi, '1');
  EXPECT_EQ(lo, '2');
}

}  // namespace
}  // namespace vqd
