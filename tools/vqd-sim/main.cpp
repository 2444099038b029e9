// vqd-sim: serves a simulated device on a pseudo-terminal so the programs
// can be tried without hardware.
//
//   vqd-sim transducer [--port COMn] [--legacy] [--ethernet] [--word HEX]
//                      [--id HEX] [MODBUS options]
//
// The transducer also answers as a MODBUS slave (RTU and ASCII on the
// terminal, MODBUS TCP on loopback with --tcp PORT).
//
// It prints the terminal's path; with --port it also links COMn to it in the
// port folder, so the program's port combo reaches it by name. A name that
// already has an entry there is refused, and only its own link is removed at
// the end.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/core/format.h"
#include "common/core/port_map.h"
#include "tools/sim/modbus_service.h"
#include "tools/sim/port_link.h"
#include "tools/sim/pty_server.h"
#include "tools/sim/transducer_sim.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

int Usage() {
  std::fprintf(stderr,
               "usage: vqd-sim transducer [--port COMn] [--legacy] [--ethernet] [--word HEX] [--id HEX]\n"
               "  --port COMn   link COMn in the port folder (%s) to the simulator;\n"
               "                a name that has an entry there already is refused\n"
               "  --legacy      an older transducer without service mode (MODBUS ASCII)\n"
               "  --ethernet    the Ethernet variant\n"
               "  --word HEX    device word of the wake-up answer (default 0102)\n"
               "  --id HEX      device ID the transducer answers to (default 0104)\n%s",
               vqd::PortFolder().c_str(), vqd::sim::ModbusUsage());
  return 2;
}

bool ValidPortName(const std::string& name) {
  if (name.size() < 4 || name.compare(0, 3, "COM") != 0) return false;
  for (size_t i = 3; i < name.size(); ++i)
    if (name[i] < '0' || name[i] > '9') return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "transducer") != 0) return Usage();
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
  if (!portName.empty() && !ValidPortName(portName)) {
    std::fprintf(stderr, "vqd-sim: --port takes a name COM1..COM255\n");
    return 2;
  }

  vqd::sim::TransducerSim device(config);
  vqd::sim::ModbusService modbus(modbusOptions);  // outlives the server that feeds it
  vqd::sim::PtyServer server(device);
  std::string error;
  if (!server.Start(error) || !modbus.Start(server, error)) {
    std::fprintf(stderr, "vqd-sim: %s\n", error.c_str());
    return 1;
  }

  vqd::sim::PortLink link;
  if (!portName.empty() && !link.Create(portName, server.SlavePath(), error)) {
    std::fprintf(stderr, "vqd-sim: %s\n", error.c_str());
    return 1;
  }

  std::printf("Simulated transducer on %s\n", server.SlavePath().c_str());
  if (!link.Path().empty()) std::printf("Linked as %s (%s)\n", portName.c_str(), link.Path().c_str());
  if (modbus.ServesTcp()) std::printf("MODBUS TCP on 127.0.0.1:%u\n", static_cast<unsigned>(modbus.TcpPort()));
  std::printf("Press Ctrl+C to stop.\n");
  std::fflush(stdout);

  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  size_t logged = 0;
  size_t modbusLogged = 0;
  while (!g_stop) {
    server.Serve(modbus.ServesTcp() ? 50 : 100);
    modbus.Serve(50);
    for (const std::string& entry : device.LogSince(logged)) std::printf("%s\n", entry.c_str());
    for (const std::string& entry : modbus.Slave().LogSince(modbusLogged)) std::printf("MODBUS: %s\n", entry.c_str());
    std::fflush(stdout);
  }
  return 0;
}
