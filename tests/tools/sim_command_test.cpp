// The vqd-sim command line: every kind of the table takes its options and
// --port, makes its device and hands it to be served; refused command lines
// serve nothing; the usage text is made from the table.
#include "tools/sim/sim_command.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/scoped_env.h"
#include "tools/sim/display_sim.h"
#include "tools/sim/indicator_sim.h"
#include "tools/sim/modbus_slave.h"
#include "tools/sim/monitor_side.h"
#include "tools/sim/transducer_sim.h"

namespace vqd::sim {
namespace {

// What the command handed over to be served.
struct Served {
  // Counts the calls over the life of one Served, so a test that reuses the struct for several
  // runs sees the sum, and one that must serve nothing sees 0.
  int times = 0;
  std::string portName;
  std::string title;
};

// Runs "vqd-sim" and args; look is called with the device and its companion
// in place of serving them.
int RunCommand(std::vector<std::string> args, Served& served,
        const std::function<void(SimDevice&, PtyCompanion*)>& look = [](SimDevice&, PtyCompanion*) {}) {
  // The options start at argv[1], so the program name has to take the first place. It goes in
  // before any pointer is taken, because inserting moves the strings.
  args.insert(args.begin(), "vqd-sim");
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which is this function's own copy. It must stay
  // unchanged until RunSimCommand returns.
  for (std::string& a : args) argv.push_back(a.data());
  return RunSimCommand(static_cast<int>(argv.size()), argv.data(),
                       [&](SimDevice& device, const std::string& portName, const std::string& title,
                           PtyCompanion* companion) {
                         ++served.times;
                         served.portName = portName;
                         served.title = title;
                         // The device is looked at here, inside the call, since Served keeps only
                         // the count and the two strings and nothing of the device itself.
                         look(device, companion);
                         return 0;
                       });
}

// Checks that the command made a device of the expected type and gives access to that same object,
// so its Config() shows what the options set.
template <typename Device>
Device& As(SimDevice& device) {
  Device* d = dynamic_cast<Device*>(&device);
  EXPECT_NE(d, nullptr);
  return *d;
}

// Runs one command line for each of four kinds and checks the settings from within the serving
// call. All four share one Served: its strings are those of the latest run, while its count adds
// up.
TEST(SimCommand, EveryKindMakesItsDeviceFromItsOptions) {
  Served served;
  EXPECT_EQ(RunCommand({"transducer", "--port", "COM9", "--model", "401", "--legacy", "--address", "7", "--password",
                 "12345", "--firmware", "1.2.3.4", "--trailer", "8", "--fault", "short-image", "--word", "0A0B", "--id",
                 "0104", "--tcp", "1502"},
                served,
                [](SimDevice& device, PtyCompanion* companion) {
                  TransducerConfig& c = As<TransducerSim>(device).Config();
                  EXPECT_EQ(c.model, 401u);
                  EXPECT_EQ(c.kind, TransducerConfig::Kind::Legacy);
                  // The command line has --tcp but no --ethernet: naming a TCP port does not by
                  // itself turn Ethernet on.
                  EXPECT_FALSE(c.ethernet);
                  EXPECT_EQ(c.address, 7);
                  EXPECT_EQ(c.password, "12345");
                  EXPECT_EQ(c.firmware, (std::vector<uint8_t>{1, 2, 3, 4}));
                  EXPECT_EQ(c.trailerLength, 8);
                  EXPECT_EQ(c.fault, TransducerConfig::Fault::ShortImage);
                  // The word and the ID are read as hexadecimal without a prefix: "0104" gives
                  // 0x0104, which is 260, not 104.
                  EXPECT_EQ(c.deviceWord, 0x0A0B);
                  EXPECT_EQ(c.deviceId, 0x0104);
                  // The monitor side is the same transducer: its model's map, its address.
                  MonitorSide* side = dynamic_cast<MonitorSide*>(companion);
                  // Stops this lambda before the pointer is used; a null companion, or one of
                  // another type, gives null from the cast.
                  ASSERT_NE(side, nullptr);
                  EXPECT_EQ(side->Slave().Config().address, 7);
                  // Only the sizes are compared here; the test of the Ethernet series below
                  // compares names and addresses entry by entry.
                  EXPECT_EQ(side->Slave().Config().map.size(), BuiltInRegisterMap(401).size());
                }),
            0);
  EXPECT_EQ(served.portName, "COM9");
  EXPECT_EQ(served.title, "Simulated transducer");

  EXPECT_EQ(RunCommand({"display", "--silent", "--short", "126", "--port", "com8"}, served,
                [](SimDevice& device, PtyCompanion* companion) {
                  EXPECT_TRUE(As<DisplaySim>(device).Config().silent);
                  EXPECT_EQ(As<DisplaySim>(device).Config().shortReply, 126);
                  EXPECT_EQ(companion, nullptr);
                }),
            0);
  // The name is handed over as it was typed, in lower case.
  EXPECT_EQ(served.portName, "com8");
  EXPECT_EQ(served.title, "Simulated VQD display unit");

  EXPECT_EQ(RunCommand({"qmx40", "--short", "5"}, served,
                [](SimDevice& device, PtyCompanion*) { EXPECT_EQ(As<DisplaySim>(device).Config().shortReply, 5); }),
            0);
  // Without --port the name is empty. The run before left "com8" here, so this also shows that the
  // name is set anew on each run.
  EXPECT_EQ(served.portName, "");
  EXPECT_EQ(served.title, "Simulated QMX40 display unit");

  EXPECT_EQ(RunCommand({"indicator", "--silent", "--miss", "2", "--bad-echo", "--echo-address", "--short", "20", "--port",
                 "COM6"},
                served,
                [](SimDevice& device, PtyCompanion*) {
                  const IndicatorConfig& c = As<IndicatorSim>(device).Config();
                  EXPECT_TRUE(c.silent && c.badEcho && c.echoRequestAddress);
                  EXPECT_EQ(c.ignoreNext, 2);
                  // The indicator's --short lands in shortRecord, whereas the display kinds put
                  // theirs in shortReply.
                  EXPECT_EQ(c.shortRecord, 20);
                }),
            0);
  EXPECT_EQ(served.portName, "COM6");
  EXPECT_EQ(served.title, "Simulated indicator unit");
  EXPECT_EQ(served.times, 4);
}

// "vqd-sim transducer --ethernet" is an Ethernet transducer the configurator
// reads right: one of the Ethernet series, on both sides, unless a model is
// named.
TEST(SimCommand, AnEthernetTransducerIsOfTheEthernetSeriesUnlessAModelIsNamed) {
  struct Case {
    std::vector<std::string> args;
    unsigned model;
  };
  const Case cases[] = {
      {{"transducer", "--ethernet"}, kEthernetModel},
      {{"transducer", "--ethernet", "--tcp", "1502"}, kEthernetModel},
      {{"transducer", "--ethernet", "--model", "4991"}, 4991},
      {{"transducer", "--model", "4110", "--ethernet"}, 4110},
      {{"transducer"}, TransducerConfig{}.model},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    Served served;
    EXPECT_EQ(RunCommand(c.args, served,
                  [&](SimDevice& device, PtyCompanion* companion) {
                    EXPECT_EQ(As<TransducerSim>(device).Config().model, c.model);
                    // The expected map is built from the model number alone, so a monitor side
                    // made for a different model than the service side shows up as a difference.
                    const std::vector<ModbusRegister> expected = BuiltInRegisterMap(c.model);
                    const std::vector<ModbusRegister>& map = dynamic_cast<MonitorSide&>(*companion).Slave().Config().map;
                    // Must be fatal: the loop runs to the size of map and uses the same index in
                    // expected.
                    ASSERT_EQ(map.size(), expected.size());
                    for (size_t i = 0; i < map.size(); ++i) {
                      EXPECT_EQ(map[i].name, expected[i].name);
                      EXPECT_EQ(map[i].address, expected[i].address);
                    }
                  }),
              0);
    // The comparisons above run only if the command gets as far as serving, so this proves that
    // they took place. Served is new for each case, hence 1.
    EXPECT_EQ(served.times, 1);
  }
}

TEST(SimCommand, RefusedCommandLinesServeNothing) {
  struct Case {
    std::vector<std::string> args;
    // It is enough that the output contains this text.
    const char* said;  // on stderr
  };
  // Not const, because the port cases for each kind are added below. Several lines give an option
  // to a kind that does not take it, such as --silent to a transducer; others give a value that is
  // refused, such as a firmware version of three parts where four are taken above.
  std::vector<Case> cases = {
      {{}, "usage: vqd-sim transducer"},
      {{"printer"}, "usage: vqd-sim transducer"},
      {{"--port", "COM9"}, "usage: vqd-sim transducer"},
      {{"transducer", "--silent"}, "usage: vqd-sim transducer"},
      {{"transducer", "--firmware", "1.2.3"}, "usage:"},
      {{"transducer", "--trailer", "10"}, "usage:"},
      {{"transducer", "--fault", "nonsense"}, "usage:"},
      {{"transducer", "--address", "0"}, "usage:"},
      {{"transducer", "--model", "4991", "--config", "VQD_4XX.dat"}, "vqd-sim: --model and --config both"},
      {{"display", "--short"}, "usage:"},
      {{"qmx40", "--miss", "1"}, "usage:"},
      {{"indicator", "--tcp", "1502"}, "usage:"},
  };
  // One port check for every kind.
  for (const DeviceKind& kind : DeviceKinds()) {
    // COM256 is the first number past the range, and ttyS0 has the wrong form altogether. Both get
    // the message about names.
    cases.push_back({{kind.name, "--port", "COM256"}, "vqd-sim: --port takes a name COM1..COM255\n"});
    cases.push_back({{kind.name, "--port", "ttyS0"}, "vqd-sim: --port takes a name COM1..COM255\n"});
    // With no value after it, --port is an incomplete command line, so the usage text is expected
    // instead of the message about names.
    cases.push_back({{kind.name, "--port"}, "usage:"});
  }
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    Served served;
    // The capture has to begin before the command runs and is ended by GetCapturedStderr, so each
    // case sees only its own output.
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunCommand(c.args, served), SimCommand::kRefused);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_EQ(served.times, 0);
  }
}

