// The wake-up into service mode against the simulated transducer on an
// in-memory line, on the virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/core/clock.h"
#include "common/core/memory_line.h"
#include "common/core/serial_link.h"
#include "mirtal/core/service_protocol.h"
#include "tools/sim/transducer_sim.h"
#include "tests/support/recording_service_host.h"

namespace mirtal {
namespace {

using vqd::LineMode;
using vqd::Parity;
using vqd::StopBits;
using vqd::sim::TransducerConfig;
using vqd::sim::TransducerSim;

using RecordingHost = vqd::test::RecordingServiceHost;

// ServiceModeTest runs EnterServiceMode end to end: the port talks to the simulated device over an
// in-memory line, and waits pass on the virtual clock, so the exact millisecond checks are
// repeatable.
class ServiceModeTest : public testing::Test {
 protected:
  // The name must be bound before Open looks it up. A failed ASSERT here makes gtest skip the test
  // body, so no test runs on a port that did not open.
  void SetUp() override {
    opener.Bind("COM3", &line);
    line.Attach(&device);
    ASSERT_EQ(port.Open("COM3"), 1);
  }

  // Zero bytes the PC sent, with their baud and time.
  std::vector<std::pair<uint32_t, int64_t>> Pulses() const {
    // Zero bytes can stand for pulses because the probe is ASCII text and holds none. The log is
    // not cleared between calls, so pulses from repeated calls add up.
    std::vector<std::pair<uint32_t, int64_t>> out;
    for (const auto& s : line.HostLog())
      if (s.byte == 0x00) out.push_back({s.mode.baud, s.timeMs});
    return out;
  }

