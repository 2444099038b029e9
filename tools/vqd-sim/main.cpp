// vqd-sim: serves a simulated device on a pseudo-terminal so the programs
// can be tried without hardware.
//
//   vqd-sim transducer [--port COMn] [--legacy] [--ethernet] [--word HEX]
//                      [--id HEX] [MODBUS options]
//   vqd-sim display [--port COMn] [--silent] [--short N]
//   vqd-sim qmx40 [--port COMn] [--silent] [--short N]
//   vqd-sim indicator [--port COMn] [--silent] [--miss N] [--bad-echo]
//                     [--echo-address] [--short N]
//
// The transducer also answers as a MODBUS slave (RTU and ASCII on the
// terminal, MODBUS TCP on loopback with --tcp PORT), with the register map
// of a model's table or of a configuration file (--config FILE.dat).
//
// It prints the terminal's path; with --port it also links COMn to it in the
// port folder, so the program's port combo reaches it by name. A name that
// already has an entry there is refused, and only its own link is removed at
// the end.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/core/format.h"
#include "common/core/port_map.h"
#include "panels/dorvane40/core/qmx40_profile.h"
#include "tools/sim/display_sim.h"
#include "tools/sim/indicator_sim.h"
#include "tools/sim/modbus_service.h"
#include "tools/sim/pty_command.h"
#include "tools/sim/transducer_sim.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: vqd-sim transducer [--port COMn] [--legacy] [--ethernet] [--word HEX] [--id HEX]\n"
               "       vqd-sim display [--port COMn] [--silent] [--short N]\n"
               "       vqd-sim qmx40 [--port COMn] [--silent] [--short N]\n"
               "       vqd-sim indicator [--port COMn] [--silent] [--miss N] [--bad-echo] [--echo-address]\n"
               "                         [--short N]\n"
               "  --port COMn   link COMn in the port folder (%s) to the simulator;\n"
               "                a name that has an entry there already is refused\n"
               "transducer:\n"
               "  --legacy      an older transducer without service mode (MODBUS ASCII)\n"
               "  --ethernet    the Ethernet variant\n"
               "  --word HEX    device word of the wake-up answer (default 0102)\n"
               "  --id HEX      device ID the transducer answers to (default 0104)\n%s"
               "display (a VQD display unit), qmx40 (a QMX40 display unit):\n"
               "  --silent      never answer a read\n"
               "  --short N     answer a read with its first N bytes only\n"
               "indicator (an indicator unit):\n"
               "  --silent      never answer\n"
               "  --miss N      leave the next N requests unanswered\n"
               "  --bad-echo    echo a write with one byte changed\n"
               "  --echo-address  echo a write with the address it came to (0x40 for an output)\n"
               "  --short N     answer a read with the first N bytes of the record only\n",
               vqd::PortFolder().c_str(), vqd::sim::ModbusUsage());
  return 2;
}

int PortNameRefused() {
  std::fprintf(stderr, "vqd-sim: --port takes a name COM1..COM255\n");
  return 2;
}

int Transducer(int argc, char** argv) {
  vqd::sim::TransducerConfig config;
  std::string portName;
  vqd::sim::ModbusOptions modbusOptions;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--legacy") config.kind = vqd::sim::TransducerConfig::Kind::Legacy;
    else if (a == "--ethernet") config.ethernet = true;
    else if (a == "--port" && i + 1 < argc) portName = argv[++i];
    else if (a == "--word" && i + 1 < argc) config.deviceWord = static_cast<uint16_t>(vqd::ParseLeadingHex(argv[++i]));
    else if (a == "--id" && i + 1 < argc) config.deviceId = static_cast<uint16_t>(vqd::ParseLeadingHex(argv[++i]));
    else if (vqd::sim::ParseModbusOption(argc, argv, i, modbusOptions)) continue;
    else return Usage();
  }
  if (!portName.empty() && !vqd::sim::ValidComName(portName)) return PortNameRefused();
  std::string error;
  if (!vqd::sim::ApplyConfigFile(modbusOptions, error)) {
    std::fprintf(stderr, "vqd-sim: %s\n", error.c_str());
    return 2;
  }
  vqd::sim::TransducerSim device(config);
  vqd::sim::ModbusService modbus(modbusOptions);
  return vqd::sim::ServeOnPty(device, portName, "Simulated transducer", &modbus);
}

int Display(int argc, char** argv, const dorvane::DisplayProfile& profile, const std::string& title) {
  vqd::sim::DisplayConfig config;
  std::string portName;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--silent") config.silent = true;
    else if (a == "--port" && i + 1 < argc) portName = argv[++i];
    else if (a == "--short" && i + 1 < argc) config.shortReply = std::atoi(argv[++i]);
    else return Usage();
  }
  if (!portName.empty() && !vqd::sim::ValidComName(portName)) return PortNameRefused();
  vqd::sim::DisplaySim device(config, profile);
  return vqd::sim::ServeOnPty(device, portName, title);
}

int Indicator(int argc, char** argv) {
  vqd::sim::IndicatorConfig config;
  std::string portName;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--silent") config.silent = true;
    else if (a == "--bad-echo") config.badEcho = true;
    else if (a == "--echo-address") config.echoRequestAddress = true;
    else if (a == "--port" && i + 1 < argc) portName = argv[++i];
    else if (a == "--miss" && i + 1 < argc) config.ignoreNext = std::atoi(argv[++i]);
    else if (a == "--short" && i + 1 < argc) config.shortRecord = std::atoi(argv[++i]);
    else return Usage();
  }
  if (!portName.empty() && !vqd::sim::ValidComName(portName)) return PortNameRefused();
  vqd::sim::IndicatorSim device(config);
  return vqd::sim::ServeOnPty(device, portName, "Simulated indicator unit");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "transducer") == 0) return Transducer(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "display") == 0)
    return Display(argc, argv, dorvane::VqdDisplayProfile(), "Simulated VQD display unit");
  if (argc >= 2 && std::strcmp(argv[1], "qmx40") == 0)
    return Display(argc, argv, dorvane40::Qmx40DisplayProfile(), "Simulated QMX40 display unit");
  if (argc >= 2 && std::strcmp(argv[1], "indicator") == 0) return Indicator(argc, argv);
  return Usage();
}
