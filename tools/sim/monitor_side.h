// The simulated transducer's monitor side: what the measurement monitor
// polls, beside the service protocol with which the configurator sets the
// transducer up. The MODBUS slave on the pseudo-terminal (or the IEC-101
// station in its place), and on loopback when asked for MODBUS TCP and the
// IEC-104 station, all serving one register map; with the vqd-sim command's
// options for them.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "tools/sim/iec101_sim.h"
#include "tools/sim/iec104_sim.h"
#include "tools/sim/modbus_slave.h"
#include "tools/sim/pty_command.h"
#include "tools/sim/pty_server.h"

namespace vqd::sim {

struct MonitorSideOptions {
  ModbusSlaveConfig slave;  // the register map, address and line of every protocol
  uint16_t tcpPort = 0;  // 0: no TCP
  // IEC 60870-5-101 on the terminal in place of MODBUS; IEC 60870-5-104 on
  // a loopback port (0: none).
  bool iec101 = false;
  uint16_t iec104Port = 0;
  Iec101SimConfig iec101Config;
  Iec104SimConfig iec104Config;
  // The stations' common addresses; unset: the slave address.
  std::optional<uint16_t> iec101Address;
  std::optional<uint16_t> iec104Address;
  // --config: the configuration file whose register map is served.
  std::string configFile;
  // The options given on the command line, which a configuration file does
  // not override.
  std::set<std::string> given;
};

// The option lines of the usage text.
const char* MonitorSideUsage();

// Takes argv[i] (and its value, advancing i) when it is a MODBUS or IEC option;
// false when it is not one or its value is missing or wrong.
bool ParseMonitorSideOption(int argc, char** argv, int& i, MonitorSideOptions& options);

// Takes the configuration file named by --config (if any) into options, as
// the monitor reads it: the register map is its shown rows (with the
// month-and-day row the monitor puts back), each row's interrogation group
// goes to the IEC stations, and unless given on the command line the slave
// address (the device address's low byte), the line mode of port 1 and the
// IEC-101 field sizes are the file's; the IEC common address is the
// device address (its low byte with 1-octet addresses on IEC-101). false
// with a reason when the file is not taken or its address cannot be served.
bool ApplyConfigFile(MonitorSideOptions& options, std::string& error);

class MonitorSide : public PtyCompanion {
 public:
  explicit MonitorSide(const MonitorSideOptions& options);
  // Puts the slave (or the IEC-101 station) on the pseudo-terminal and opens
  // the loopback ports asked for; false with a reason.
  bool Start(PtyServer& pty, std::string& error) override;
  // The TCP sides, when asked for.
  std::vector<PolledPart*> PolledParts() override;
  std::string Banner() const override;
  // The log of the slave and the stations, each line marked with its
  // protocol ("MODBUS: ", "IEC-101: ", "IEC-104: ").
  std::vector<std::string> LogSince(size_t& next) const override;
  bool ServesTcp() const { return tcp_ != nullptr; }
  uint16_t TcpPort() const { return tcp_ ? tcp_->Port() : 0; }
  ModbusSlave& Slave() { return slave_; }

 private:
  MonitorSideOptions options_;
  ModbusSlave slave_;
  std::unique_ptr<ModbusTcpServer> tcp_;
  std::unique_ptr<Iec101Sim> iec101_;
  std::unique_ptr<Iec104TcpServer> iec104_;
  mutable size_t iec101Logged_ = 0;
  mutable size_t iec104Logged_ = 0;
};

}  // namespace vqd::sim
