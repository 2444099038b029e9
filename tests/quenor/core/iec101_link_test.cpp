// The IEC 60870-5-101 primary station: its frames byte by byte, the
// answer checks, and polls, clock synchronisation and delay measurement
// against the simulated secondary station on the in-memory line, on the
// virtual clock.
#include "quenor/core/iec101_link.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/core/clock.h"
#include "common/core/format.h"
#include "common/core/memory_line.h"
#include "tests/support/net_time.h"
#include "tests/support/iec_rows.h"
#include "tools/sim/iec101_sim.h"
#include "tools/sim/modbus_slave.h"

namespace quenor {
namespace {

using Bytes = std::vector<uint8_t>;

using vqd::test::RowsOf;

TEST(Iec101Frames, FixedAndVariableFramesWithTheFcbRule) {
  EXPECT_EQ(BuildFixedFrame(kCtrlRequestStatus, 1, 1), (Bytes{0x10, 0x49, 0x01, 0x4A, 0x16}));
  EXPECT_EQ(BuildFixedFrame(kCtrlClass2, 0x0102, 2), (Bytes{0x10, 0x5B, 0x02, 0x01, 0x5E, 0x16}));
  // Interrogation of group 2, common address 1, IOA 0 of 2 octets, cause of 2 octets.
  const Bytes asdu = [] {
    Bytes a = BuildAsduHeader(kTypeInterrogation, kCauseActivation, 1, 0, {2, 1, 2});
    a.push_back(22);
    return a;
  }();
  EXPECT_EQ(asdu, (Bytes{100, 1, 6, 2, 1, 0, 0, 22}));
  const Bytes f = BuildVariableFrame(0x73, 1, 1, asdu);
  EXPECT_EQ(f.size(), 6u + 2 + asdu.size());
  EXPECT_EQ(f[1], f.size() - 6);
  EXPECT_TRUE(Ft12FrameValid(f, 1));
  Bytes broken = f;
  broken[7] ^= 1;
  EXPECT_FALSE(Ft12FrameValid(broken, 1));
}

TEST(Iec101Frames, AnswerStatuses) {
  auto fixed = [](uint8_t c) { return BuildFixedFrame(c, 1, 1); };
  auto variable = [](uint8_t c, uint8_t causeOctet) { return BuildVariableFrame(c, 1, 1, {100, 1, causeOctet, 1, 0, 0, 20}); };
  struct Case {
    const char* what;
    Bytes answer;
    ReplyStatus status;
    bool userData;
    bool acd;
    bool noData;
  };
  Bytes badEnd = fixed(0x00);
  badEnd.back() = 0x17;
  Bytes badSum = fixed(0x00);
  badSum[3] ^= 1;
  const Case cases[] = {
      {"nothing", {}, kReplyNothing, false, false, false},
      {"single E5: no data", {0xE5}, kReplySingleE5, false, false, true},
      {"two bytes", {0xE5, 0xE5}, kReplyShort, false, false, false},
      {"bad start", {0x11, 0x00, 0x01, 0x01, 0x16}, kReplyBadStart, false, false, false},
      {"checksum", badSum, kReplyBadChecksum, false, false, false},
      {"end byte", badEnd, kReplyBadEnd, false, false, false},
      {"ACK", fixed(0x00), kReplyOk, false, false, false},
      {"ACK with ACD", fixed(0x20), kReplyOk, false, true, false},
      {"link status", fixed(0x0B), kReplyOk, false, false, false},
      {"link status with DFC", fixed(0x1B), kReplyUnexpected, false, false, false},
      {"no data, fixed", fixed(0x09), kReplyNegativeAck, false, false, true},
      {"no data with ACD", fixed(0x29), kReplyNegativeAck, false, true, true},
      {"link busy is a negative acknowledgement", fixed(0x01), kReplyNegativeAck, false, false, false},
      {"no data, variable: its cause", variable(0x09, 47), 47, false, false, false},
      {"the cause's flags are masked", variable(0x09, 0x6F), 47, false, false, false},
      {"user data", variable(0x08, 7), kReplyOk, true, false, false},
      {"user data with ACD", variable(0x28, 7), kReplyOk, true, true, false},
      {"user data with DFC", variable(0x18, 7), kReplyOk, true, false, false},
      {"user data with ACD and DFC", variable(0x38, 7), kReplyOk, true, true, false},
      {"a primary's frame is no user data", variable(0x48, 7), kReplyNoLink, false, false, false},
  };
  for (const Case& c : cases) {
    const Iec101Answer a = JudgeIec101Answer(c.answer, 1);
    EXPECT_EQ(a.status, c.status) << c.what;
    EXPECT_EQ(a.userData, c.userData) << c.what;
    EXPECT_EQ(a.acd, c.acd) << c.what;
    EXPECT_EQ(a.noData, c.noData) << c.what;
  }
}

// The delay acquisition's answers for every field size: the first one, and
// the activation confirmation with the device's time where the sizes put it.
TEST(Iec101Frames, DelayAnswersForEveryFieldSize) {
  bool acd = true;
  EXPECT_TRUE(IsDelayAcknowledgement({0xE5}, 1, acd));
  EXPECT_FALSE(acd);
  EXPECT_TRUE(IsDelayAcknowledgement(BuildFixedFrame(0x00, 0x0102, 2), 2, acd));
  EXPECT_TRUE(IsDelayAcknowledgement(BuildFixedFrame(0x20, 1, 1), 1, acd));
  EXPECT_TRUE(acd);
  EXPECT_FALSE(IsDelayAcknowledgement(BuildFixedFrame(0x00, 1, 1), 2, acd));  // a link address too short
  EXPECT_FALSE(IsDelayAcknowledgement(BuildFixedFrame(0x09, 1, 1), 1, acd));
  EXPECT_FALSE(IsDelayAcknowledgement({0xE5, 0xE5}, 1, acd));
  for (uint8_t address : {1, 2}) {
    for (uint8_t cause : {1, 2}) {
      for (uint8_t ioa : {1, 2, 3}) {
        const IecAsduSizes sizes{cause, address, ioa};
        SCOPED_TRACE(testing::Message() << int(address) << int(cause) << int(ioa));
        Bytes asdu = BuildAsduHeader(kTypeDelayAcquisition, kCauseActivationCon, 1, 0, sizes);
        asdu.insert(asdu.end(), {0x34, 0x12});
        const Bytes con = BuildVariableFrame(0x08, 1, address, asdu);
        EXPECT_EQ(DelayConfirmationLength(sizes), con.size());
        EXPECT_EQ(DelayConfirmationTime(con, sizes), 0x1234);
        Bytes broken = con;
        broken[broken.size() - 2] ^= 1;
        EXPECT_FALSE(DelayConfirmationTime(broken, sizes));
        EXPECT_FALSE(DelayConfirmationTime(Bytes(con.begin(), con.end() - 1), sizes));
      }
    }
  }
  // With a cause of one octet: 2 * (link address + 6) + IOA.
  EXPECT_EQ(DelayConfirmationLength({1, 1, 2}), 2u * (1 + 6) + 2);
}

TEST(Iec101Frames, CollectorFindsFramesInAByteStream) {
  Ft12Collector c(1);
  Bytes stream = {0x00, 0xE5};
  const Bytes fixed = BuildFixedFrame(0x5B, 1, 1);
  const Bytes var = BuildVariableFrame(0x53, 1, 1, {103, 1, 6, 1, 0, 0, 1, 2, 3, 4, 5, 6, 7});
  stream.insert(stream.end(), fixed.begin(), fixed.end());
  stream.insert(stream.end(), var.begin(), var.end());
  std::vector<Bytes> frames;
  for (uint8_t b : stream)
    if (c.Push(b) == Ft12Collector::Result::Frame) frames.push_back(c.Frame());
  EXPECT_EQ(frames, (std::vector<Bytes>{{0xE5}, fixed, var}));
}

class Iec101Poll : public testing::Test {
 protected:
  Iec101Poll() {
    opener.Bind("COM3", &line);
    line.Attach(&sim);
    EXPECT_EQ(port.Open("COM3"), 1);
    EXPECT_EQ(port.SetMode("9600,ЧЕТ,8,1"), 1);
    link.SetPort(&port);
    settings.ioaSize = 2;
  }
  void Begin(IecPollMode mode, uint8_t group = 0) {
    settings.group = group;
    BeginIecPoll(link.setup, link.reception, RowsOf(slave), {}, mode, group, 3, 0, settings.Sizes());
  }
  // Ticks of the poll period until a batch comes; its answer. Each tick
  // takes the answer and sends the next request.
  Bytes TickUntilBatch(IecPollMode mode, int maxTicks = 40) {
    for (int i = 0; i < maxTicks; ++i) {
      clock.SleepMs(500);
      Bytes reply;
      const ReplyStatus s = link.Receive(reply, settings);
      SendIec101PollRequest(link, 1, settings, mode, 0x0000, 1);
      if (s != kReplyOk) {
        ADD_FAILURE() << "status " << int(s);
        return {};
      }
      if (!reply.empty()) return reply;
    }
    return {};
  }
  // Start as the dialog runs it: the input emptied first.
  Iec101StartOutcome Start(IecPollMode mode) {
    port.EmptyInput();
    return StartIec101Poll(link, 1, settings, mode, 0, false, 1);
  }
  Bytes Values(size_t rows) {
    Bytes v;
    for (size_t i = 0; i < rows; ++i) {
      const auto value = static_cast<uint16_t>(slave.ValueOf(slave.Config().map[i]));
      v.push_back(static_cast<uint8_t>(value >> 8));
      v.push_back(static_cast<uint8_t>(value));
    }
    return v;
  }

