// A monitor configuration as loading a configuration file makes it, built
// from a register map of the simulated transducer: every row shown, the
// divisors "1.0000", no interrogation groups.
#pragma once

#include <string>
#include <vector>

#include "common/core/format.h"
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

}  // namespace vqd::test
