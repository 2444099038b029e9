#include "common/core/port_map.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/core/serial_link.h"
#include "tests/support/scoped_env.h"

namespace vqd {
namespace {

using test::ScopedEnv;

// A temporary folder tmp/ with the port folder tmp/ports/ in it and a
// pseudo-terminal to link to.
class PortFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(tmp_.empty());
    folder_ = tmp_ + "/ports/";
    ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0);
    pty_ = ttyname(slave_);
    Link(pty_, "COM3");
    Link("COM3", "COM6");              // relative link to a link
    Link(pty_, "COM1");                // an entry wins over /dev/ttyS0
    Link(tmp_ + "/gone", "COM5");      // dangling
    Touch(folder_ + "COM4");           // no link at all
    Touch(tmp_ + "/x");                // outside the folder
    Link(pty_, "НЕТ");                 // any name may have an entry
    Link(tmp_ + "/gone", "com1");      // names differing in case only: the
                                       // exact one first, else the first in order
    env_.emplace("VQD_PORTS", folder_.c_str());
  }
  void TearDown() override {
    env_.reset();
    close(master_);
    close(slave_);
  }
  void Link(const std::string& target, const std::string& name) {
    ASSERT_EQ(symlink(target.c_str(), (folder_ + name).c_str()), 0);
  }
  static void Touch(const std::string& path) {
    const int fd = open(path.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
  }

  test::TempDir dir_;
  const std::string tmp_ = dir_.Path();
  std::string folder_;
  std::string pty_;
  int master_ = -1;
  int slave_ = -1;
  std::optional<ScopedEnv> env_;
};

TEST_F(PortFolderTest, NamesResolve) {
  EXPECT_EQ(PortFolder(), folder_);
  const std::pair<std::string, std::string> cases[] = {
      {"COM3", pty_},
      {"COM6", pty_},
      {"COM1", pty_},
      {"НЕТ", pty_},
      {"COM4", folder_ + "COM4"},  // opening it fails: no terminal
      {"COM5", folder_ + "COM5"},  // opening it fails: nothing there
      {"COM2", "/dev/ttyS1"},
      {"COM8", "/dev/ttyS7"},
      {"COM255", "/dev/ttyS254"},
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"/dev/serial/by-id/usb-RS485-if00", "/dev/serial/by-id/usb-RS485-if00"},
      {"COM256", ""},
      {"COM0", ""},
      {"COM01", ""},
      {"COM", ""},
      {"COMx", ""},
      {"COM2x", ""},
      // As on the platform the names come from, letter case does not count.
      {"com3", pty_},
      {"Com6", pty_},
      {"cOM4", folder_ + "COM4"},
      {"com1", folder_ + "com1"},
      {"cOm1", pty_},
      {"com2", "/dev/ttyS1"},
      {"cOm255", "/dev/ttyS254"},
      {"нет", ""},  // only ASCII letters are folded
      {"/DEV/ttyUSB0", ""},
      {" COM2", ""},
      {"COM-1", ""},
      {"COM1000000000000", ""},
      {"ДА", ""},
      {"", ""},
      {".", ""},
      {"..", ""},
      {"../x", ""},
      {"ports/../x", ""},
      {"COM3/../../x", ""},
      {"/tmp/x", ""},
      {"/dev/../etc/passwd", ""},
      {std::string("COM3\0x", 6), ""},
  };
  for (const auto& [name, path] : cases) EXPECT_EQ(ResolvePortPath(name), path) << "name: " << name;
}

TEST_F(PortFolderTest, OpenThroughTheDefaultOpenerReachesTheLinkedDevice) {
  SerialLink link;
  ASSERT_EQ(link.Open("COM3"), 1);
  ASSERT_EQ(link.SetMode("19200,E,8,1"), 1);
  EXPECT_EQ(link.Open("COM4"), 0);  // a regular file is refused
  EXPECT_EQ(link.Open("COM5"), 0);
  ASSERT_EQ(link.Open("com3"), 1);  // a name stored in lower case
  SerialLink other;
  EXPECT_EQ(other.Open("COM6"), 0);  // the same device under another name is busy

  const std::vector<uint8_t> frame = {0x01, 0x64, 0x00, 0x0A, 0xFF};
  ASSERT_TRUE(link.Write(frame));
  pollfd p{master_, POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 5000), 1);
  uint8_t got[16];
  ASSERT_EQ(read(master_, got, sizeof got), static_cast<ssize_t>(frame.size()));
  EXPECT_EQ(std::vector<uint8_t>(got, got + frame.size()), frame);
}

TEST(PortFolderDefault, LiesInTheUsersConfigFolder) {
  ScopedEnv noPorts("VQD_PORTS", nullptr);
  ScopedEnv home("HOME", "/home/engineer");
  {
    ScopedEnv config("XDG_CONFIG_HOME", "/srv/config");
    EXPECT_EQ(PortFolder(), "/srv/config/vqd/ports/");
  }
  ScopedEnv noConfig("XDG_CONFIG_HOME", nullptr);
  EXPECT_EQ(PortFolder(), "/home/engineer/.config/vqd/ports/");
  ScopedEnv empty("VQD_PORTS", "");
  EXPECT_EQ(PortFolder(), "/home/engineer/.config/vqd/ports/");
  ScopedEnv own("VQD_PORTS", "/srv/ports");
  EXPECT_EQ(PortFolder(), "/srv/ports/");
}

}  // namespace
}  // namespace vqd
