// The QMX40 series as a display profile: its code space and lists, its
// frames, and the test frame built from its fields.
#include "panels/dorvane40/core/qmx40_profile.h"

#include <gtest/gtest.h>

#include <cstring>

#include "common/core/checksum.h"
#include "panels/dorvane/core/display_frames.h"

namespace dorvane40 {
namespace {

// Names and codes are parallel: list index k shows names[k] and stands for codes[k]. Index 0 is
// the empty line with code 255. An index is not a code, since the lists hold different selections:
// in QMX40/2-4 index 1 is Ia with code 6, while Uab at index 3 has code 3.
TEST(Qmx40Profile, SeriesListsAndTheirCodeMaps) {
  const dorvane::DisplayProfile& p = Qmx40DisplayProfile();
  struct Case {
    const char* label;
    int id;
    std::vector<const char*> names;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {"QMX40/1-4", 1006, {"пусто", "Uab", "Ubc", "f"}, {255, 3, 4, 21}},
      {"QMX40/1-3", 1007, {"пусто", "Ua", "Ub", "Uc", "Uab", "Ubc", "Uca", "f"}, {255, 0, 1, 2, 3, 4, 5, 21}},
      {"QMX40/2-4", 1008, {"пусто", "Ia", "Ic", "Uab", "Ubc", "P", "Q", "S", "f"}, {255, 6, 8, 3, 4, 12, 16, 20, 21}},
      {"QMX40/2-3", 1009,
       {"пусто", "Ua", "Ub", "Uc", "Ia", "Ib", "Ic", "Uab", "Ubc", "Uca", "Pa", "Pb",
        "Pc", "P", "Qa", "Qb", "Qc", "Q", "Sa", "Sb", "Sc", "S", "f"},
       {255, 0, 1, 2, 6, 7, 8, 3, 4, 5, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}},
  };
  ASSERT_EQ(p.series.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const Case& c = cases[i];
    const dorvane::DisplaySeries& s = p.series[i];
    SCOPED_TRACE(c.label);
    EXPECT_STREQ(s.label, c.label);
    EXPECT_EQ(s.radioId, c.id);
    ASSERT_EQ(s.lines1to4.names.size(), c.names.size());
    for (size_t k = 0; k < c.names.size(); ++k) EXPECT_EQ(s.lines1to4.names[k], c.names[k]);
    EXPECT_EQ(std::vector<int>(s.lines1to4.codes.begin(), s.lines1to4.codes.end()), c.codes);
    // One list on all eight lines, offered whole.
    EXPECT_EQ(s.lines5to8.codes, s.lines1to4.codes);
    EXPECT_EQ(s.items1to4, s.lines1to4.Size());
    EXPECT_EQ(s.items5to8, s.lines1to4.Size());
  }
  // A zero-based place in the series list, so 3 is QMX40/2-3.
  EXPECT_EQ(p.startSeries, 3);
  EXPECT_EQ(p.CodeName(21), "f");
  EXPECT_EQ(p.CodeName(9), "Pa");
  EXPECT_EQ(p.CodeName(255), "пусто");
  EXPECT_EQ(p.CodeName(22), "?22");
  EXPECT_EQ(vqd::DescribeLineMode(p.lineMode), "57600,N,8,2");
  EXPECT_TRUE(p.lineMode.dtr && p.lineMode.rts);
  EXPECT_EQ(p.portUse, dorvane::PortUse::KeptOpen);
}

// A frame is 8 header bytes, 24 records of 7 and a 2-byte CRC: 8 + 168 + 2 = 178. All 24 records
// are sent whatever the screen count, which shows in the first byte: 0x80, 0x90 or 0xA0 for one,
// two or three screens. The 9 passed as third argument lands at byte 6.
TEST(Qmx40Profile, WriteFrameHas24SevenByteRecords) {
  const dorvane::DisplayFrameLayout& f = Qmx40DisplayProfile().frame;
  std::vector<uint8_t> codes(24, 255);
  codes[0] = 4;    // Ubc on screen 1 line 1
  codes[23] = 21;  // f on screen 3 line 8
  for (int count = 1; count <= 3; ++count) {
    const std::vector<uint8_t> frame = dorvane::BuildDisplayWriteFrame(f, count, 9, codes);
    ASSERT_EQ(frame.size(), 178u);
    EXPECT_EQ(frame[0], 0x80 + 16 * (count - 1));
    EXPECT_EQ(std::vector<uint8_t>(frame.begin() + 1, frame.begin() + 8),
              (std::vector<uint8_t>{0x6D, 0xAD, 0x00, 0x00, 0x00, 0x09, 0x10}));
    for (int k = 0; k < 24; ++k) {
      // The code is the second byte of its record, at 9 + 7 * k in the frame: byte 9 for the first
      // line, byte 170 for the last.
      const size_t at = 8 + 7 * static_cast<size_t>(k);
      EXPECT_EQ(std::vector<uint8_t>(frame.begin() + static_cast<std::ptrdiff_t>(at),
                                     frame.begin() + static_cast<std::ptrdiff_t>(at + 7)),
                (std::vector<uint8_t>{0, codes[static_cast<size_t>(k)], 0, 0, 0, 0, 0}))
          << k;
    }
    EXPECT_TRUE(vqd::CheckRtuCrc(frame));
  }
  const std::vector<uint8_t> request = dorvane::BuildDisplayReadRequest(f);
  ASSERT_EQ(request.size(), 4u);
  EXPECT_EQ(request[0], 0x00);
  EXPECT_EQ(request[1], 0x6E);
  EXPECT_TRUE(vqd::CheckRtuCrc(request));
  // A reply's count bits are two: 1 to 4 screens.
  std::vector<uint8_t> reply = dorvane::BuildDisplayWriteFrame(f, 3, 9, codes);
  // 0xB0 is 0x80 + 16 * 3, which reads as 3 + 1 = 4 screens, one more than the write frames above
  // use.
  reply[0] = 0xB0;
  EXPECT_EQ(dorvane::ParseDisplayReadReply(f, reply)->screenCount, 4);
  // The last code is at byte 170, so a reply needs at least 171 bytes to hold every code; the
  // bytes after it are not counted.
  EXPECT_EQ(f.ReplyLengthNeeded(), 171u);
}

// The frame is built from its fields: register count 46, byte count 92, so
// 7 + 92 + 2 = 101 bytes (not 103).
TEST(Qmx40Profile, TestFrameIsAFunction16BroadcastOf101Bytes) {
  const std::vector<uint8_t> frame = BuildQmx40TestFrame();
  ASSERT_EQ(frame.size(), 101u);
  EXPECT_EQ(std::vector<uint8_t>(frame.begin(), frame.begin() + 11),
            (std::vector<uint8_t>{0x00, 0x10, 0x00, 0x00, 0x00, 0x2E, 0x5C, 0x00, 0x00, 0x00, 0x00}));
  EXPECT_EQ(frame[6], frame.size() - 9);  // the byte count covers exactly the data
  // After the four zero bytes the other 88 data bytes are 22 floats, low byte first: 1.01f is
  // 0x3F8147AE and goes out as AE 47 81 3F. The last one ends at byte 98, and the CRC takes bytes
  // 99 and 100.
  for (size_t v = 0; v < 22; ++v) {
    const size_t at = 11 + 4 * v;
    EXPECT_EQ(std::vector<uint8_t>(frame.begin() + static_cast<std::ptrdiff_t>(at),
                                   frame.begin() + static_cast<std::ptrdiff_t>(at + 4)),
              (std::vector<uint8_t>{0xAE, 0x47, 0x81, 0x3F}));
  }
  float value = 0;
  std::memcpy(&value, &frame[11], 4);
  EXPECT_FLOAT_EQ(value, 1.01f);
  EXPECT_TRUE(vqd::CheckRtuCrc(frame));
  EXPECT_EQ(Qmx40DisplayProfile().testFrame(Qmx40DisplayProfile().series[0]), frame);
}

}  // namespace
}  // namespace dorvane40