  vqd::VirtualClock clock;
  vqd::ScopedClock useClock{&clock};
  vqd::MemoryLine line;
  vqd::MemoryPortOpener opener;
  vqd::ScopedPortOpener useOpener{&opener};
  vqd::sim::ModbusSlave slave;
  vqd::sim::Iec101Sim sim{slave, {}};
  SerialLink port;
  Iec101Link link;
  Iec101Settings settings;
};

TEST_F(Iec101Poll, StationInterrogationBringsABatchAndItsTermination) {
  Begin(kIecPollGroup);
  const Iec101StartOutcome start = StartIec101Poll(link, 1, settings, kIecPollGroup, 0, false, 1);
  ASSERT_EQ(start.result, Iec101StartResult::Polling);
  const Bytes sent = line.HostBytes();
  // Link status, reset, then the interrogation with FCB 1 (the first after the reset).
  EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 10), (Bytes{0x10, 0x49, 1, 0x4A, 0x16, 0x10, 0x40, 1, 0x41, 0x16}));
  EXPECT_EQ(sent[14], 0x73);
  const Bytes batch = TickUntilBatch(kIecPollGroup);
  ASSERT_FALSE(batch.empty());
  EXPECT_EQ(batch[0], 0);
  EXPECT_EQ(batch.size(), 2 + 2 * slave.Config().map.size());
  EXPECT_EQ(link.reception.cause, 20);
  // The activation termination follows.
  for (int i = 0; i < 10 && link.reception.cause != kCauseActivationTerm; ++i) TickUntilBatch(kIecPollGroup, 1);
  EXPECT_EQ(link.reception.type, kTypeInterrogation);
  EXPECT_EQ(link.reception.cause, kCauseActivationTerm);
}

