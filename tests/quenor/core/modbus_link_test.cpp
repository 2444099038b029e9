// The monitor's MODBUS master against the simulated transducer: serial RTU
// and ASCII on the in-memory line, MODBUS TCP on an in-memory connection,
// all on the virtual clock.
#include "quenor/core/modbus_link.h"

#include <gtest/gtest.h>

#include "common/core/checksum.h"
#include "common/core/clock.h"
#include "common/core/memory_line.h"
#include "common/core/memory_stream.h"
#include "tests/support/babbling_line.h"
#include "tests/support/net_time.h"
#include "tools/sim/modbus_slave.h"

namespace quenor {
namespace {

using Bytes = std::vector<uint8_t>;
using vqd::sim::ModbusSlave;

// The bytes the slave's rows [first, first + count) hold now.
Bytes RowBytes(ModbusSlave& slave, size_t first, size_t count) {
  Bytes out;
  for (size_t i = first; i < first + count; ++i) {
    const auto& reg = slave.Config().map[i];
    const auto v = static_cast<uint64_t>(slave.ValueOf(reg));
    for (int b = reg.size - 1; b >= 0; --b) out.push_back(static_cast<uint8_t>(v >> (8 * b)));
  }
  return out;
}

class SerialMaster : public testing::Test {
 protected:
  SerialMaster() {
    opener.Bind("COM2", &line);
    line.Attach(&slave);
    link.portName = "COM2";
  }
  void Open(const char* mode) {
    ASSERT_EQ(link.Open(link.portName), 1);
    ASSERT_EQ(link.SetMode(mode), 1);
  }
  // One poll: the request, the poll period, the reply.
  ReplyStatus Poll(bool ascii, uint16_t reg, uint8_t count, Bytes& reply, Bytes* expected = nullptr) {
    if (ascii) link.SendAscii(1, kFnReadInput, reg, {0, count}, nullptr);
    else link.SendRtu(1, kFnReadInput, reg, {0, count}, nullptr);
    if (expected) *expected = RowBytes(slave, reg, count);
    clock.SleepMs(500);
    return ascii ? link.ReceiveAscii(reply, nullptr) : link.ReceiveRtu(reply, nullptr);
  }

