// End to end in real time: the wake-up over a real pseudo-terminal, with the
// simulated transducer served by the same code as the vqd-sim command.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/core/serial_link.h"
#include "mirtal/core/service_protocol.h"
#include "tools/sim/pty_server.h"
#include "tools/sim/transducer_sim.h"
#include "tests/support/recording_service_host.h"

namespace vqd::sim {
namespace {

using Host = vqd::test::RecordingServiceHost;

class PtyTransducer : public testing::Test {
 protected:
  void StartServer() {
    std::string error;
    ASSERT_TRUE(server.Start(error)) << error;
    thread = std::thread([this] {
      while (!stop) server.Serve(20);
    });
  }
  void TearDown() override {
    stop = true;
    if (thread.joinable()) thread.join();
  }

  TransducerSim device;
  PtyServer server{device};
  std::atomic<bool> stop{false};
  std::thread thread;
};

TEST_F(PtyTransducer, WakesIntoServiceModeOverAPseudoTerminal) {
  device.Config().deviceWord = 0x2A01;
  device.Config().ethernet = true;
  StartServer();
  SerialLink port;
  ASSERT_EQ(port.Open(server.SlavePath()), 1);
  Host host;
  EXPECT_EQ(mirtal::EnterServiceMode(port, host), 0x2A01);
  EXPECT_TRUE(host.ethernet);
  EXPECT_EQ(port.LastMode().baud, 19200u);
}

TEST_F(PtyTransducer, LegacyTransducerAnswersTheProbe) {
  device.Config().kind = TransducerConfig::Kind::Legacy;
  StartServer();
  SerialLink port;
  ASSERT_EQ(port.Open(server.SlavePath()), 1);
  Host host;
  EXPECT_EQ(mirtal::EnterServiceMode(port, host), mirtal::kNoServiceMode);
  stop = true;
  thread.join();
  EXPECT_EQ(device.ProbesSeen(), 1);
  EXPECT_EQ(device.WakeUps(), 0);
}

}  // namespace
}  // namespace vqd::sim