TEST_F(Iec101Poll, LinkLevelAndReadModes) {
  Begin(kIecPollLinkLevel);
  ASSERT_EQ(StartIec101Poll(link, 1, settings, kIecPollLinkLevel, 0, false, 1).result, Iec101StartResult::Polling);
  const Bytes batch = TickUntilBatch(kIecPollLinkLevel);
  ASSERT_GE(batch.size(), 8u);
  const Bytes now = Values(3);
  for (size_t i = 0; i < 6; i += 2) {  // readings move slowly
    EXPECT_NEAR(batch[2 + i] << 8 | batch[3 + i], now[i] << 8 | now[i + 1], 100) << i;
  }
  Begin(kIecPollRead);
  sim.Station().Config().objectsPerAsdu = 3;
  ASSERT_EQ(Start(kIecPollRead).result, Iec101StartResult::Polling);
  // The read goes out with the class-2 function code, cause 5.
  const Bytes sent = line.HostBytes();
  EXPECT_EQ(Bytes(sent.end() - 10, sent.end() - 2), (Bytes{0x5B, 1, 102, 1, 5, 1, 0, 0}));
  clock.SleepMs(500);
  Bytes reply;
  EXPECT_EQ(link.Receive(reply, settings), kReplyOk);  // the deactivation's confirmation comes first
  EXPECT_EQ(link.reception.cause, kCauseDeactivationCon);
  SendIec101PollRequest(link, 1, settings, kIecPollRead, 0, 1);
  clock.SleepMs(500);
  EXPECT_EQ(link.Receive(reply, settings), kReplyOk);
  EXPECT_EQ(link.reception.cause, kCauseRequest);
  EXPECT_EQ(link.reception.lastIoa, 2u);  // a block of three from IOA 0
}

