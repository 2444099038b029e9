// The simulated transducer serving the register map of a configuration
// file (vqd-sim transducer --config FILE.dat): the rows, address, line and
// IEC sizes the monitor reads from the file, command-line options over
// them, and refusals.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "common/core/clock.h"
#include "mirtal/core/register_ops.h"
#include "quenor/core/config_reader.h"
#include "quenor/core/modbus_link.h"
#include "tests/mirtal/core/config_fixture.h"
#include "tests/support/file_bytes.h"
#include "tests/support/scoped_env.h"
#include "tests/support/served_pty.h"
#include "tools/sim/monitor_side.h"
#include "tools/sim/pty_server.h"
#include "tools/sim/transducer_sim.h"

namespace vqd::sim {
namespace {

using Bytes = std::vector<uint8_t>;
using mirtal::test::DeviceKind;

// Each test saves a generated configuration file in a temporary folder and passes it through the
// same option parser and ApplyConfigFile step that set up a simulator. The expected values come
// mostly from quenor::LoadMonitorConfig reading the same file, so the simulator and the monitor
// are held to one reading of it. One test questions a ModbusSlave directly, two look only at the
// options or the refusal text, and the last polls over a pseudo-terminal with the mode and address
// the monitor loaded.
class ConfigFileMap : public testing::Test {
 protected:
  // The name comes from the kind, so each kind has a path of its own; the file goes when dir_ is
  // destroyed with the fixture.
  std::string Save(DeviceKind kind) {
    const std::string path = dir_.Path() + "/" + mirtal::test::KindName(kind) + ".dat";
    test::PutFileBytes(path, mirtal::test::FileOf(kind));
    return path;
  }
  // Parses the arguments after "vqd-sim transducer" and takes the file.
  bool Options(std::vector<std::string> args, MonitorSideOptions& options, std::string& error) {
    // The pointers lead into args, which is a copy owned by this call, so they stay valid until it
    // returns. Options start at index 2, behind the program and the subcommand.
    std::vector<char*> argv = {const_cast<char*>("vqd-sim"), const_cast<char*>("transducer")};
    for (std::string& a : args) argv.push_back(a.data());
    const int argc = static_cast<int>(argv.size());
    for (int i = 2; i < argc; ++i) {
      // The parser moves i on to the last argument it used, so the loop's ++i lands on the next
      // option and not on a value.
      if (!ParseMonitorSideOption(argc, argv.data(), i, options)) {
        error = "option refused: " + std::string(argv[static_cast<size_t>(i)]);
        return false;
      }
    }
    // The file is applied only after all options are parsed. That is why an option wins over the
    // file whether it stands before or after --config.
    return ApplyConfigFile(options, error);
  }