  vqd::VirtualClock clock;
  vqd::ScopedClock useClock{&clock};
  vqd::MemoryLine line;
  vqd::MemoryPortOpener opener;
  vqd::ScopedPortOpener useOpener{&opener};
  ModbusSlave slave;
  SerialLink link;
};

TEST_F(SerialMaster, RtuReadOfThreeRows) {
  Open("9600,N,8,1");
  Bytes reply, values;
  EXPECT_EQ(Poll(false, 0, 3, reply, &values), kReplyOk);
  EXPECT_EQ(line.HostBytes(), BuildRtuRequest(1, 4, 0, {0, 3}));
  Bytes expected = {0x01, 0x04};
  expected.insert(expected.end(), values.begin(), values.end());
  EXPECT_EQ(reply, expected);
  EXPECT_EQ(link.LastReplyFacts().byteCount, 6);
}

TEST_F(SerialMaster, AsciiReadAtSevenDataBits) {
  slave.Config().line = vqd::LineMode{9600, 7, vqd::Parity::None, vqd::StopBits::Two};
  Open("9600,НЕТ,7,2");
  Bytes reply, values;
  EXPECT_EQ(Poll(true, 4, 2, reply, &values), kReplyOk);
  Bytes expected = {0x01, 0x04};
  expected.insert(expected.end(), values.begin(), values.end());
  EXPECT_EQ(reply, expected);
}

TEST_F(SerialMaster, ExceptionSilenceAndWrongLine) {
  Open("9600,N,8,1");
  Bytes reply;
  EXPECT_EQ(Poll(false, 0x0100, 1, reply), 102);  // no such register
  EXPECT_EQ(reply, (Bytes{0x01, 0x84, 0x00, 0x00}));

  slave.Config().exceptionCode = 1;
  reply.clear();
  EXPECT_EQ(Poll(true, 0, 1, reply), 101);
  slave.Config().exceptionCode = 0;

  slave.Config().silentEvery = 1;
  reply.clear();
  const int64_t before = clock.NowMs() + 500;
  EXPECT_EQ(Poll(false, 0, 1, reply), kReplyNothing);
  EXPECT_EQ(clock.NowMs() - before, 75);  // 50 ms more, then one 25 ms step
  slave.Config().silentEvery = 0;

  // A slave at another line mode hears garbage and does not answer.
  slave.Config().line = vqd::LineMode{19200, 8, vqd::Parity::Even, vqd::StopBits::One};
  reply.clear();
  EXPECT_EQ(Poll(false, 0, 1, reply), kReplyNothing);
}

TEST_F(SerialMaster, SplitAndLateReplies) {
  Open("9600,N,8,1");
  Bytes reply;
  // Pieces closer than the 25 ms collection step make one reply.
  slave.Config().splitParts = 3;
  slave.Config().splitGapMs = 10;
  slave.Config().answerDelayMs = 480;
  EXPECT_EQ(Poll(false, 0, 5, reply), kReplyOk);
  EXPECT_EQ(reply.size(), 12u);

  // Pieces further apart: the reply ends after the first one.
  slave.Config().splitGapMs = 200;
  reply.clear();
  EXPECT_EQ(Poll(false, 0, 5, reply), kReplyBadChecksum);
  clock.SleepMs(1000);
  link.ReceiveAscii(reply, nullptr);  // the drain before the next request

  // A reply later than the poll period is missing at this tick.
  slave.Config().splitParts = 1;
  slave.Config().answerDelayMs = 800;
  reply.clear();
  EXPECT_EQ(Poll(false, 0, 1, reply), kReplyNothing);
}

TEST_F(SerialMaster, RepliesBeyondTheBufferAreDropped) {
  Open("9600,N,8,1");
  line.DeviceSend(Bytes(6000, 0x55), line.HostMode());
  clock.SleepMs(10);
  Bytes reply;
  EXPECT_EQ(link.ReceiveRtu(reply, nullptr), kReplyBadChecksum);
  EXPECT_EQ(line.PendingForHost(), 0u);
}

// A line that never goes quiet holds no collection: it ends once more than
// the longest valid reply has come, or when the time that reply takes on
// the line (with the pauses) has passed, and the reply's checks refuse what
// came. The emptying of the input before an exchange ends so too.
TEST_F(SerialMaster, ALineThatNeverGoesQuietHoldsNoCollection) {
  using Pace = vqd::test::BabblingDevice::Pace;
  struct Case {
    const char* mode;
    bool ascii;
    Pace pace;
    ReplyStatus status;
    int64_t boundMs;  // the first pause, one step and the longest reply's time
  };
  const Case cases[] = {
      {"38400,N,8,1", false, {12, 6}, kReplyBadChecksum, 50 + 25 + 68},
      {"38400,N,7,2", true, {12, 6}, kReplyBadStart, 50 + 25 + 136},
      // Slower than the collection's steps: the time ends it.
      {"9600,N,8,1", false, {1, 20}, kReplyBadChecksum, 50 + 25 + 271},
      {"1200,E,8,1", false, {1, 10}, kReplyBadChecksum, 50 + 25 + 2384},
  };
  vqd::test::BabblingDevice babbler;
  line.Attach(&babbler);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    Open(c.mode);
    vqd::test::BabblingDevice::Babble(line, link.LastMode(), 10000, c.pace);
    clock.SleepMs(500);  // the poll period: the babble is queued
    Bytes reply;
    int64_t start = clock.NowMs();
    EXPECT_EQ(c.ascii ? link.ReceiveAscii(reply, nullptr) : link.ReceiveRtu(reply, nullptr), c.status);
    EXPECT_LE(clock.NowMs() - start, c.boundMs);
    start = clock.NowMs();
    link.EmptyInput();
    EXPECT_LE(clock.NowMs() - start, c.boundMs * 3);  // the longest reply of ASCII
    // The rest of the babble, dropped.
    clock.RunFor(10000);
    while (!link.ReadAvailable(4096).empty()) {
    }
    link.Close();
  }
}

TEST_F(SerialMaster, ClockWriteIsEchoed) {
  Open("9600,N,8,1");
  Bytes payload = {0, 3, 7};
  SerialLink::BuildTimePayload(payload);
  link.SendRtu(1, kFnWriteMultiple, 30, payload, nullptr);
  clock.SleepMs(350);
  Bytes reply;
  EXPECT_EQ(link.ReceiveRtu(reply, nullptr), kReplyOk);
  EXPECT_EQ(reply, (Bytes{0x01, 0x10, 0x00, 30, 0x00, 0x03}));
}

TEST(ClockPayload, FourAndThreeRegisterForms) {
  const vqd::UtcTime t = vqd::test::Utc(2015, 3, 7, 10, 5, 30, 4);  // a Saturday
  Bytes four = {0, 4, 8};
  AppendTimePayload(four, t);
  EXPECT_EQ(four, (Bytes{0, 4, 8, 0x75, 0x34, 0x0A, 0x05, 0x03, 0xC7, 0x00, 0x0F}));
  Bytes three = {0, 3, 7};
  AppendTimePayload(three, t);
  EXPECT_EQ(three, (Bytes{0, 3, 7, 0x75, 0x34, 0x0A, 0x05, 0x0F, 0x03, 0xC7}));
}

TEST(ClockPayload, WaitsForTheStartOfASecond) {
  vqd::VirtualClock clock;
  vqd::ScopedClock use(&clock);
  clock.SetUtc(vqd::test::Utc(2024, 1, 1, 23, 59, 29, 500));
  Bytes payload = {0, 3, 7};
  SerialLink::BuildTimePayload(payload);
  EXPECT_EQ(clock.NowMs(), 500);
  ASSERT_EQ(payload.size(), 10u);
  EXPECT_EQ(payload[3] << 8 | payload[4], 30000);
}

class TcpMaster : public testing::Test {
 protected:
  TcpMaster() {
    stream.Attach(&slave);
    connection = stream.Connect(10000);
  }
  ReplyStatus Poll(uint16_t reg, uint8_t count, Bytes& reply) {
    link.SendRtu(1, kFnReadInput, reg, {0, count}, connection.get());
    clock.SleepMs(500);
    return link.ReceiveRtu(reply, connection.get());
  }