TEST(SimCommand, TheUsageTextIsMadeFromTheTable) {
  // Set before the text is made, since the text names the ports folder, and kept to the end, since
  // the --help output is compared with the same text.
  const test::ScopedEnv ports("VQD_PORTS", "/tmp/ports");
  const std::string usage = UsageText();
  for (const DeviceKind& kind : DeviceKinds()) {
    SCOPED_TRACE(kind.name);
    EXPECT_NE(usage.find("vqd-sim " + kind.name + " [--port COMn] "), std::string::npos);
    EXPECT_NE(usage.find(kind.name + " (" + kind.what + ")"), std::string::npos);
    EXPECT_NE(usage.find(kind.options), std::string::npos);
  }
  // Kinds with the same options share them.
  EXPECT_NE(usage.find("display (a VQD display unit), qmx40 (a QMX40 display unit):\n"), std::string::npos);
  // Long synopses go on under their start; every line fits a terminal.
  EXPECT_NE(usage.find("\n                          [--password TEXT]"), std::string::npos);
  size_t start = 0;
  // Steps from newline to newline. For "ab\ncd\n" start and end are 0 and 2, then 3 and 5, so end
  // - start is the line's length without its newline.
  for (size_t end = usage.find('\n'); end != std::string::npos; start = end + 1, end = usage.find('\n', start)) {
    EXPECT_LE(end - start, 100u) << usage.substr(start, end - start);
  }
  EXPECT_NE(usage.find("(/tmp/ports/)"), std::string::npos);

  Served served;
  testing::internal::CaptureStdout();
  // Asking for help is no refusal: it returns 0 and writes to stdout, while refused lines write to
  // stderr.
  EXPECT_EQ(RunCommand({"--help"}, served), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), usage);
  EXPECT_EQ(served.times, 0);
}

}  // namespace
}  // namespace vqd::sim