  test::TempDir dir_;
};

TEST_F(ConfigFileMap, ServesTheRowsAddressLineAndSizesOfTheFile) {
  for (DeviceKind kind : mirtal::test::AllDeviceKinds()) {
    SCOPED_TRACE(mirtal::test::KindName(kind));
    const std::string path = Save(kind);
    quenor::MonitorConfig monitor;
    std::string error;
    ASSERT_TRUE(quenor::LoadMonitorConfig(path, monitor, error)) << error;
    MonitorSideOptions options;
    ASSERT_TRUE(Options({"--config", path}, options, error)) << error;

    // This must be an ASSERT, because the loop below indexes both lists by the same i.
    ASSERT_EQ(options.slave.map.size(), monitor.rows.size());
    for (size_t i = 0; i < monitor.rows.size(); ++i) {
      EXPECT_EQ(options.slave.map[i].name, monitor.rows[i].name);
      EXPECT_EQ(options.slave.map[i].address, quenor::RowAddress(monitor.rows[i]));
      EXPECT_EQ(options.slave.map[i].size, quenor::RowSize(monitor.rows[i]));
    }
    // The slave address is the low byte of the device address, while the IEC 104 address further
    // down keeps the whole number.
    EXPECT_EQ(options.slave.address, monitor.deviceAddress & 0xFF);
    ASSERT_TRUE(options.slave.line);
    EXPECT_EQ(DescribeLineMode(*options.slave.line), kind == DeviceKind::kLegacy ? "9600,N,7,2" : "19200,E,8,1");
    EXPECT_EQ(options.iec101Config.station.groupCodes, monitor.groupCodes);
    const quenor::IecAsduSizes sizes =
        kind == DeviceKind::kLegacy ? quenor::IecAsduSizes{1, 1, 2} : quenor::IecAsduSizes{2, 2, 3};
    EXPECT_EQ(options.iec101Config.station.sizes, sizes);
    EXPECT_EQ(options.iec104Address, monitor.deviceAddress);

    // A read of the first rows answers them with their sizes, the voltage
    // near its nominal code.
    ModbusSlave slave(options.slave);
    const ModbusRegister& first = options.slave.map.front();
    // The request is a bare PDU without address or checksum: function 4, the start address with
    // its high byte first, then a count of 3.
    const auto answer = slave.Answer(options.slave.address, {4, static_cast<uint8_t>(first.address >> 8),
                                                             static_cast<uint8_t>(first.address), 0, 3});
    ASSERT_TRUE(answer);
    size_t bytes = 0;
    // The count in the request is one of rows, not of 16-bit words, so the expected length adds up
    // the size of each row after the function and length bytes.
    for (size_t i = 0; i < 3; ++i) bytes += options.slave.map[i].size;
    ASSERT_EQ(answer->size(), 2 + bytes);
    // The value is a signed 16-bit number, high byte first; 50 either way is 1 % of 5000.
    EXPECT_NEAR(static_cast<int16_t>((*answer)[2] << 8 | (*answer)[3]), 5000, 50);
  }
}

TEST_F(ConfigFileMap, OptionsGivenOverTheFile) {
  MonitorSideOptions options;
  std::string error;
  ASSERT_TRUE(Options({"--address", "5", "--config", Save(DeviceKind::kIec), "--line", "9600,N,8,1", "--iec-sizes",
                       "1,1,1"},
                      options, error))
      << error;
  EXPECT_EQ(options.slave.address, 5);
  // Without --address the file fills iec104Address, as the first test shows; with it the field
  // stays unset.
  EXPECT_FALSE(options.iec104Address);
  EXPECT_EQ(DescribeLineMode(*options.slave.line), "9600,N,8,1");
  EXPECT_EQ(options.iec101Config.station.sizes, (quenor::IecAsduSizes{1, 1, 1}));
}

TEST_F(ConfigFileMap, Refusals) {
  std::string error;
  MonitorSideOptions both;
  // Both options supply the register map, so they exclude each other.
  EXPECT_FALSE(Options({"--model", "4991", "--config", Save(DeviceKind::kIec)}, both, error));
  EXPECT_NE(error.find("--model"), std::string::npos);

  MonitorSideOptions missing;
  EXPECT_FALSE(Options({"--config", dir_.Path() + "/missing.dat"}, missing, error));
  EXPECT_NE(error.find("missing.dat: No such file"), std::string::npos) << error;

  // Device address 0x0100: its low byte is no slave address.
  mirtal::Configuration config = mirtal::test::MakeConfiguration(DeviceKind::kIec);
  // 0x0100 & 0xFF is 0, the MODBUS broadcast address, which no single slave can answer to.
  config.address1 = 0x0100;
  const std::string path = dir_.Path() + "/broadcast.dat";
  test::PutFileBytes(path, mirtal::EncodeConfigFile(mirtal::StoreConfiguration(config)));
  MonitorSideOptions broadcast;
  EXPECT_FALSE(Options({"--config", path}, broadcast, error));
  EXPECT_NE(error.find("--address"), std::string::npos);
  MonitorSideOptions given;
  // The same file is accepted once --address supplies a usable number in place of its own.
  EXPECT_TRUE(Options({"--config", path, "--address", "9"}, given, error)) << error;
}

// Over a pseudo-terminal, as the monitor polls it after loading the file.
TEST_F(ConfigFileMap, AnswersThePollOfTheLoadedFileOnThePseudoTerminal) {
  const std::string path = Save(DeviceKind::kExtended);
  quenor::MonitorConfig monitor;
  std::string error;
  ASSERT_TRUE(quenor::LoadMonitorConfig(path, monitor, error)) << error;
  MonitorSideOptions options;
  ASSERT_TRUE(Options({"--config", path}, options, error)) << error;

  TransducerSim transducer;
  MonitorSide modbus(options);
  PtyServer pty(transducer);
  ASSERT_TRUE(pty.Start(error)) << error;
  ASSERT_TRUE(modbus.Start(pty, error)) << error;
  std::atomic<bool> stop{false};
  // Serve returns after a short wait, so the thread looks at stop again and again; stop is atomic
  // because the test's thread sets it.
  std::thread serving([&] {
    while (!stop) pty.Serve(20);
  });

  quenor::SerialLink link;
  ASSERT_EQ(link.Open(pty.SlavePath()), 1);
  // The mode is put together from the file's own fields. It has to match the line the simulator
  // took from that file, or the poll gets no answer.
  ASSERT_EQ(link.SetMode(monitor.baud + "," + monitor.parity + "," + monitor.dataBits + "," + monitor.stopBits), 1);
  const auto address = static_cast<uint8_t>(monitor.deviceAddress);
  const auto start = static_cast<uint16_t>(monitor.startRegister);
  link.SendRtu(address, quenor::kFnReadInput, start, {0, 4}, nullptr);
  EXPECT_TRUE(vqd::test::WaitForReply(link));
  Bytes reply;
  EXPECT_EQ(link.ReceiveRtu(reply, nullptr), quenor::kReplyOk);
  // Two bytes stand ahead of the four rows of two bytes each, 10 in all.
  EXPECT_EQ(reply.size(), 2u + 4 * 2);

  // At another baud rate the device hears nothing.
  ASSERT_EQ(link.SetMode("9600,N,8,1"), 1);
  reply.clear();
  link.SendRtu(address, quenor::kFnReadInput, start, {0, 4}, nullptr);
  // No reply is expected, so there is nothing to wait for; the fixed pause gives a wrong one time
  // to arrive before the check.
  GetClock().SleepMs(150);
  EXPECT_NE(link.ReceiveRtu(reply, nullptr), quenor::kReplyOk);
  // The thread uses pty and stop by reference, so it has to end before these locals go.
  stop = true;
  serving.join();
}

}  // namespace
}  // namespace vqd::sim
