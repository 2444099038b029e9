#include "common/core/checksum.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vqd {
namespace {

TEST(Crc16Modbus, CheckValueAndEmptyInput) {
  const std::string digits = "123456789";
  const std::vector<uint8_t> bytes(digits.begin(), digits.end());
  EXPECT_EQ(Crc16Modbus(bytes), 0x4B37);
  EXPECT_EQ(Crc16Modbus(reinterpret_cast<const uint8_t*>(digits.data()), digits.size()), 0x4B37);
  EXPECT_EQ(Crc16Modbus(std::vector<uint8_t>{}), 0xFFFF);
  EXPECT_EQ(Crc16Modbus(nullptr, 0), 0xFFFF);
}

TEST(Crc16Modbus, AppendsLowByteThenHighByte) {
  struct Case {
    std::vector<uint8_t> body;
    std::vector<uint8_t> frame;
  };
  const Case cases[] = {
      // the identify request with model 0
      {{0x01, 0x64, 0x00, 0x00}, {0x01, 0x64, 0x00, 0x00, 0x40, 0x07}},
      // the password probe
      {{0x01, 0x65, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0x01, 0x65, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x17, 0xB5}},
      // the check string: 0x4B37 goes out as 37 4B
      {{'1', '2', '3', '4', '5', '6', '7', '8', '9'}, {'1', '2', '3', '4', '5', '6', '7', '8', '9', 0x37, 0x4B}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> frame = c.body;
    AppendCrc16(frame);
    EXPECT_EQ(frame, c.frame);
    EXPECT_TRUE(CheckRtuCrc(frame));
  }
}

TEST(Crc16Modbus, CheckRtuCrcRefusesDamagedAndShortFrames) {
  const std::vector<uint8_t> good = {0x01, 0x64, 0x00, 0x00, 0x40, 0x07};
  EXPECT_TRUE(CheckRtuCrc(good));
  for (size_t i = 0; i < good.size(); ++i) {
    std::vector<uint8_t> bad = good;
    bad[i] ^= 0x01;
    EXPECT_FALSE(CheckRtuCrc(bad)) << "flipped byte " << i;
  }
  // Checksum bytes swapped (high byte first).
  EXPECT_FALSE(CheckRtuCrc({0x01, 0x64, 0x00, 0x00, 0x07, 0x40}));
  // Too short to carry anything but a checksum: FF FF is the CRC of nothing,
  // still not a frame.
  EXPECT_FALSE(CheckRtuCrc({}));
  EXPECT_FALSE(CheckRtuCrc({0x01}));
  EXPECT_FALSE(CheckRtuCrc({0xFF, 0xFF}));
  // The shortest frame: one byte and its CRC.
  std::vector<uint8_t> one = {0x01};
  AppendCrc16(one);
  EXPECT_TRUE(CheckRtuCrc(one));
}

}  // namespace
}  // namespace vqd
