// vqd-sim: serves a simulated device on a pseudo-terminal so the programs
// can be tried without hardware.
//
//   vqd-sim transducer [--port COMn] [--model N] [--legacy] [--ethernet]
//                      [--address N] [--password TEXT] [--firmware A.B.C.D[.E]]
//                      [--trailer N] [--fault NAME] [--word HEX] [--id HEX]
//                      [MODBUS options]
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
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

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
               "usage: vqd-sim transducer [--port COMn] [--model N] [--legacy] [--ethernet] [--address N]\n"
               "                          [--password TEXT] [--firmware A.B.C.D[.E]] [--trailer N]\n"
               "                          [--fault NAME] [--word HEX] [--id HEX] [MODBUS options]\n"
               "       vqd-sim display [--port COMn] [--silent] [--short N]\n"
               "       vqd-sim qmx40 [--port COMn] [--silent] [--short N]\n"
               "       vqd-sim indicator [--port COMn] [--silent] [--miss N] [--bad-echo] [--echo-address]\n"
               "                         [--short N]\n"
               "  --port COMn   link COMn in the port folder (%s) to the simulator;\n"
               "                a name that has an entry there already is refused\n"
               "transducer:\n"
               "  --model N     the transducer's model (default 4991): its register table,\n"
               "                device ID (mapped models 4110..4213 their own) and configuration\n"
               "  --legacy      an older transducer without service mode (MODBUS ASCII)\n"
               "  --ethernet    the Ethernet variant\n"
               "  --address N   its device address on port 1 (default 1)\n"
               "  --password T  the password it asks for before a write (default none)\n"
               "  --firmware V  the firmware version it reports (default 2.3.0.1.5)\n"
               "  --trailer N   bytes after its configuration image: 9 (default), 8 with a\n"
               "                4-byte version, 0..7 shorter forms\n"
               "  --fault NAME  a fault of its replies: %s\n"
               "  --word HEX    device word of the wake-up answer (default 0102)\n"
               "  --id HEX      device ID it answers to instead of the model's\n%s"
               "display (a VQD display unit), qmx40 (a QMX40 display unit):\n"
               "  --silent      never answer a read\n"
               "  --short N     answer a read with its first N bytes only\n"
               "indicator (an indicator unit):\n"
               "  --silent      never answer\n"
               "  --miss N      leave the next N requests unanswered\n"
               "  --bad-echo    echo a write with one byte changed\n"
               "  --echo-address  echo a write with the address it came to (0x40 for an output)\n"
               "  --short N     answer a read with the first N bytes of the record only\n",
               vqd::PortFolder().c_str(), vqd::sim::FaultNames(), vqd::sim::ModbusUsage());
  return 2;
}

// "2.3.0.1.5" or "2.3.0.1": four or five numbers 0..255.
bool ParseVersion(const std::string& text, std::vector<uint8_t>& version) {
  std::vector<uint8_t> out;
  size_t at = 0;
  while (at <= text.size()) {
    const size_t dot = std::min(text.find('.', at), text.size());
    const std::string part = text.substr(at, dot - at);
    if (part.empty() || part.size() > 3 || part.find_first_not_of("0123456789") != std::string::npos) return false;
    const long long n = vqd::ParseLeadingInt(part);
    if (n > 255) return false;
    out.push_back(static_cast<uint8_t>(n));
    at = dot + 1;
  }
  if (out.size() != 4 && out.size() != 5) return false;
  version = out;
  return true;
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
    const bool hasValue = i + 1 < argc;
    if (a == "--legacy") {
      config.kind = vqd::sim::TransducerConfig::Kind::Legacy;
    } else if (a == "--ethernet") {
      config.ethernet = true;
    } else if (a == "--port" && hasValue) {
      portName = argv[++i];
    } else if (a == "--word" && hasValue) {
      config.deviceWord = static_cast<uint16_t>(vqd::ParseLeadingHex(argv[++i]));
    } else if (a == "--id" && hasValue) {
      config.deviceId = static_cast<uint16_t>(vqd::ParseLeadingHex(argv[++i]));
    } else if (a == "--model" && hasValue) {
      // The service side and the MODBUS side are one transducer.
      int at = i;
      if (!vqd::sim::ParseModbusOption(argc, argv, at, modbusOptions)) return Usage();
      config.model = static_cast<unsigned>(vqd::ParseLeadingInt(argv[i + 1]));
      i = at;
    } else if (a == "--address" && hasValue) {
      int at = i;
      if (!vqd::sim::ParseModbusOption(argc, argv, at, modbusOptions)) return Usage();
      config.address = modbusOptions.slave.address;
      i = at;
    } else if (a == "--password" && hasValue) {
      config.password = argv[++i];
    } else if (a == "--firmware" && hasValue) {
      if (!ParseVersion(argv[++i], config.firmware)) return Usage();
    } else if (a == "--trailer" && hasValue) {
      const long long n = vqd::ParseLeadingInt(argv[++i]);
      if (n < 0 || n > 9) return Usage();
      config.trailerLength = static_cast<int>(n);
    } else if (a == "--fault" && hasValue) {
      const std::optional<vqd::sim::TransducerConfig::Fault> fault = vqd::sim::FaultFromName(argv[++i]);
      if (!fault) return Usage();
      config.fault = *fault;
    } else if (vqd::sim::ParseModbusOption(argc, argv, i, modbusOptions)) {
      continue;
    } else {
      return Usage();
    }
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
