// The indicator record, its frames and the read reply, byte by byte.
#include "panels/talvik/core/indicator_record.h"

#include <gtest/gtest.h>

#include "common/core/checksum.h"

namespace talvik {
namespace {

// Pins the indicator record to exact bytes in both directions: settings become a record, a record
// becomes a frame, a received frame is judged and stripped of its checksum, and the rest is parsed
// into a reading. A record is six header bytes, seven for each line, six fixed bytes and the name
// with a closing zero, so with three lines it takes 34 bytes plus the name. Positions in a reply
// are two higher, since address and function come first.
std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
  std::vector<uint8_t> out;
  for (int b : list) out.push_back(static_cast<uint8_t>(b));
  return out;
}

TEST(LineLists, FullAndReduced) {
  const std::vector<std::string> latin = FullLineList(false);
  const std::vector<std::string> cyrillic = FullLineList(true);
  // A line's code is its position in the list, so order and length are part of the protocol: 38,
  // the last position, is the 0x26 that the start-up record carries as its blank code.
  ASSERT_EQ(latin.size(), 39u);
  EXPECT_EQ(latin[0], "Ua");
  EXPECT_EQ(latin[3], "Uф.cp");
  EXPECT_EQ(cyrillic[3], "Uф.ср");
  // The two spellings look alike on screen but differ in their code points.
  EXPECT_NE(latin[3], cyrillic[3]);
  EXPECT_EQ(latin[29], "f");
  EXPECT_EQ(latin[37], "DPF");
  EXPECT_EQ(latin[38], "----");
  const std::vector<std::string> reduced = ReducedLineList();
  EXPECT_EQ(reduced, (std::vector<std::string>{"Ua", "Ub", "Uc", "Uф.ср", "Uo", "Uab", "Ubc", "Uca", "Ucp", "f", "----"}));
  EXPECT_EQ(reduced[3], cyrillic[3]);
}

TEST(IndicatorRecord, StartUpDialog) {
  IndicatorSettings s;
  s.name = u"None";
  const auto record = BuildIndicatorRecord(s);
  ASSERT_TRUE(record);
  EXPECT_EQ(*record, Bytes({0x25, 0x00, 0x04, 0x00, 0xFA, 0x03,                    //
                            0x00, 0x00, 0x04, 0x00, 0x01, 0x00, 0x00,               // Ua
                            0x00, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00,               // Ub
                            0x00, 0x02, 0x04, 0x00, 0x01, 0x00, 0x00,               // Uc
                            0x00, 0x01, 0x01, 0x00, 0x00, 0x26,                     //
                            'N', 'o', 'n', 'e', 0x00}));
  EXPECT_EQ(record->size(), 38u);
  const std::vector<uint8_t> frame = BuildIndicatorFrame(UnitAddress(kIndicator), kFunctionWrite, *record);
  // 38 record bytes plus address, function and two checksum bytes.
  ASSERT_EQ(frame.size(), 42u);
  EXPECT_EQ(frame[0], 0x00);
  EXPECT_EQ(frame[1], 0x6D);
  EXPECT_EQ(std::vector<uint8_t>(frame.begin() + 2, frame.end() - 2), *record);
  EXPECT_TRUE(vqd::CheckRtuCrc(frame));
}

TEST(IndicatorRecord, NameLinesOutputAndBlankCode) {
  struct Case {
    const char* what;
    IndicatorSettings settings;
    std::vector<std::pair<size_t, uint8_t>> bytes;  // position, value
    size_t length;
  };
  IndicatorSettings empty;
  IndicatorSettings reduced;
  // 10 is the position of "----" in the reduced list, while the full list has it at 38, so the
  // line's code and the blank code both depend on the list in use.
  reduced.codes[2] = 10;
  reduced.blankCode = 10;
  IndicatorSettings cyrillic;
  cyrillic.name = u"АЯ";  // U+0410, U+042F
  IndicatorSettings outputB;
  // An output puts its own value, 0x42 for B, in the fourth byte of each line record and turns the
  // fifth from 1 to 0: positions 9 and 10 for the first line, 23 and 24 for the third.
  outputB.outputSelect = kOutputB;
  outputB.address = 17;
  outputB.codes[0] = 300;  // sent as 16 bits, high byte first
  const Case cases[] = {
      {"empty name", empty, {{0, 0x21}, {33, 0x00}}, 34},
      {"reduced list, blank line 3", reduced, {{20, 0x00}, {21, 10}, {32, 10}}, 34},
      {"Cyrillic name: low bytes of the code units", cyrillic, {{0, 0x23}, {33, 0x10}, {34, 0x2F}, {35, 0x00}}, 36},
      {"output B",
       outputB,
       {{1, 17}, {6, 0x01}, {7, 0x2C}, {8, 0x04}, {9, 0x42}, {10, 0x00}, {16, 0x42}, {23, 0x42}, {24, 0x00}},
       34},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto record = BuildIndicatorRecord(c.settings);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->size(), c.length);
    for (const auto& [at, value] : c.bytes) EXPECT_EQ((*record)[at], value) << at;
  }
  EXPECT_EQ(UnitAddress(kIndicator), 0x00);
  // The three outputs share one address, so the select byte inside the line records is what tells
  // them apart.
  for (int output : {kOutputA, kOutputB, kOutputC}) EXPECT_EQ(UnitAddress(output), 0x40);
}

