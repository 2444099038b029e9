// MODBUS frames byte by byte, and the reply checks with their statuses.
#include "quenor/core/modbus_frames.h"

#include <gtest/gtest.h>

#include <string>

#include "common/core/checksum.h"
#include "common/core/modbus_ascii.h"

namespace quenor {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Chars(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Takes its argument by value, so the caller's bytes stay as they were. With a matching CRC, a
// frame in the tables below can be refused only for its contents.
Bytes WithCrc(Bytes b) {
  vqd::AppendCrc16(b);
  return b;
}

TEST(ModbusRequest, RtuReadInputRegisters) {
  // 01 04 00 00 00 0A with the well-known CRC 70 0D.
  EXPECT_EQ(BuildRtuRequest(0x01, kFnReadInput, 0x0000, {0x00, 0x0A}),
            (Bytes{0x01, 0x04, 0x00, 0x00, 0x00, 0x0A, 0x70, 0x0D}));
}

TEST(ModbusRequest, RtuClockWriteCarriesPayloadUnchanged) {
  // The caller's payload already holds the register count 4, the byte count 8 and the data; the
  // builder adds just the address, function, register and CRC around it.
  const Bytes payload = {0x00, 0x04, 0x08, 0x75, 0x34, 0x0A, 0x05, 0x03, 0xC7, 0x00, 0x0F};
  const Bytes frame = BuildRtuRequest(0x05, kFnWriteMultiple, 0x0123, payload);
  Bytes expected = {0x05, 0x10, 0x01, 0x23};
  expected.insert(expected.end(), payload.begin(), payload.end());
  EXPECT_EQ(frame, WithCrc(expected));
}

// Only the whole echo of register and count confirms a clock write; a
// reply cut short or with another count does not.
TEST(ModbusReply, ClockWriteEcho) {
  // The bytes 7, 1 at the end of the second reply repeat the payload and do not spoil the echo.
  // The last reply has 15 bytes, one more than address, function, register and the ten payload
  // bytes together, and is refused.
  const std::vector<uint8_t> payload = {0, 3, 7, 1, 2, 3, 4, 5, 6, 7};
  const struct {
    std::vector<uint8_t> reply;
    bool echoed;
  } cases[] = {
      {{1, 16, 0x00, 0x2A, 0, 3}, true},
      {{1, 16, 0x00, 0x2A, 0, 3, 7, 1}, true},
      {{1, 16, 0x00, 0x2A, 0, 4}, false},
      {{1, 16, 0x01, 0x2A, 0, 3}, false},
      {{1, 3, 0x00, 0x2A, 0, 3}, false},
      {{1, 16, 0x00, 0x2A, 0}, false},
      {{1, 16}, false},
      {{1, 16, 0x00, 0x2A, 0, 3, 7, 1, 2, 3, 4, 5, 6, 7, 8}, false},
  };
  // The device address is not passed in, so this check alone does not tell which device confirmed
  // the write; ReplyFitsRequest compares the address.
  for (const auto& c : cases) EXPECT_EQ(ClockWriteEchoed(c.reply, 0x2A, payload), c.echoed) << c.reply.size();
}

TEST(ModbusRequest, AsciiSerialAndTcpForms) {
  // LRC of 01 04 00 10 00 03: -(0x18) = E8.
  EXPECT_EQ(BuildAsciiRequest(0x01, kFnReadInput, 0x0010, {0x00, 0x03}, false), Chars(":010400100003E8\r\n"));
  // TCP: the address byte itself, no ':', no LRC, no CR LF.
  Bytes tcp = {0x01};
  const Bytes rest = Chars("0400100003");
  tcp.insert(tcp.end(), rest.begin(), rest.end());
  // The last argument picks the TCP form. The address stays a raw byte because it serves as the
  // unit identifier of the MBAP header, while everything after it is hex characters.
  EXPECT_EQ(BuildAsciiRequest(0x01, kFnReadInput, 0x0010, {0x00, 0x03}, true), tcp);
  // Function 16: every data byte as a hex pair.
  EXPECT_EQ(BuildAsciiRequest(0x02, kFnWriteMultiple, 0x0001, {0x00, 0x01, 0x02, 0xAB, 0xCD}, false),
            vqd::BuildAsciiFrame({0x02, 0x10, 0x00, 0x01, 0x00, 0x01, 0x02, 0xAB, 0xCD}));
}

TEST(ModbusRequest, MbapHeaderAndRtuBody) {
  // The RTU request has 8 bytes; without its CRC 6 remain, and that is the length in the header,
  // which counts from the unit address on.
  const Bytes rtu = BuildRtuRequest(0x11, kFnReadInput, 0x0102, {0x00, 0x05});
  EXPECT_EQ(WrapMbap(0x1234, RtuBodyForTcp(rtu)),
            (Bytes{0x12, 0x34, 0x00, 0x00, 0x00, 0x06, 0x11, 0x04, 0x01, 0x02, 0x00, 0x05}));
}

// Shared by the RTU and ASCII tables. The expected reply has neither checksum nor, for a read, the
// byte count, so its data begins at index 2.
struct ReplyCase {
  const char* what;
  Bytes frame;
  ReplyStatus status;
  Bytes reply;  // checked when the status is 0 or an exception
};

TEST(ModbusReply, RtuChecks) {
  // An exception's status is 100 plus its code, kept to one byte: code 2 gives 102, and code 0xC8
  // gives 300 - 256 = 44. The code is told only by the status; the reply carries two zeros in its
  // place. A byte count below the data cuts the data, and one beyond it yields nothing. Function
  // 16 has no byte count, so its echo is kept whole.
  const ReplyCase cases[] = {
      {"exactly 4 bytes is nothing, not a checksum error", {0x01, 0x04, 0x12, 0x34}, kReplyNothing, {}},
      {"valid CRC, nothing after the function", WithCrc({0x01, 0x04}), kReplyNothing, {}},
      {"bad CRC", {0x01, 0x04, 0x02, 0x00, 0x05, 0x00, 0x00}, kReplyBadChecksum, {}},
      {"exception 2", WithCrc({0x01, 0x84, 0x02}), 102, {0x01, 0x84, 0x00, 0x00}},
      {"exception code modulo 256", WithCrc({0x01, 0x84, 0xC8}), 44, {0x01, 0x84, 0x00, 0x00}},
      {"data without the byte count", WithCrc({0x01, 0x04, 0x04, 0x13, 0x88, 0xEC, 0x78}), kReplyOk,
       {0x01, 0x04, 0x13, 0x88, 0xEC, 0x78}},
      {"byte count smaller than the data", WithCrc({0x01, 0x04, 0x02, 0x13, 0x88, 0xEC, 0x78}), kReplyOk,
       {0x01, 0x04, 0x13, 0x88}},
      {"byte count beyond the data is a short reply", WithCrc({0x01, 0x04, 0x06, 0x13, 0x88}), kReplyNothing, {}},
      {"byte count 255 on 2 data bytes", WithCrc({0x01, 0x04, 0xFF, 0x13, 0x88}), kReplyNothing, {}},
      {"function 16 echo", WithCrc({0x01, 0x10, 0x00, 0x20, 0x00, 0x04}), kReplyOk, {0x01, 0x10, 0x00, 0x20, 0x00, 0x04}},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes reply;
    EXPECT_EQ(CheckRtuReply(c.frame, reply), c.status);
    // 44 is named on its own because the wrapped status falls below kReplyExceptionBase. For the
    // remaining statuses the reply's contents are not compared.
    if (c.status == kReplyOk || c.status >= kReplyExceptionBase || c.status == 44) {
      EXPECT_EQ(reply, c.reply);
    }
  }
}

TEST(ModbusReply, RtuFactsTellTheByteCount) {
  ReplyFacts facts;
  Bytes reply;
  EXPECT_EQ(CheckRtuReply(WithCrc({0x01, 0x04, 0x02, 0x00, 0x07}), reply, &facts), kReplyOk);
  EXPECT_EQ(facts.byteCount, 2);
  // A serial frame has no transaction identifier, so the field stays empty rather than 0, which is
  // a valid identifier over TCP.
  EXPECT_FALSE(facts.transactionId);
}

// Whether a reply is the asked device's answer to the function sent: the
// address and function of a frame that passed its checksum (both framings),
// and over TCP the protocol identifier. A reply that never got as far as
// its address keeps its own fault.
TEST(ModbusReply, FitsTheRequestByAddressFunctionAndProtocol) {
  // Each frame is held against address 1 and function 4. Function 0x84 counts as 4 with the
  // exception bit set, so an exception can fit too. The frame with the bad CRC names device 2 and
  // function 3 and still fits, because neither is taken from a frame whose checksum failed.
  const struct {
    const char* what;
    Bytes frame;  // RTU with CRC, or ASCII characters
    bool ascii;
    bool fits;
  } cases[] = {
      {"the device's reply", WithCrc({0x01, 0x04, 0x02, 0x00, 0x07}), false, true},
      {"its exception", WithCrc({0x01, 0x84, 0x02}), false, true},
      {"another address", WithCrc({0x02, 0x04, 0x02, 0x00, 0x07}), false, false},
      {"another address's exception", WithCrc({0x02, 0x84, 0x02}), false, false},
      {"another function", WithCrc({0x01, 0x03, 0x02, 0x00, 0x07}), false, false},
      {"another function's exception", WithCrc({0x01, 0x83, 0x02}), false, false},
      {"a bad CRC", Bytes{0x02, 0x03, 0x02, 0x00, 0x07, 0x00, 0x00}, false, true},
      {"ASCII, the device's", vqd::BuildAsciiFrame({0x01, 0x04, 0x02, 0x13, 0x88}), true, true},
      {"ASCII, another address", vqd::BuildAsciiFrame({0x11, 0x04, 0x02, 0x13, 0x88}), true, false},
      {"ASCII, another function", vqd::BuildAsciiFrame({0x01, 0x03, 0x02, 0x13, 0x88}), true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh for each case, so that an address or function from the frame before cannot decide this
    // one.
    ReplyFacts facts;
    Bytes reply;
    if (c.ascii) CheckAsciiReply(c.frame, reply, &facts);
    else CheckRtuReply(c.frame, reply, &facts);
    EXPECT_EQ(ReplyFitsRequest(facts, 0x01, kFnReadInput), c.fits);
  }
  const Bytes tcp = {0x00, 0x07, 0x00, 0x01, 0x00, 0x05, 0x01, 0x04, 0x02, 0x13, 0x88};
  EXPECT_EQ(MbapProtocolId(tcp), 1);
  // Address and function match, so protocol identifier 1 alone makes the reply unfit; setting it
  // to 0 below turns the result.
  ReplyFacts facts{.transactionId = 7, .byteCount = 2, .protocolId = 1, .address = 1, .function = kFnReadInput};
  EXPECT_FALSE(ReplyFitsRequest(facts, 0x01, kFnReadInput));
  facts.protocolId = 0;
  EXPECT_TRUE(ReplyFitsRequest(facts, 0x01, kFnReadInput));
  EXPECT_FALSE(ReplyFitsRequest(facts, 0x01, kFnWriteMultiple));
}

TEST(ModbusReply, AsciiChecks) {
  // The start is judged before the end: the "X" frame lacks its LF as well, yet gives the bad
  // start. The bytes 01 04 02 13 88 add up to A2, so their LRC is 5E; the frame without LF carries
  // it and fails by its end alone, while the one with 00 fails by its checksum.
  const ReplyCase cases[] = {
      {"four characters", Chars(":01\n"), kReplyNothing, {}},
      {"not ':' first, even without LF", Chars("X0104021388XX\r"), kReplyBadStart, {}},
      {"CR without LF", Chars(":01040213885E\r"), kReplyBadEnd, {}},
      {"bad LRC", Chars(":01040213880000\r\n"), kReplyBadChecksum, {}},
      {"good reply", vqd::BuildAsciiFrame({0x01, 0x04, 0x02, 0x13, 0x88}), kReplyOk, {0x01, 0x04, 0x13, 0x88}},
      {"byte count beyond the data", vqd::BuildAsciiFrame({0x01, 0x04, 0x05, 0x13, 0x88}), kReplyNothing, {}},
      {"no byte count", vqd::BuildAsciiFrame({0x01, 0x04}), kReplyNothing, {}},
      {"only an address", vqd::BuildAsciiFrame({0x01}), kReplyNothing, {}},
      {"exception 3", vqd::BuildAsciiFrame({0x01, 0x84, 0x03}), 103, {0x01, 0x84, 0x00, 0x00}},
      {"exception without its code", vqd::BuildAsciiFrame({0x01, 0x84}), kReplyNothing, {}},
      {"function 16 echo", vqd::BuildAsciiFrame({0x01, 0x10, 0x00, 0x20, 0x00, 0x03}), kReplyOk,
       {0x01, 0x10, 0x00, 0x20, 0x00, 0x03}},
  };
  for (const ReplyCase& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes reply;
    EXPECT_EQ(CheckAsciiReply(c.frame, reply), c.status);
    if (c.status == kReplyOk || c.status >= kReplyExceptionBase) {
      EXPECT_EQ(reply, c.reply);
    }
  }
}

TEST(ModbusReply, TcpFramesNeverFailTheirChecksum) {
  // Whatever the bytes, the checksum is made for them: the RTU check that
  // follows cannot give status 3, and neither can the ASCII check when the
  // characters come in whole pairs.
  const Bytes frames[] = {
      {0x00, 0x07, 0x00, 0x00, 0x00, 0x05, 0x01, 0x04, 0x02, 0x13, 0x88},
      {0xFF, 0xFF, 0x12, 0x34, 0x00, 0x99, 0x01, 0x04, 0x02, 0x13, 0x00, 0x00, 0x00},
      {0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x01},
  };
  // The second frame announces 0x99 bytes but has 7 after the length, and the third stops at the
  // unit address; both are still converted. After the unit address the frames hold 4, 6 and 0
  // bytes, whole pairs as the ASCII form needs.
  for (const Bytes& f : frames) {
    Bytes reply;
    const auto rtu = TcpFrameToRtu(f);
    ASSERT_TRUE(rtu);
    EXPECT_NE(CheckRtuReply(*rtu, reply), kReplyBadChecksum);
    const auto ascii = TcpFrameToAscii(f);
    ASSERT_TRUE(ascii);
    EXPECT_NE(CheckAsciiReply(*ascii, reply), kReplyBadChecksum);
  }
  // Six bytes end before the unit address, so there is nothing to convert; seven are the least.
  EXPECT_FALSE(TcpFrameToRtu({0x00, 0x00, 0x00, 0x00, 0x00, 0x01}));
  EXPECT_EQ(MbapTransactionId({0xAB, 0xCD, 0x00}), 0xABCD);
  // The length field counts what follows it, so the six bytes up to its end are added: 6 + 258 =
  // 264. With five bytes the field is incomplete and no length can be given.
  EXPECT_EQ(MbapFrameLength({0, 0, 0, 0, 0x01, 0x02}), 6u + 0x102);
  EXPECT_FALSE(MbapFrameLength({0, 0, 0, 0, 0x01}));
}

TEST(ModbusReply, TcpAsciiFormIsRebuiltAsASerialReply) {
  // Unit 01, then the characters "04021388" and two check characters.
  Bytes tcp = {0x00, 0x00, 0x00, 0x00, 0x00, 0x0B, 0x01};
  const Bytes text = Chars("04021388??");
  tcp.insert(tcp.end(), text.begin(), text.end());
  const auto ascii = TcpFrameToAscii(tcp);
  ASSERT_TRUE(ascii);
  EXPECT_EQ(*ascii, vqd::BuildAsciiFrame({0x01, 0x04, 0x02, 0x13, 0x88}));
}

}  // namespace
}  // namespace quenor