// "No data" (0xE5 or FC 9) keeps its status for the exchanges, and is a
// tick without new values for the poll.
TEST_F(Iec101Poll, SingleCharacterAndNegativeAnswers) {
  Begin(kIecPollLinkLevel);
  ASSERT_EQ(StartIec101Poll(link, 1, settings, kIecPollLinkLevel, 0, false, 1).result, Iec101StartResult::Polling);
  clock.SleepMs(500);
  Bytes reply;
  EXPECT_EQ(link.Receive(reply, settings), kReplyOk);
  sim.Config().noData = true;
  for (uint8_t bits : {0x04, 0x00}) {
    sim.Config().singleCharBits = bits;
    link.RequestClass2(1, settings, 1);
    clock.SleepMs(500);
    EXPECT_EQ(link.Receive(reply, settings), bits ? kReplySingleE5 : kReplyNegativeAck);
    EXPECT_TRUE(link.LastAnswer().noData);
    link.RequestClass2(1, settings, 1);
    clock.SleepMs(500);
    EXPECT_EQ(ReceiveIec101PollAnswer(link, reply, settings), kReplyOk);
    EXPECT_TRUE(reply.empty());
  }
  sim.Config().singleCharBits = 0;
  // A refused interrogation: the device acknowledges the command, and its
  // refusal, fetched at the next tick, gives its cause as the status.
  sim.Config().noData = false;
  struct Case {
    const char* what;
    bool negative;
    uint8_t refuse;
    ReplyStatus status;
  };
  const Case cases[] = {
      {"refused: unknown address", false, 47, 47},
      {"a negative activation confirmation is no confirmation", true, 0, kReplyNotConfirmed},
      {"refused: unknown common address (without a text of its own)", false, 46, kReplyNotConfirmed},
  };
  for (const Case& c : cases) {
    sim.Station().Config().refuseCause = c.refuse;
    sim.Station().Config().negative = c.negative;
    ASSERT_EQ(Start(kIecPollGroup).result, Iec101StartResult::Polling) << c.what;
    clock.SleepMs(500);
    EXPECT_EQ(link.Receive(reply, settings), c.status) << c.what;
  }
  // A silent device fails the link initialisation.
  sim.Config().silent = true;
  EXPECT_EQ(StartIec101Poll(link, 1, settings, kIecPollGroup, 0, false, 1).result, Iec101StartResult::LinkInitFailed);
}

