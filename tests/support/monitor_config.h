// A monitor configuration as loading a configuration file makes it, built
// from a register map of the simulated transducer: every row shown, the
// divisors "1.0000", no interrogation groups.
#pragma once

#include <string>
#include <vector>

#include "common/core/format.h"
#include "mirtal/core/config_file.h"
#include "mirtal/core/register_tables.h"
#include "quenor/core/monitor_config.h"
#include "tools/sim/modbus_slave.h"

namespace vqd::test {

inline quenor::MonitorConfig MonitorConfigFromMap(const std::vector<vqd::sim::ModbusRegister>& map,
                                                  const std::string& fileName = "VQD_4XX.dat") {
  quenor::MonitorConfig config;
  config.configFileName = fileName;
  for (const vqd::sim::ModbusRegister& r : map) {
    config.rows.push_back({r.name, vqd::Format("0x%.4X ", r.address), std::to_string(r.size)});
    config.divisors.push_back("1.0000");
    config.groupCodes.push_back(quenor::kGroupNone);
  }
  if (!map.empty()) config.startRegister = map.front().address;
  return config;
}

// The built-in table of model 4991 that vqd-sim serves by default.
inline quenor::MonitorConfig DefaultMonitorConfig() { return MonitorConfigFromMap(vqd::sim::BuiltInRegisterMap()); }

// A configuration file of the built-in table of model 4991 with its tuning
// rows and every part: address 0x0105, 19200 baud even parity 8N1, port 1
// MODBUS RTU, IEC sizes 2, 3, 2 and ASDU type 9, Ub in group 2, nominal
// index 5 (380 V, 2.5 A), the Ethernet port on IEC-104 at 192.168.0.5.
inline mirtal::ConfigFileFields Model4991ConfigFile() {
  mirtal::ConfigFileFields f;
  f.deviceCode = 4991;
  const std::vector<mirtal::RegisterRow> table = *mirtal::ModelTableRows(4991);
  for (const mirtal::RegisterRow& r : table) f.rows.push_back({r.name, r.address, r.size, 0, r.coefficient});
  for (const mirtal::RegisterRow& r : mirtal::TuningRows()) f.rows.push_back({r.name, r.address, r.size, 1, r.coefficient});
  const size_t shown = mirtal::ShownRowCount(f.rows);
  const size_t records = mirtal::RecordRowCount(f.rows);
  f.addressLow = 0x05;
  f.lineMode1 = 0xC7;
  f.cellSize = 2;
  f.wiring = quenor::kWiringFourWire;
  f.protocol1 = 0;
  f.asduAddressSize = 2;
  f.ioaSize = 3;
  f.asduType = 9;
  f.cotSize = 2;
  f.addressHigh = 0x01;
  f.groupCodes.assign(shown + mirtal::kTuningGroupCodes, quenor::kGroupNone);
  f.groupCodes[1] = 22;
  f.nominalPresetIndex = 5;
  f.scaleRecords.assign(4 * records, 0);
  f.ratioBlock.assign(18, 0);
  f.setpoints.assign(2 * records, 0);
  f.protocol2 = 1;
  f.ipAddress = 0xC0A80005;
  f.lastField = mirtal::kEthernetLastField;
  return f;
}

}  // namespace vqd::test
