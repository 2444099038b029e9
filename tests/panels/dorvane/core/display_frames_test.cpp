/*
 * Fixes the byte layouts of the display's write frame, read request and test frame, and how a
 * reply to a read is taken apart. The write and test frames are compared with expected bytes and
 * with the shared checksum routine. The reply is made from a write frame, so the parser is held to
 * the same layout that the builder produces.
 */
#include "panels/dorvane/core/display_frames.h"

#include <gtest/gtest.h>

#include "common/core/checksum.h"

namespace dorvane {
namespace {

const DisplayFrameLayout& Vqd() { return VqdDisplayProfile().frame; }

std::vector<uint8_t> StartLayout() {
  std::vector<uint8_t> codes;
  for (int s = 0; s < 5; ++s) codes.insert(codes.end(), {0, 1, 2, 3, 5, 6, 7, 8});
  return codes;
}

TEST(DisplayWriteFrame, ThreeScreensTenSecondsWithTheStartLayout) {
  const std::vector<uint8_t> f = BuildDisplayWriteFrame(Vqd(), 3, 10, StartLayout());
  ASSERT_EQ(f.size(), 130u);
  // 0x7D is 125, the bytes between the first three and the two of the checksum: 130 - 3 - 2. 0x0A
  // is the ten seconds, and 0x28 is 40, equal to the number of records that start at byte 8.
  const std::vector<uint8_t> head = {0xA0, 0x6D, 0x7D, 0x00, 0x00, 0x00, 0x0A, 0x28,
                                     0x00, 0x00, 0x00, 0x00, 0x01, 0x00};
  EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 14), head);
  // Every screen goes out, also those beyond the count: 40 records 00 code 00.
  for (int k = 0; k < 40; ++k) {
    const size_t at = 8 + 3 * static_cast<size_t>(k);
    EXPECT_EQ(f[at], 0x00) << k;
    EXPECT_EQ(f[at + 1], StartLayout()[static_cast<size_t>(k)]) << k;
    EXPECT_EQ(f[at + 2], 0x00) << k;
  }
  EXPECT_EQ(f[128], 0x0B);  // CRC-16/MODBUS 0xA60B, low byte first
  EXPECT_EQ(f[129], 0xA6);
  EXPECT_TRUE(vqd::CheckRtuCrc(f));
}

TEST(DisplayWriteFrame, CountByteAndTimeByte) {
  // The byte is 0x80 + 16 * (count - 1) cut to eight bits, so 9 gives 0x100 and goes out as 0x00.
  // The builder rejects no count; keeping it in range is left to the caller.
  const std::pair<int, uint8_t> counts[] = {{1, 0x80}, {2, 0x90}, {3, 0xA0}, {4, 0xB0}, {5, 0xC0}, {8, 0xF0}, {9, 0x00}};
  for (const auto& [count, byte] : counts) EXPECT_EQ(BuildDisplayWriteFrame(Vqd(), count, 1, StartLayout())[0], byte) << count;
  EXPECT_EQ(BuildDisplayWriteFrame(Vqd(), 5, 60, StartLayout())[6], 60);
  EXPECT_EQ(BuildDisplayWriteFrame(Vqd(), 5, 300, StartLayout())[6], 300 & 0xFF);
  std::vector<uint8_t> codes(40, 255);
  codes[39] = 37;
  const std::vector<uint8_t> f = BuildDisplayWriteFrame(Vqd(), 5, 1, codes);
  EXPECT_EQ(f[9], 255);
  EXPECT_EQ(f[9 + 3 * 39], 37);
}

TEST(DisplayFrames, ReadRequestAndTestFrames) {
  EXPECT_EQ(BuildDisplayReadRequest(Vqd()), (std::vector<uint8_t>{0x80, 0x6E, 0x00, 0x5C, 0x48}));
  // Three leading bytes, four for each value and two of checksum: 3 + 4 * 16 + 2 = 69.
  const std::pair<int, size_t> sizes[] = {{16, 69}, {20, 85}, {40, 165}};
  for (const auto& [values, length] : sizes) {
    SCOPED_TRACE(values);
    const std::vector<uint8_t> f = BuildDisplayTestFrame(values);
    ASSERT_EQ(f.size(), length);
    EXPECT_EQ(f[0], 0x00);
    EXPECT_EQ(f[1], 0x04);
    EXPECT_EQ(f[2], 4 * values);
    for (int v = 0; v < values; ++v) {
      const size_t at = 3 + 4 * static_cast<size_t>(v);
      EXPECT_EQ(std::vector<uint8_t>(f.begin() + static_cast<long>(at), f.begin() + static_cast<long>(at) + 4),
                (std::vector<uint8_t>{0x1A, 0x00, 0x88, 0x88}));
    }
    EXPECT_TRUE(vqd::CheckRtuCrc(f));
  }
  EXPECT_EQ(BuildDisplayTestFrame(16)[67], 0x7E);
  EXPECT_EQ(BuildDisplayTestFrame(16)[68], 0x78);
}

TEST(DisplayFrames, ChecksumCoversTheLengthModulo256) {
  // 257 modulo 256 is 1, so only the 0x42 is summed. At 200 bytes the whole frame is.
  std::vector<uint8_t> frame(257, 0x11);
  frame[0] = 0x42;
  EXPECT_EQ(Crc16ModbusFrame(frame), vqd::Crc16Modbus(frame.data(), 1));
  frame.resize(200);
  EXPECT_EQ(Crc16ModbusFrame(frame), vqd::Crc16Modbus(frame));
  EXPECT_EQ(Crc16ModbusFrame({}), 0xFFFF);
}

TEST(DisplayReadReply, TakesCountTimeAndCodesAndNothingElse) {
  std::vector<uint8_t> codes(40);
  // The remainder keeps the codes within 0 to 37: k = 38 gives 0 and k = 39 gives 1.
  for (int k = 0; k < 40; ++k) codes[static_cast<size_t>(k)] = static_cast<uint8_t>(k == 7 ? 255 : k % 38);
  std::vector<uint8_t> reply = BuildDisplayWriteFrame(Vqd(), 4, 17, codes);
  reply[1] = 0x6E;
  reply[129] ^= 0xFF;  // the checksum is not examined
  auto data = ParseDisplayReadReply(Vqd(), reply);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->screenCount, 4);
  EXPECT_EQ(data->timeS, 17);
  EXPECT_EQ(data->codes, codes);

  // The count bits for 6 to 8 screens are taken as they come.
  for (const auto& [byte0, count] : {std::pair<uint8_t, int>{0xD0, 6}, {0xE0, 7}, {0xF0, 8}, {0x0F, 1}}) {
    // The expected counts fit bits 4 to 6 plus one: 0xD0 gives 5 + 1 = 6, and 0x0F, with those
    // bits clear, gives 1 whatever its low half holds.
    reply[0] = byte0;
    EXPECT_EQ(ParseDisplayReadReply(Vqd(), reply)->screenCount, count) << int(byte0);
  }

  // 127 bytes end with the last code; one fewer is too short.
  reply.resize(127);
  ASSERT_TRUE(ParseDisplayReadReply(Vqd(), reply));
  EXPECT_EQ(ParseDisplayReadReply(Vqd(), reply)->codes[39], codes[39]);
  reply.resize(126);
  EXPECT_FALSE(ParseDisplayReadReply(Vqd(), reply));
  EXPECT_FALSE(ParseDisplayReadReply(Vqd(), {}));
  EXPECT_FALSE(ParseDisplayReadReply(Vqd(), {0x80}));
}

}  // namespace
}  // namespace dorvane