// User data with ACD set is parsed, and the next request asks for class 1
// (FCB as for class 2). A station that keeps its command answers in class 1
// brings the interrogation's confirmation, values and termination so; one
// that sets ACD in every answer and keeps one queue is read all the same.
TEST_F(Iec101Poll, ClassOneDataAnnouncedByAcd) {
  const Bytes class1 = BuildFixedFrame(kCtrlClass1, 1, 1), class1Fcb = BuildFixedFrame(kCtrlClass1 | kFcbBit, 1, 1);
  const auto count = [](const Bytes& sent, const Bytes& frame) {
    size_t n = 0;
    for (auto it = sent.begin(); (it = std::search(it, sent.end(), frame.begin(), frame.end())) != sent.end(); ++it)
      ++n;
    return n;
  };
  sim.Config().class1 = true;
  Begin(kIecPollGroup);
  ASSERT_EQ(StartIec101Poll(link, 1, settings, kIecPollGroup, 0, false, 1).result, Iec101StartResult::Polling);
  EXPECT_TRUE(link.Class1Waiting());  // the interrogation's acknowledgement said so
  const Bytes batch = TickUntilBatch(kIecPollGroup);
  ASSERT_EQ(batch.size(), 2 + 2 * slave.Config().map.size());
  EXPECT_EQ(link.reception.cause, 20);
  for (int i = 0; i < 10 && link.reception.cause != kCauseActivationTerm; ++i) TickUntilBatch(kIecPollGroup, 1);
  EXPECT_EQ(link.reception.cause, kCauseActivationTerm);
  EXPECT_FALSE(link.Class1Waiting());
  const Bytes sent = line.HostBytes();
  EXPECT_GE(count(sent, class1), 2u);
  EXPECT_GE(count(sent, class1Fcb), 2u);

  sim.Config().class1 = false;
  sim.Config().acd = true;
  Begin(kIecPollLinkLevel);
  line.ClearHostLog();
  ASSERT_EQ(Start(kIecPollLinkLevel).result, Iec101StartResult::Polling);
  EXPECT_EQ(TickUntilBatch(kIecPollLinkLevel).size(), 2 + 2 * slave.Config().map.size());
  EXPECT_EQ(count(line.HostBytes(), BuildFixedFrame(kCtrlClass2, 1, 1)) +
                count(line.HostBytes(), BuildFixedFrame(kCtrlClass2 | kFcbBit, 1, 1)),
            0u);
}

TEST_F(Iec101Poll, ClockSynchronisationNeedsThePositiveConfirmation) {
  Begin(kIecPollLinkLevel);
  clock.SetUtc(vqd::test::Utc(2025, 3, 8, 10, 5, 29, 400));
  IecExchangeOutcome o = SyncClockIec101(link, 1, settings, 1);
  EXPECT_EQ(o.result, IecExchangeResult::Confirmed);
  EXPECT_EQ(slave.DeviceTime().minute, 5);
  // The clock command went out at the start of a second: 10:05:30.000.
  const Bytes sent = line.HostBytes();
  const size_t at = [&] {
    for (size_t i = 0; i + 5 < sent.size(); ++i)
      if (sent[i] == 0x68 && sent[i + 6] == kTypeClockSync) return i;
    return sent.size();
  }();
  ASSERT_LT(at + 20, sent.size());
  EXPECT_EQ(Bytes(sent.begin() + at + 6, sent.begin() + at + 19),
            (Bytes{103, 1, 6, 1, 0, 0, 0x30, 0x75, 5, 10, 6 * 32 + 8, 3, 25}));

  struct Case {
    const char* what;
    bool negative;
    uint8_t refuse;
    bool noConfirmation;
    ReplyStatus status;
  };
  const Case cases[] = {
      {"negative confirmation", true, 0, false, kCauseActivationCon},
      {"refused: unknown address", false, 47, false, 47},
      {"no confirmation (class 2 answered with E5)", false, 0, true, kReplySingleE5},
  };
  for (const Case& c : cases) {
    sim.Station().Config().negative = c.negative;
    sim.Station().Config().refuseCause = c.refuse;
    sim.Config().singleCharBits = c.noConfirmation ? 0x04 : 0;
    sim.Config().noData = c.noConfirmation;
    o = SyncClockIec101(link, 1, settings, 1);
    EXPECT_EQ(o.result, IecExchangeResult::Refused) << c.what;
    EXPECT_EQ(o.status, c.status) << c.what;
  }
  // A station that keeps its confirmation in class 1 (ACD in the
  // acknowledgement): it is fetched with a class-1 request.
  sim.Station().Config() = {};
  sim.Config() = {};
  sim.Config().class1 = true;
  EXPECT_EQ(SyncClockIec101(link, 1, settings, 1).result, IecExchangeResult::Confirmed);
  sim.Config() = {};
  sim.Config().silent = true;
  EXPECT_EQ(SyncClockIec101(link, 1, settings, 1).result, IecExchangeResult::LinkStatusFailed);
}

