// The simulated transducer's answers to identify requests, as the
// configurator's later transactions rely on them.
#include <gtest/gtest.h>

#include "common/core/checksum.h"
#include "common/core/clock.h"
#include "common/core/memory_line.h"
#include "common/core/serial_link.h"
#include "mirtal/core/service_protocol.h"
#include "tools/sim/transducer_sim.h"
#include "tests/support/recording_service_host.h"

namespace vqd::sim {
namespace {

using Host = vqd::test::RecordingServiceHost;

class SimIdentify : public testing::Test {
 protected:
  void SetUp() override {
    opener.Bind("COM1", &line);
    line.Attach(&device);
    device.Config().deviceId = 0x0104;
    device.Config().image = {0xAA, 0xBB, 0xCC};
    ASSERT_EQ(port.Open("COM1"), 1);
  }
  std::vector<uint8_t> Ask(const std::vector<uint8_t>& frame) {
    port.Write(frame);
    clock.SleepMs(50);
    return port.ReadAvailable(4096);
  }

  VirtualClock clock;
  ScopedClock useClock{&clock};
  MemoryLine line;
  MemoryPortOpener opener;
  ScopedPortOpener useOpener{&opener};
  TransducerSim device;
  SerialLink port;
  Host host;
};

TEST_F(SimIdentify, RtuInServiceModeRefusesAnotherIdAndSendsTheImage) {
  ASSERT_NE(mirtal::EnterServiceMode(port, host), mirtal::kNoServiceMode);
  std::vector<uint8_t> refusal = Ask(mirtal::IdentifyRequest(true, 0));
  EXPECT_TRUE(CheckRtuCrc(refusal));
  refusal.resize(refusal.size() - 2);
  EXPECT_EQ(refusal, (std::vector<uint8_t>{0x01, 0xE4, 0x01, 0x04}));

  std::vector<uint8_t> image = Ask(mirtal::IdentifyRequest(true, 0x0104));
  EXPECT_TRUE(CheckRtuCrc(image));
  image.resize(image.size() - 2);
  EXPECT_EQ(image, (std::vector<uint8_t>{0x01, 0x64, 0xAA, 0xBB, 0xCC}));
}

TEST_F(SimIdentify, ServiceModeLapsesAndRtuRequestsGoUnanswered) {
  device.Config().serviceModeMs = 9000;
  ASSERT_NE(mirtal::EnterServiceMode(port, host), mirtal::kNoServiceMode);
  clock.SleepMs(9500);
  EXPECT_TRUE(Ask(mirtal::IdentifyRequest(true, 0x0104)).empty());
}

TEST_F(SimIdentify, LegacyAnswersInModbusAscii) {
  device.Config().kind = TransducerConfig::Kind::Legacy;
  ASSERT_EQ(mirtal::EnterServiceMode(port, host), mirtal::kNoServiceMode);
  const std::vector<uint8_t> reply = Ask(mirtal::IdentifyRequest(false, 0x0104));
  EXPECT_EQ(std::string(reply.begin(), reply.end()), ":0164AABBCC6A\r\n");
}

// The command prints the log as it grows, however long the simulator runs.
TEST(SimLog, ReadOutGoesOnPastTheEntriesKept) {
  TransducerSim device;
  // A MODBUS ASCII frame with a bad LRC: one log entry each.
  auto badFrame = [&] {
    for (char c : std::string(":0064009D\r\n")) device.Receive(static_cast<uint8_t>(c), TransducerSim::AsciiMode());
  };
  size_t place = 0;
  int printed = 0;
  for (int round = 0; round < 30; ++round) {
    for (int i = 0; i < 100; ++i) badFrame();
    const std::vector<std::string> entries = device.LogSince(place);
    ASSERT_EQ(entries.size(), 100u) << "round " << round;
    EXPECT_EQ(entries.back(), "MODBUS ASCII frame with a bad LRC ignored");
    printed += static_cast<int>(entries.size());
  }
  EXPECT_EQ(printed, 3000);
  EXPECT_TRUE(device.LogSince(place).empty());

  // A reader that falls behind by more than is kept gets the entries kept.
  for (int i = 0; i < 1500; ++i) badFrame();
  EXPECT_EQ(device.LogSince(place).size(), 1000u);
  EXPECT_TRUE(device.LogSince(place).empty());
}

}  // namespace
}  // namespace vqd::sim
