// The monitor's rows for the simulated transducer's register map, as a
// configuration file of it would give them.
#pragma once

#include <string>

#include "common/core/format.h"
#include "quenor/core/monitor_config.h"
#include "tools/sim/modbus_slave.h"

namespace vqd::test {

inline quenor::RowTable RowsOf(vqd::sim::ModbusSlave& slave) {
  quenor::RowTable rows;
  for (const auto& r : slave.Config().map)
    rows.push_back({r.name, vqd::Format("0x%.4X ", r.address), std::to_string(r.size)});
  return rows;
}

}  // namespace vqd::test
