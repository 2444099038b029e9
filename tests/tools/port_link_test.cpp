// The simulator's link in the port folder: it is made only where no entry
// is, and removed only while it is still the simulator's.
#include "tools/sim/port_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/scoped_env.h"
#include "tools/sim/pty_command.h"

namespace vqd::sim {
namespace {

class PortLinkTest : public testing::Test {
 protected:
  // Where an entry points; empty when it is missing or no link.
  std::string Target(const std::string& name) const {
    char buf[4096];
    const ssize_t n = readlink((folder + name).c_str(), buf, sizeof buf);
    return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
  }

  test::TempDir dir;
  std::string folder = dir.Path() + "/config/vqd/ports/";
  test::ScopedEnv env{"VQD_PORTS", folder};
};

TEST_F(PortLinkTest, LinksAFreeNameAndRemovesItsOwnLink) {
  std::string error;
  {
    PortLink link;
    ASSERT_TRUE(link.Create("COM9", "/dev/pts/7", error)) << error;  // the folder is made too
    EXPECT_EQ(link.Path(), folder + "COM9");
    EXPECT_EQ(Target("COM9"), "/dev/pts/7");
  }
  struct stat st;
  EXPECT_NE(lstat((folder + "COM9").c_str(), &st), 0);
}

TEST_F(PortLinkTest, LeavesEntriesItDidNotMake) {
  ASSERT_TRUE(std::filesystem::create_directories(folder));
  // The user's link to a real adapter, and a plain file.
  ASSERT_EQ(symlink("/dev/ttyUSB0", (folder + "COM3").c_str()), 0);
  { std::ofstream(folder + "COM4") << "x"; }
  // The programs take "com5" for COM5, so COM5 would shadow it.
  ASSERT_EQ(symlink("/dev/ttyUSB2", (folder + "com5").c_str()), 0);
  const std::pair<const char*, const char*> names[] = {{"COM3", "COM3"}, {"COM4", "COM4"}, {"COM5", "com5"}};
  for (const auto& [name, entry] : names) {
    SCOPED_TRACE(name);
    std::string error;
    {
      PortLink link;
      EXPECT_FALSE(link.Create(name, "/dev/pts/7", error));
      EXPECT_NE(error.find(folder + entry), std::string::npos) << error;
      EXPECT_TRUE(link.Path().empty());
    }
  }
  EXPECT_EQ(Target("COM3"), "/dev/ttyUSB0");
  EXPECT_TRUE(std::filesystem::is_regular_file(folder + "COM4"));
  EXPECT_EQ(Target("com5"), "/dev/ttyUSB2");
  EXPECT_FALSE(std::filesystem::is_symlink(folder + "COM5"));

  // An entry put in place of the simulator's link while it ran stays.
  {
    PortLink link;
    std::string error;
    ASSERT_TRUE(link.Create("COM9", "/dev/pts/7", error)) << error;
    ASSERT_EQ(unlink((folder + "COM9").c_str()), 0);
    ASSERT_EQ(symlink("/dev/ttyUSB1", (folder + "COM9").c_str()), 0);
  }
  EXPECT_EQ(Target("COM9"), "/dev/ttyUSB1");
}

TEST(PortName, TheCommandTakesTheNamesThePortsResolve) {
  for (const char* name : {"COM1", "COM9", "COM255", "com3"}) EXPECT_TRUE(ValidComName(name)) << name;
  for (const char* name : {"", "COM", "COM0", "COM07", "COM256", "COM99999", "COM3x", "TTY1"})
    EXPECT_FALSE(ValidComName(name)) << name;
}

}  // namespace
}  // namespace vqd::sim