TEST_F(Iec101Poll, DelayMeasurement) {
  Begin(kIecPollLinkLevel);
  sim.Config().answerDelayMs = 34;
  const IecExchangeOutcome o = MeasureDelayIec101(link, 1, settings, 1);
  ASSERT_EQ(o.result, IecExchangeResult::Confirmed);
  EXPECT_EQ(o.delayMs, 17);
  // The measured delay goes back as C_CD_NA_1, cause 3, CP16Time2a 0x11 0x00.
  const Bytes sent = line.HostBytes();
  EXPECT_EQ(Bytes(sent.end() - 10, sent.end() - 2), (Bytes{106, 1, 3, 1, 0, 0, 0x11, 0x00}));
  size_t next = 0;
  bool logged = false;
  for (const std::string& l : sim.LogSince(next)) logged = logged || l == "transmission delay 17 ms";
  EXPECT_TRUE(logged);
}

// Every field size, the acknowledgement as a fixed frame or as 0xE5, the
// confirmation in class 2 or (the acknowledgement's ACD says so) in class 1.
TEST_F(Iec101Poll, DelayMeasurementWithEveryFieldSize) {
  for (uint8_t address : {1, 2}) {
    for (uint8_t cause : {1, 2}) {
      for (uint8_t ioa : {1, 2, 3}) {
        for (const bool e5 : {false, true}) {
          for (const bool class1 : {false, true}) {
            SCOPED_TRACE(testing::Message() << "address " << int(address) << " cause " << int(cause) << " IOA "
                                            << int(ioa) << (e5 ? " E5" : "") << (class1 ? " class 1" : ""));
            vqd::sim::Iec101SimConfig c;
            c.station.sizes = {cause, address, ioa};
            c.station.commonAddress = 0x0102 & (address == 2 ? 0xFFFF : 0xFF);
            c.answerDelayMs = 34;
            c.singleCharBits = e5 ? 0x01 : 0;
            c.class1 = class1;
            vqd::sim::Iec101Sim station(slave, c);
            line.Attach(&station);
            Iec101Settings s;
            s.commonAddressSize = address;
            s.causeSize = cause;
            s.ioaSize = ioa;
            line.ClearHostLog();
            const IecExchangeOutcome o = MeasureDelayIec101(link, c.station.commonAddress, s, 1);
            EXPECT_EQ(o.result, IecExchangeResult::Confirmed);
            EXPECT_EQ(o.delayMs, 17);
            // The confirmation was fetched with a request of its class (FCB
            // 0 after the command's FCB 1).
            const Bytes request = BuildFixedFrame(class1 ? kCtrlClass1 : kCtrlClass2, c.station.commonAddress, address);
            const Bytes sent = line.HostBytes();
            EXPECT_NE(std::search(sent.begin(), sent.end(), request.begin(), request.end()), sent.end());
            size_t next = 0;
            bool logged = false;
            for (const std::string& l : station.LogSince(next)) logged = logged || l == "transmission delay 17 ms";
            EXPECT_TRUE(logged);
          }
        }
      }
    }
  }
  line.Attach(&sim);
}

}  // namespace
}  // namespace quenor
