// End to end in real time: the wake-up over a real pseudo-terminal, with the
// simulated transducer served by the same code as the vqd-sim command.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/core/serial_link.h"
#include "common/core/termios_port.h"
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

// The terminal's exclusive flag (which keeps out everybody but root).
bool Exclusive(int fd) {
  int flag = 0;
  EXPECT_EQ(ioctl(fd, TIOCGEXCL, &flag), 0);
  return flag != 0;
}

TEST_F(PtyTransducer, TerminalOfAProgramThatDiedCanBeOpenedAgain) {
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;
  const int probe = open(server.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(probe, 0);

  // While a program holds the terminal it stays exclusive.
  {
    auto held = OpenTermiosPort(server.SlavePath());
    ASSERT_NE(held, nullptr);
    server.Serve(20);
    EXPECT_TRUE(Exclusive(probe));
  }
  EXPECT_FALSE(Exclusive(probe));

  // A program that dies holding it does not close it in order.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(OpenTermiosPort(server.SlavePath()).release() ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  ASSERT_TRUE(Exclusive(probe));

  server.Serve(20);
  EXPECT_FALSE(Exclusive(probe));
  SerialLink port;
  EXPECT_EQ(port.Open(server.SlavePath()), 1);
  close(probe);
}

}  // namespace
}  // namespace vqd::sim