  vqd::VirtualClock clock;
  vqd::ScopedClock useClock{&clock};
  vqd::MemoryStream stream;
  ModbusSlave slave;
  std::unique_ptr<vqd::StreamBackend> connection;
  SerialLink link;
};

TEST_F(TcpMaster, TransactionIdentifiersCountAndWrap) {
  Bytes reply;
  EXPECT_EQ(Poll(0, 2, reply), kReplyOk);
  EXPECT_EQ(reply.size(), 6u);
  EXPECT_EQ(Poll(0, 2, reply), kReplyOk);
  link.transactionCounter = 65535;
  EXPECT_EQ(Poll(0, 2, reply), kReplyOk);
  EXPECT_EQ(link.LastReplyFacts().transactionId, 65535);
  EXPECT_EQ(Poll(0, 2, reply), kReplyOk);
  const auto sends = stream.HostSends();
  ASSERT_EQ(sends.size(), 4u);
  EXPECT_EQ(sends[0], WrapMbap(0, {0x01, 0x04, 0x00, 0x00, 0x00, 0x02}));
  EXPECT_EQ(sends[1][1], 1);
  EXPECT_EQ(sends[3][0] << 8 | sends[3][1], 0);
}

TEST_F(TcpMaster, ReplySplitOverSegmentsIsReassembled) {
  slave.Config().splitParts = 4;
  slave.Config().splitGapMs = 300;
  Bytes reply;
  EXPECT_EQ(Poll(0, 10, reply), kReplyOk);
  EXPECT_EQ(reply.size(), 22u);
}

TEST_F(TcpMaster, ShortSilentAndClosedReplies) {
  slave.Config().silentEvery = 1;
  Bytes reply;
  int64_t start = clock.NowMs();
  EXPECT_EQ(Poll(0, 1, reply), kReplyNothing);
  EXPECT_EQ(clock.NowMs() - start, 500 + SerialLink::kTcpWaitMs);

  // A header that promises more than ever comes.
  stream.PeerSend({0x00, 0x00, 0x00, 0x00, 0x00, 0x09, 0x01, 0x04, 0x06, 0x13});
  start = clock.NowMs();
  EXPECT_EQ(link.ReceiveRtu(reply, connection.get()), kReplyNothing);
  EXPECT_EQ(clock.NowMs() - start, SerialLink::kTcpWaitMs);

  // A byte count beyond the data of a complete frame.
  stream.PeerSend({0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x01, 0x04, 0x06, 0x13, 0x88});
  EXPECT_EQ(link.ReceiveRtu(reply, connection.get()), kReplyNothing);

  stream.PeerClose();
  start = clock.NowMs();
  EXPECT_EQ(link.ReceiveRtu(reply, connection.get()), kReplyNothing);
  EXPECT_EQ(clock.NowMs(), start);
}

// Before any request went out there is nothing to match: the first frame
// is taken, whatever its identifier.
TEST_F(TcpMaster, WithoutARequestAnyIdentifierIsTakenAndTold) {
  stream.PeerSend({0x12, 0x34, 0x00, 0x00, 0x00, 0x05, 0x01, 0x04, 0x02, 0x13, 0x88,
                   0x00, 0x01, 0x00, 0x00, 0x00, 0x05, 0x01, 0x04, 0x02, 0x00, 0x00});
  Bytes reply;
  EXPECT_EQ(link.ReceiveRtu(reply, connection.get()), kReplyOk);
  EXPECT_EQ(reply, (Bytes{0x01, 0x04, 0x13, 0x88}));
  EXPECT_EQ(link.LastReplyFacts(),
            (ReplyFacts{.transactionId = 0x1234, .byteCount = 2, .protocolId = 0, .address = 1, .function = 4}));
}

// A reply to an earlier request that comes late is passed over: it would
// put another block's bytes on this block's rows.
TEST_F(TcpMaster, RepliesToEarlierRequestsArePassedOver) {
  stream.Attach(nullptr);  // the replies come from the test
  link.SendRtu(1, kFnReadInput, 0, {0, 1}, connection.get());
  link.SendRtu(1, kFnReadInput, 4, {0, 1}, connection.get());
  stream.PeerSend({0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x01, 0x04, 0x02, 0x13, 0x88}, 10);
  stream.PeerSend({0x00, 0x01, 0x00, 0x00, 0x00, 0x05, 0x01, 0x04, 0x02, 0x0F, 0xA0}, 20);
  Bytes reply;
  EXPECT_EQ(link.ReceiveRtu(reply, connection.get()), kReplyOk);
  EXPECT_EQ(reply, (Bytes{0x01, 0x04, 0x0F, 0xA0}));
  EXPECT_EQ(link.LastReplyFacts(),
            (ReplyFacts{.transactionId = 1, .byteCount = 2, .protocolId = 0, .address = 1, .function = 4}));

  // Only stale frames: the wait runs out.
  link.SendRtu(1, kFnReadInput, 0, {0, 1}, connection.get());
  stream.PeerSend({0x00, 0x01, 0x00, 0x00, 0x00, 0x05, 0x01, 0x04, 0x02, 0x0F, 0xA0});
  const int64_t start = clock.NowMs();
  reply.clear();
  EXPECT_EQ(link.ReceiveRtu(reply, connection.get()), kReplyNothing);
  EXPECT_EQ(clock.NowMs() - start, SerialLink::kTcpWaitMs);
}

// Bytes that arrive with a reply, behind it, are the next receive's.
TEST_F(TcpMaster, FramesBehindTheReplyAreKept) {
  stream.Attach(nullptr);
  link.SendRtu(1, kFnReadInput, 0, {0, 1}, connection.get());
  stream.PeerSend({0x00, 0x00, 0x00, 0x00, 0x00, 0x05, 0x01, 0x04, 0x02, 0x13, 0x88,
                   0x00, 0x01, 0x00, 0x00, 0x00, 0x05, 0x01, 0x04, 0x02, 0x0F, 0xA0});
  Bytes reply;
  EXPECT_EQ(link.ReceiveRtu(reply, connection.get()), kReplyOk);
  EXPECT_EQ(reply, (Bytes{0x01, 0x04, 0x13, 0x88}));
  link.SendRtu(1, kFnReadInput, 4, {0, 1}, connection.get());
  const int64_t start = clock.NowMs();
  reply.clear();
  EXPECT_EQ(link.ReceiveRtu(reply, connection.get()), kReplyOk);
  EXPECT_EQ(reply, (Bytes{0x01, 0x04, 0x0F, 0xA0}));
  EXPECT_EQ(clock.NowMs(), start);

  // A new connection starts with nothing kept.
  stream.PeerSend({0x00, 0x02, 0x00, 0x00, 0x00, 0x05, 0x01, 0x04, 0x02, 0x00, 0x01,
                   0x00, 0x02, 0x00, 0x00, 0x00, 0x05, 0x01, 0x04, 0x02, 0x00, 0x02});
  link.SendRtu(1, kFnReadInput, 4, {0, 1}, connection.get());
  reply.clear();
  EXPECT_EQ(link.ReceiveRtu(reply, connection.get()), kReplyOk);
  link.ForgetTcpInput();
  reply.clear();
  EXPECT_EQ(link.ReceiveRtu(reply, connection.get()), kReplyNothing);
}

TEST_F(TcpMaster, AsciiFormOverTcp) {
  link.SendAscii(1, kFnReadInput, 0x0002, {0, 1}, connection.get());
  const auto sends = stream.HostSends();
  ASSERT_EQ(sends.size(), 1u);
  Bytes body = {0x01};
  for (char c : std::string("0400020001")) body.push_back(static_cast<uint8_t>(c));
  EXPECT_EQ(sends[0], WrapMbap(0, body));
  // The device's answer in the same form, with two check characters.
  Bytes answer = {0x01};
  for (char c : std::string("0402138800")) answer.push_back(static_cast<uint8_t>(c));
  stream.PeerSend(WrapMbap(0, answer));
  Bytes reply;
  EXPECT_EQ(link.ReceiveAscii(reply, connection.get()), kReplyOk);
  EXPECT_EQ(reply, (Bytes{0x01, 0x04, 0x13, 0x88}));
}

}  // namespace
}  // namespace quenor
