// The simulated transducer's IEC 60870-5-101/104 application layer: it
// answers interrogation, read, clock and delay commands with ASDUs built
// from the MODBUS slave's register map and readings (an IOA is a register
// address), and offers the cyclic data of link-level polling. The link
// layers (iec101_sim.h, iec104_sim.h) carry what it returns.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "quenor/core/iec_asdu.h"
#include "tools/sim/modbus_slave.h"

namespace vqd::sim {

struct IecStationConfig {
  uint16_t commonAddress = 1;
  quenor::IecAsduSizes sizes{1, 1, 2};
  // Type of the measured values: 9, 21, 34 or 143.
  uint8_t dataType = quenor::kTypeMeasuredNormalized;
  int objectsPerAsdu = 10;
  // Interrogation group code (quenor::kGroupNone + g) per register of the
  // map; missing: kGroupNone.
  std::vector<uint8_t> groupCodes;
  // Faults: confirmations carry the negative bit; commands are refused with
  // this cause (44 to 47) and the negative bit.
  bool negative = false;
  uint8_t refuseCause = 0;
};

class IecStation {
 public:
  IecStation(ModbusSlave& readings, IecStationConfig config) : readings_(readings), config_(std::move(config)) {}
  IecStationConfig& Config() { return config_; }

  // The ASDUs that answer one command ASDU, in order; nowMs is when it came.
  std::vector<std::vector<uint8_t>> Answer(const std::vector<uint8_t>& asdu, int64_t nowMs);
  // One round of cyclic data (cause 1, periodic): every measured register.
  std::vector<std::vector<uint8_t>> CyclicData();
  // The delay acquisition's confirmation, its CP16 taken now (101 only).
  std::vector<uint8_t> DelayConfirmation(int64_t nowMs);
  bool DelayPending() const { return delayReceivedMs_ >= 0; }

  // What happened, one line per command.
  std::vector<std::string> LogSince(size_t& next) const { return log_.Since(next); }
  void Note(const std::string& text) { log_.Note(text); }

 private:
  std::vector<uint8_t> Header(uint8_t type, uint8_t vsq, uint8_t cause, uint32_t ioa) const;
  std::vector<uint8_t> Confirmation(const std::vector<uint8_t>& command, uint8_t cause) const;
  // The measured registers from index first on, in ASDUs of the data type.
  std::vector<std::vector<uint8_t>> DataAsdus(const std::vector<size_t>& registers, uint8_t cause);
  std::vector<size_t> MeasuredRegisters(int group) const;  // group -1: all

  ModbusSlave& readings_;
  IecStationConfig config_;
  uint16_t delaySent_ = 0;
  int64_t delayReceivedMs_ = -1;
  SimLog log_;
};

}  // namespace vqd::sim
