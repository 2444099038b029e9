// The frames of the write, the password change and the clock, and the
// judgement of a transducer's reply in either framing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/core/checksum.h"
#include "common/core/modbus_ascii.h"
#include "mirtal/core/service_protocol.h"
#include "mirtal/core/service_reply.h"

namespace mirtal {
namespace {

using Bytes = std::vector<uint8_t>;

// The body is taken by value, so the CRC goes onto a copy. Expected frames share AppendCrc16, so
// the literal CRC bytes in IdentifyAndPasswordProbeBytes are the independent check.
Bytes Rtu(Bytes body) {
  vqd::AppendCrc16(body);
  return body;
}

Bytes Chars(const std::string& s) { return Bytes(s.begin(), s.end()); }

TEST(ServiceFrames, WritePasswordChangeAndClock) {
  EXPECT_EQ(WriteRequest({0xAA, 0xBB}, true), Rtu({0x01, 0x65, 0xAA, 0xBB}));
  EXPECT_EQ(WriteRequest({0xAA, 0xBB}, false), vqd::BuildAsciiFrame({0x01, 0x65, 0xAA, 0xBB}));

  // Five characters of each password, blanks where shorter: 15 bytes.
  const Bytes change = PasswordChangeFrame("ab", "1234567");
  // 0x0A counts the ten password bytes. With address, function, count and two CRC bytes that makes
  // 15.
  EXPECT_EQ(change, Rtu({0x01, 0x6F, 0x0A, 'a', 'b', ' ', ' ', ' ', '1', '2', '3', '4', '5'}));
  EXPECT_EQ(change.size(), 15u);

  // Three registers announced, seven bytes sent: what the transducer expects.
  const ClockRequest clock = ClockSyncRequest(0x011E, {0x12, 0x34, 10, 20, 25, 1, 0x61});
  const std::string text(clock.frame.begin(), clock.frame.end());
  // Seven header bytes, seven data bytes and the LRC are 15 bytes, or 30 hex digits; the colon and
  // CR LF bring it to 33.
  EXPECT_EQ(text.size(), 33u);
  EXPECT_EQ(text.substr(0, 19), ":0110011E0003071234");
  EXPECT_TRUE(vqd::CheckAsciiLrc(clock.frame));
  EXPECT_EQ(clock.echo, (Bytes{0x10, 0x01, 0x1E, 0x00, 0x03}));
}

TEST(ServiceFrames, Passwords) {
  // PadPassword only fills up to five characters and leaves longer text whole; the cut to five
  // happens in PasswordBytes.
  EXPECT_EQ(PadPassword(""), "     ");
  EXPECT_EQ(PadPassword("ab"), "ab   ");
  EXPECT_EQ(PadPassword("abcdefg"), "abcdefg");
  EXPECT_EQ(PadPassword("пар"), "пар  ");  // characters, not bytes
  EXPECT_EQ(PasswordBytes("пароль"), (PasswordField{0xEF, 0xE0, 0xF0, 0xEE, 0xEB}));  // Windows-1251
  EXPECT_EQ(PasswordBytes("x"), (PasswordField{'x', ' ', ' ', ' ', ' '}));
}

TEST(ServiceReplies, FaultsInTheOrderTheyAreTested) {
  struct Case {
    const char* what;
    Bytes received;
    bool rtu;
    ReplyFault fault;
  };
  // The bytes sum to 0x296; the low byte 0x96 negated gives the LRC 0x6A. Index 11 is that LRC's
  // first digit, so badLrc ends in 9A.
  const Bytes image = Chars(":0164AABBCC6A\r\n");
  Bytes noLf = image;
  noLf.pop_back();
  Bytes badLrc = image;
  badLrc[11] = '9';
  Bytes badCrc = Rtu({0x01, 0x64, 0xAA});
  badCrc.back() ^= 0x01;
  // Inputs with two faults pin the order: a bad start is reported before a missing LF. Five bytes
  // is the least that counts as an answer, and an RTU frame of that size passes, while ASCII
  // frames lacking a function are too short.
  const Case cases[] = {
      {"nothing", {}, true, ReplyFault::kNoAnswer},
      {"four bytes", {1, 2, 3, 4}, true, ReplyFault::kNoAnswer},
      {"four characters", Chars(":01\r"), false, ReplyFault::kNoAnswer},
      {"bad start", Chars("?0164AABBCC6A\r\n"), false, ReplyFault::kBadStart},
      {"bad start without LF", Chars("?0164AABBCC6A\r"), false, ReplyFault::kBadStart},
      {"no LF", noLf, false, ReplyFault::kNoLineFeed},
      {"LRC", badLrc, false, ReplyFault::kChecksum},
      {"CRC", badCrc, true, ReplyFault::kChecksum},
      {"RTU start is not tested", Rtu({0x3A, 0x64, 0xAA}), true, ReplyFault::kNone},
      {"ASCII without data", Chars(":00\r\n"), false, ReplyFault::kTooShort},
      {"ASCII address only", vqd::BuildAsciiFrame({0x01}), false, ReplyFault::kTooShort},
      {"RTU address only", Rtu({0x01, 0x02, 0x03}), true, ReplyFault::kNone},
      {"ASCII image", image, false, ReplyFault::kNone},
  };
  for (const Case& c : cases) EXPECT_EQ(EvaluateReply(c.received, c.rtu).fault, c.fault) << c.what;
}

TEST(ServiceReplies, FunctionAndPayload) {
  ServiceReply r = EvaluateReply(Chars(":0164AABBCC6A\r\n"), false);
  EXPECT_EQ(r.function, 0x64);
  // The payload keeps the address in front and drops the function and the checksum.
  EXPECT_EQ(r.payload, (Bytes{0x01, 0xAA, 0xBB, 0xCC}));
  r = EvaluateReply(Rtu({0x07, 0xE5, 0x04}), true);
  EXPECT_TRUE(IsException(r.function));
  EXPECT_EQ(r.payload, (Bytes{0x07, 0x04}));
  // The code's high byte follows the address; a missing low byte counts as zero, so {0x07, 0x04}
  // gives 0x0400.
  EXPECT_EQ(RefusalCode(r.payload), 0x0400);
  EXPECT_TRUE(IsPasswordRefusal(r.payload));
  // The transducer's own ID.
  EXPECT_EQ(RefusalCode({0x01, 0x13, 0x7F}), 0x137F);
  // A third byte, even zero, means this is no password refusal, so the payload's length matters
  // and not just the 0x04.
  EXPECT_FALSE(IsPasswordRefusal({0x01, 0x04, 0x00}));
  EXPECT_EQ(RefusalCode({0x01}), std::nullopt);
}

TEST(ServiceReplies, ClockEcho) {
  // The echo starts with the function, the reply payload with the address, so comparison begins at
  // index 1. Extra reply bytes are ignored; a short reply or an empty echo gives nullopt, not
  // false.
  const Bytes echo = {0x10, 0x00, 0x1E, 0x00, 0x03};
  EXPECT_EQ(ClockEchoMatches(echo, {0x01, 0x00, 0x1E, 0x00, 0x03}), true);
  EXPECT_EQ(ClockEchoMatches(echo, {0x07, 0x00, 0x1E, 0x00, 0x03, 0x99}), true);  // address not compared
  EXPECT_EQ(ClockEchoMatches(echo, {0x01, 0x00, 0x1F, 0x00, 0x03}), false);
  EXPECT_EQ(ClockEchoMatches(echo, {0x01, 0x00, 0x1E, 0x00}), std::nullopt);
  EXPECT_EQ(ClockEchoMatches({}, {0x01, 0x00, 0x1E, 0x00, 0x03}), std::nullopt);
}

}  // namespace
}  // namespace mirtal
