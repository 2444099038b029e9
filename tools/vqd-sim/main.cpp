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
// port folder, so the program's port combo reaches it by name.
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/core/format.h"
#include "common/core/port_map.h"
#include "tools/sim/modbus_service.h"
#include "tools/sim/pty_server.h"
#include "tools/sim/transducer_sim.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void OnSignal(int) { g_stop = 1; }

int Usage() {
  std::fprintf(stderr,
               "usage: vqd-sim transducer [--port COMn] [--legacy] [--ethernet] [--word HEX] [--id HEX]\n"
               "  --port COMn   link COMn in the port folder (%s) to the simulator\n"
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

  std::string link;
  if (!portName.empty()) {
    std::string folder = vqd::PortFolder();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    // Make the folder (and its parents) if missing.
    for (size_t pos = 1; (pos = folder.find('/', pos)) != std::string::npos; ++pos)
      mkdir(folder.substr(0, pos).c_str(), 0755);
    link = folder + portName;
    struct stat st;
    if (lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
      std::fprintf(stderr, "vqd-sim: %s exists and is no link; not replaced\n", link.c_str());
      return 1;
    }
    unlink(link.c_str());
    if (symlink(server.SlavePath().c_str(), link.c_str()) != 0) {
      std::fprintf(stderr, "vqd-sim: cannot link %s: %s\n", link.c_str(), std::strerror(errno));
      return 1;
    }
  }

  std::printf("Simulated transducer on %s\n", server.SlavePath().c_str());
  if (!link.empty()) std::printf("Linked as %s (%s)\n", portName.c_str(), link.c_str());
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
    const auto& log = device.Log();
    if (logged > log.size()) logged = 0;
    for (; logged < log.size(); ++logged) std::printf("%s\n", log[logged].c_str());
    const auto& modbusLog = modbus.Slave().Log();
    if (modbusLogged > modbusLog.size()) modbusLogged = 0;
    for (; modbusLogged < modbusLog.size(); ++modbusLogged) std::printf("MODBUS: %s\n", modbusLog[modbusLogged].c_str());
    std::fflush(stdout);
  }
  if (!link.empty()) unlink(link.c_str());
  return 0;
}
