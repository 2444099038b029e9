// The serial ports a port combo offers: the port folder's entries, then the
// adapters and UARTs of a /dev and /sys tree laid out by the test.
#include "common/core/port_list.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tests/support/scoped_env.h"

namespace vqd {
namespace {

namespace fs = std::filesystem;

class PortListTest : public ::testing::Test {
 protected:
  PortListTest() {
    roots.dev = root.Path() + "/dev";
    roots.sysTty = root.Path() + "/sys";
    fs::create_directories(roots.dev + "/serial/by-id");
    fs::create_directories(roots.sysTty);
  }
  void Device(const std::string& name) { std::ofstream(roots.dev + "/" + name) << ""; }
  void Uart(const std::string& name, int type) {
    Device(name);
    fs::create_directories(roots.sysTty + "/" + name);
    std::ofstream(roots.sysTty + "/" + name + "/type") << type << "\n";
  }
  void Link(const std::string& from, const std::string& to) { ASSERT_EQ(symlink(to.c_str(), from.c_str()), 0); }

  test::TempDir root;
  test::TempDir ports;
  test::ScopedEnv env{"VQD_PORTS", ports.Path()};
  PortListRoots roots;
};

TEST_F(PortListTest, FolderEntriesThenAdaptersThenUarts) {
  Device("ttyUSB10");
  Device("ttyUSB2");
  Device("ttyACM0");
  Device("ttyUSBx");  // no number: no port
  Device("tty5");
  Uart("ttyS0", 4);
  Uart("ttyS1", 0);  // a port the driver keeps without a UART
  Device("ttyS2");   // no type to read
  Link(roots.dev + "/serial/by-id/usb-FTDI_A5-if00-port0", "../../ttyUSB10");
  Link(ports.Path() + "/COM3", roots.dev + "/ttyUSB2");  // reached by COM3 already
  std::ofstream(ports.Path() + "/COM9") << "";
  EXPECT_EQ(EnumerateComPorts(roots),
            (std::vector<std::string>{"COM3", "COM9", roots.dev + "/serial/by-id/usb-FTDI_A5-if00-port0",
                                      roots.dev + "/ttyACM0", roots.dev + "/ttyS0"}));
}

TEST_F(PortListTest, NothingThere) {
  roots.dev = root.Path() + "/none";
  EXPECT_TRUE(EnumerateComPorts(roots).empty());
}

}  // namespace
}  // namespace vqd