  // Declaration order matters: useClock and useOpener take the addresses of clock and opener, so
  // each must come after its target and be destroyed before it.
  vqd::VirtualClock clock;
  vqd::ScopedClock useClock{&clock};
  vqd::MemoryLine line;
  vqd::MemoryPortOpener opener;
  vqd::ScopedPortOpener useOpener{&opener};
  TransducerSim device;
  vqd::SerialLink port;
  RecordingHost host;
};

TEST_F(ServiceModeTest, ServiceDeviceWakesWithPulsesAndLeavesTheServiceLine) {
  device.Config().deviceWord = 0x1234;
  const int64_t start = clock.NowMs();
  EXPECT_EQ(EnterServiceMode(port, host), 0x1234);

  // The probe went out first, as 11 characters at 9600,N,7,2.
  const auto& log = line.HostLog();
  // 11 probe characters plus 3 pulses make 14; the check also guards log[0] and the 11-byte read
  // below.
  ASSERT_GE(log.size(), 14u);
  const std::string probe(reinterpret_cast<const char*>(line.HostBytes().data()), 11);
  // The LRC is the two's complement of the byte sum: 0x00 + 0x64 + 0x00 = 0x64, which gives 0x9C.
  EXPECT_EQ(probe, ":0064009C\r\n");
  EXPECT_EQ(vqd::DescribeLineMode(log[0].mode), "9600,N,7,2");

  // Then three pulses at 76800,N,8,1: 75 ms and 200 ms apart.
  const auto pulses = Pulses();
  ASSERT_EQ(pulses.size(), 3u);
  for (const auto& p : pulses) EXPECT_EQ(p.first, 76800u);
  EXPECT_EQ(pulses[1].second - pulses[0].second, 75);
  EXPECT_EQ(pulses[2].second - pulses[1].second, 200);

  EXPECT_EQ(vqd::DescribeLineMode(line.HostMode()), "19200,E,8,1");
  EXPECT_FALSE(line.HostMode().dtr);
  EXPECT_TRUE(line.HostMode().rts);
  EXPECT_EQ(host.calls, (std::vector<std::string>{"SetEthernet(0)", "SetEthernet(0)", "EnableIp(0)", "ResetPorts",
                                                  "FillProtocols"}));
  EXPECT_TRUE(device.InServiceMode());
  // Drain 250 ms, probe 100 ms, pause 800 ms, drain 250 ms, pulses and answer 325 ms.
  EXPECT_NEAR(clock.NowMs() - start, 1726, 5);
}

TEST_F(ServiceModeTest, LegacyDeviceAnswersTheProbeAndGetsNoPulses) {
  device.Config().kind = TransducerConfig::Kind::Legacy;
  // A device that answers the probe ends the call before the pulses, so the line stays in the
  // probe's mode. The second call shows that the result is not remembered: the device sees a
  // second probe.
  EXPECT_EQ(EnterServiceMode(port, host), kNoServiceMode);
  EXPECT_EQ(EnterServiceMode(port, host), kNoServiceMode);
  EXPECT_EQ(device.ProbesSeen(), 2);
  EXPECT_TRUE(Pulses().empty());
  EXPECT_EQ(vqd::DescribeLineMode(line.HostMode()), "9600,N,7,2");
  EXPECT_EQ(host.calls, (std::vector<std::string>{"SetEthernet(0)", "SetEthernet(0)"}));
}

TEST_F(ServiceModeTest, WakeAnswerDecidesTheEthernetVariant) {
  struct Case {
    std::vector<uint8_t> answer;
    bool ethernet;
  };
  // The first two bytes give the device word in every case. Ethernet also needs 'I', 'P' in the
  // next two and a total of 6 or 8 bytes.
  const Case cases[] = {
      {{0x12, 0x34, 'I', 'P', 0, 0, 0, 0}, true},
      {{0x12, 0x34, 'I', 'P', 0, 0}, true},
      {{0x12, 0x34, 'I', 'P', 0, 0, 0}, false},  // 7 bytes: not the Ethernet form
      {{0x12, 0x34, 'I', 'X', 0, 0, 0, 0}, false},
      {{0x12, 0x34}, false},
  };
  for (const Case& c : cases) {
    device.Config().wakeAnswerOverride = c.answer;
    // Clearing the calls keeps index 2 below on this round's EnableIp, after the two SetEthernet
    // calls.
    host.calls.clear();
    EXPECT_EQ(EnterServiceMode(port, host), 0x1234);
    EXPECT_EQ(host.ethernet, c.ethernet) << c.answer.size() << " bytes";
    EXPECT_EQ(host.calls[2], c.ethernet ? "EnableIp(1)" : "EnableIp(0)");
    clock.RunFor(1000);
  }
}

// The 300 ms delay places the characters after the opening 250 ms drain and inside the 100 ms wait
// for the probe's answer. Sent much earlier, they would be drained and never judged as an answer.
TEST_F(ServiceModeTest, AnOddProbeAnswerStillGetsTheDrainBeforeThePulses) {
  // Five characters arrive while the probe's answer is awaited: no MODBUS
  // ASCII transducer, so the pulses follow; the drain before them skips
  // its wait for first bytes but still re-reads after 25 ms.
  line.DeviceSend({':', '0', '1', '\r', '\n'}, TransducerSim::AsciiMode(), 300);
  EXPECT_NE(EnterServiceMode(port, host), kNoServiceMode);
  const int64_t probeSent = line.HostLog().front().timeMs;
  const auto pulses = Pulses();
  ASSERT_EQ(pulses.size(), 3u);
  // 100 ms for the answer, 800 ms pause, 25 ms drain.
  EXPECT_EQ(pulses[0].second - probeSent, 925);
}

TEST_F(ServiceModeTest, AnswerFFFFAtFastPulsesLeadsToSlowPulses) {
  device.Config().slowWakeOnly = true;
  device.Config().deviceWord = 0x0A0B;
  EXPECT_EQ(EnterServiceMode(port, host), 0x0A0B);
  const auto pulses = Pulses();
  ASSERT_EQ(pulses.size(), 6u);
  // The order counts as well as the total: the fast round fills entries 0 to 2 and the slow round
  // 3 to 5.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pulses[i].first, 76800u);
  for (int i = 3; i < 6; ++i) EXPECT_EQ(pulses[i].first, 4800u);
  EXPECT_EQ(vqd::DescribeLineMode(line.HostMode()), "19200,E,8,1");
}

TEST_F(ServiceModeTest, SilenceCostsAboutTwoSecondsPerCall) {
  device.Config().kind = TransducerConfig::Kind::Silent;
  const int64_t start = clock.NowMs();
  EXPECT_EQ(EnterServiceMode(port, host), kNoServiceMode);
  EXPECT_EQ(EnterServiceMode(port, host), kNoServiceMode);
  const int64_t spent = clock.NowMs() - start;
  EXPECT_GT(spent, 3900);
  EXPECT_LT(spent, 4300);
  // Two calls, each with three fast and three slow pulses, make 12.
  EXPECT_EQ(Pulses().size(), 12u);
  EXPECT_EQ(vqd::DescribeLineMode(line.HostMode()), "19200,E,8,1");
}

// Length alone does not decide: {0x12, 0x34} is accepted as a word in the Ethernet cases. One byte
// is too few for a word, while two 0xFF bytes form 0xFFFF, which counts as silence.
TEST_F(ServiceModeTest, ShortAnswersCountAsNoAnswer) {
  for (const std::vector<uint8_t>& answer : {std::vector<uint8_t>{0x12}, std::vector<uint8_t>{0xFF, 0xFF}}) {
    device.Config().wakeAnswerOverride = answer;
    EXPECT_EQ(EnterServiceMode(port, host), kNoServiceMode);
    clock.RunFor(1000);
  }
}

TEST_F(ServiceModeTest, WrongFramingOnTheLineReadsAsFF) {
  // A device answering at another baud than the PC listens with is garbled.
  device.Config().kind = TransducerConfig::Kind::Silent;
  ASSERT_EQ(port.SetMode("9600,N,8,1"), 1);
  LineMode other;
  other.baud = 19200;
  // Garbling keeps the byte count, so a two-byte word heard at the wrong speed reads as 0xFFFF,
  // the value that EnterServiceMode takes for no answer.
  line.DeviceSend({0x12, 0x34}, other);
  EXPECT_EQ(port.ReadAvailable(16), (std::vector<uint8_t>{0xFF, 0xFF}));
}

TEST_F(ServiceModeTest, ClosedPortGetsNoAnswerWithoutCrashing) {
  port.Close();
  EXPECT_EQ(EnterServiceMode(port, host), kNoServiceMode);
}

TEST(ServiceFrames, IdentifyAndPasswordProbeBytes) {
  // Both framings carry the body 01 64 00 00. The ASCII LRC is 0x9B here, not the wake-up probe's
  // 0x9C, because the address 0x01 raises the sum to 0x65.
  EXPECT_EQ(IdentifyRequest(true, 0), (std::vector<uint8_t>{0x01, 0x64, 0x00, 0x00, 0x40, 0x07}));
  const std::vector<uint8_t> ascii = IdentifyRequest(false, 0);
  EXPECT_EQ(std::string(ascii.begin(), ascii.end()), ":016400009B\r\n");
  EXPECT_EQ(PasswordProbe(), (std::vector<uint8_t>{0x01, 0x65, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x17, 0xB5}));
}

}  // namespace
}  // namespace mirtal