// The first byte is the record's length minus one: a name that would carry
// it past 255 is refused instead of wrapping it.
TEST(IndicatorRecord, NameLongerThanTheRecordCarriesIsRefused) {
  IndicatorSettings s;
  // 34 bytes without a name plus 222 characters make 256, and the first byte then holds 255, the
  // largest value it can.
  s.name.assign(kMaxNameLength, u'x');
  const auto longest = BuildIndicatorRecord(s);
  ASSERT_TRUE(longest);
  EXPECT_EQ(longest->size(), 256u);
  EXPECT_EQ(longest->front(), 255);
  s.name.push_back(u'y');
  EXPECT_FALSE(BuildIndicatorRecord(s));
}

TEST(IndicatorFrame, DecodeJudgesTheReceivedBytes) {
  auto framed = [](std::vector<uint8_t> body) {
    vqd::AppendCrc16(body);
    return body;
  };
  struct Case {
    const char* what;
    std::vector<uint8_t> received;
    FrameStatus status;
    std::vector<uint8_t> content;
  };
  std::vector<uint8_t> badCrc = framed(Bytes({0x00, 0x6E, 0x25, 0x00}));
  badCrc.back() ^= 0xFF;
  // A Modbus RTU checksum over no bytes is FF FF, so comparing sums alone would let the two-byte
  // frame through; its refusal rests on its length. With function 6 the two bytes after the
  // function, here 0 and 5, are checked by the sum but left out of the content.
  const Case cases[] = {
      {"nothing", {}, kFrameNothing, {}},
      {"one byte", Bytes({0x00}), kFrameMalformed, {}},
      {"only a checksum", Bytes({0xFF, 0xFF}), kFrameBadChecksum, {}},
      {"bad checksum", badCrc, kFrameBadChecksum, {}},
      {"two bytes before the checksum", framed(Bytes({0x00, 0x6E})), kFrameMalformed, {}},
      {"read reply", framed(Bytes({0x40, 0x6E, 1, 2, 3})), kFrameAccepted, Bytes({0x40, 0x6E, 1, 2, 3})},
      {"write echo", framed(Bytes({0x00, 0x6D, 9})), kFrameAccepted, Bytes({0x00, 0x6D, 9})},
      {"function 6", framed(Bytes({1, 6, 0, 5, 0xAB, 0xCD})), kFrameAccepted, Bytes({1, 6, 0xAB, 0xCD})},
      {"function 6 too short", framed(Bytes({1, 6, 0, 5, 0xAB})), kFrameMalformed, {}},
      {"counted", framed(Bytes({1, 3, 2, 0x11, 0x22})), kFrameAccepted, Bytes({1, 3, 2, 0x11})},
      {"count beyond the frame", framed(Bytes({1, 3, 4, 0x11})), kFrameMalformed, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The marker byte shows two rules at once: accepted content is appended after what out already
    // holds, and a refused frame leaves out as it was.
    std::vector<uint8_t> out = {0xEE};
    EXPECT_EQ(DecodeIndicatorFrame(c.received, out), c.status);
    std::vector<uint8_t> expected = {0xEE};
    expected.insert(expected.end(), c.content.begin(), c.content.end());
    EXPECT_EQ(out, expected);
  }
}

// A reply as the receive appended it: address, function, record.
std::vector<uint8_t> Reply(uint8_t address, const IndicatorSettings& s) {
  std::vector<uint8_t> reply = {address, kFunctionRead};
  const auto record = BuildIndicatorRecord(s);
  reply.insert(reply.end(), record->begin(), record->end());
  return reply;
}

TEST(IndicatorReply, ReadsLinesOutputAndName) {
  IndicatorSettings s;
  s.codes[0] = 37;
  // 39 lies one past the full list's last position; the parser hands codes on as received and
  // leaves the range to its caller.
  s.codes[1] = 39;
  s.codes[2] = 0x1234;
  s.outputSelect = kOutputB;
  s.name = u"Щит 1";
  const auto reading = ParseIndicatorReply(Reply(0x40, s));
  ASSERT_TRUE(reading);
  ASSERT_EQ(reading->records.size(), 3u);
  EXPECT_EQ(reading->records[0].code, 37);
  EXPECT_EQ(reading->records[0].line, 0);
  EXPECT_EQ(reading->records[1].code, 39);
  EXPECT_EQ(reading->records[1].line, 1);
  EXPECT_EQ(reading->records[2].code, 0x1234);
  EXPECT_EQ(reading->records[2].line, 2);
  EXPECT_EQ(reading->outputSelect, kOutputB);
  // Each byte is the character of that code point.
  EXPECT_EQ(reading->name, (std::u16string{0x29, 0x38, 0x42, u' ', u'1'}));

  // Only a reply from 0x40 names an output.
  EXPECT_EQ(ParseIndicatorReply(Reply(0x00, s))->outputSelect, kIndicator);
}

TEST(IndicatorReply, RecordCountDecidesTheLines) {
  // Four records: the first belongs to no line, the other three to lines
  // 1 to 3 by the records still to come.
  std::vector<uint8_t> reply = Reply(0x00, IndicatorSettings{});
  reply[7] = 4;
  const std::vector<uint8_t> extra = {0x00, 0x09, 0x04, 0x00, 0x01, 0x00, 0x00};
  reply.insert(reply.begin() + 8, extra.begin(), extra.end());
  const auto reading = ParseIndicatorReply(reply);
  ASSERT_TRUE(reading);
  ASSERT_EQ(reading->records.size(), 4u);
  // A record's line is 2 minus the number of records after it: with three to come that is -1, with
  // none it is 2.
  EXPECT_EQ(reading->records[0].line, -1);
  EXPECT_EQ(reading->records[0].code, 9);
  EXPECT_EQ(reading->records[1].line, 0);
  EXPECT_EQ(reading->records[3].line, 2);
  EXPECT_TRUE(reading->name.empty());

  // Without line records the reply names no output, also from 0x40.
  IndicatorSettings outputC;
  outputC.outputSelect = kOutputC;
  std::vector<uint8_t> bare = Reply(0x40, outputC);
  // Cuts the three line records, 21 bytes from position 8, and keeps the fixed bytes and the name,
  // so the reply is well formed again once its count is 0.
  bare.erase(bare.begin() + 8, bare.begin() + 29);
  bare[7] = 0;
  const auto none = ParseIndicatorReply(bare);
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->records.empty());
  // No value is not the same as kIndicator: it lets the caller keep the output it already had.
  EXPECT_FALSE(none->outputSelect.has_value());
  EXPECT_EQ(ParseIndicatorReply(Reply(0x40, outputC))->outputSelect, kOutputC);
}

TEST(IndicatorReply, TooShortForCountRecordsOrFixedBytes) {
  IndicatorSettings s;
  s.name = u"AB";
  const std::vector<uint8_t> whole = Reply(0x00, s);
  // The name starts after 8 + 21 + 6 bytes; anything shorter is refused,
  // and a name without its terminating zero ends with the reply.
  for (size_t n = 0; n < 35; ++n) {
    EXPECT_FALSE(ParseIndicatorReply(std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(n))))
        << n;
  }
  EXPECT_EQ(ParseIndicatorReply(std::vector<uint8_t>(whole.begin(), whole.begin() + 35))->name, u"");
  EXPECT_EQ(ParseIndicatorReply(std::vector<uint8_t>(whole.begin(), whole.begin() + 36))->name, u"A");
  EXPECT_EQ(ParseIndicatorReply(whole)->name, u"AB");
}

}  // namespace
}  // namespace talvik
