// Configurations of every kind of transducer, as the dialog would hold them
// after reading one: for the configuration-file tests, the dialog tests and
// the seeds of the file readers' fuzz targets, and the files the
// configurator writes for them.
#pragma once

#include <string>
#include <vector>

#include "common/core/ratio_block.h"
#include "mirtal/core/config_file.h"
#include "mirtal/core/config_store.h"
#include "mirtal/core/configuration.h"
#include "mirtal/core/register_ops.h"
#include "mirtal/core/register_tables.h"

namespace mirtal::test {

enum class DeviceKind {
  kLegacy,    // model 400: fields 1..7
  kIec,       // model 3001: up to field 16
  kExtended,  // model 5991 with the extended protocol: up to field 23
  kEnergy,    // model 401 with the extended protocol (rows without scaling)
  kEthernet,  // model 6991, the Ethernet variant: all 30 fields
  kMapped,    // model 4111, a mapped model with the extended protocol
};

inline const std::vector<DeviceKind>& AllDeviceKinds() {
  static const std::vector<DeviceKind> kinds = {DeviceKind::kLegacy,  DeviceKind::kIec,      DeviceKind::kExtended,
                                                DeviceKind::kEnergy,  DeviceKind::kEthernet, DeviceKind::kMapped};
  return kinds;
}

inline const char* KindName(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::kLegacy: return "legacy";
    case DeviceKind::kIec: return "iec";
    case DeviceKind::kExtended: return "extended";
    case DeviceKind::kEnergy: return "energy";
    case DeviceKind::kEthernet: return "ethernet";
    case DeviceKind::kMapped: return "mapped";
  }
  return "?";
}

inline unsigned ModelOf(DeviceKind kind) {
  switch (kind) {
    case DeviceKind::kLegacy: return 400;
    case DeviceKind::kIec: return 3001;
    case DeviceKind::kExtended: return 5991;
    case DeviceKind::kEnergy: return 401;
    case DeviceKind::kEthernet: return 6991;
    case DeviceKind::kMapped: return 4111;
  }
  return 0;
}

// The number of scale records the configuration carries: one per list row
// that is no time row, 30 for a mapped model.
inline size_t RecordCount(const Configuration& c) {
  if (c.mappedModel) return 30;
  size_t n = 0;
  for (const ListRow& r : c.registers.list) n += IsTimeRow(r.name()) ? 0 : 1;
  return n;
}

inline Configuration MakeConfiguration(DeviceKind kind) {
  Configuration c;
  c.model = static_cast<int>(ModelOf(kind));
  c.mappedModel = kind == DeviceKind::kMapped;
  std::string fileName;
  BuildRegisterTable(c.registers, ModelOf(kind), c.mappedModel, fileName);
  c.legacyDevice = kind == DeviceKind::kLegacy;
  c.extendedProtocol = kind != DeviceKind::kLegacy && kind != DeviceKind::kIec;
  c.ethernet = kind == DeviceKind::kEthernet;

  c.address1 = kind == DeviceKind::kLegacy ? 17 : 0x0123;
  c.lineMode1 = kind == DeviceKind::kLegacy ? 0x15 : 0xC7;
  c.protocol1 = kind == DeviceKind::kLegacy ? 255 : (kind == DeviceKind::kIec ? 1 : 0);
  c.transferMode = kind == DeviceKind::kLegacy ? 0 : 1;
  c.cellSize = 2;
  c.wiring = kind == DeviceKind::kIec ? 32 : 16;
  c.asduAddressSize = 2;
  c.ioaSize = 3;
  c.asduType = 34;
  c.cotSize = 2;
  c.iecOptions = 5;
  c.returnAsdu = true;
  // Groups on the first rows.
  for (size_t i = 0; i < c.registers.list.size() && i < 3; ++i) {
    c.registers.list[i].columns[kColGroup] = std::to_string(i + 1);
  }

  if (c.extendedProtocol) {
    c.nominalPresetIndex = 5;
    const size_t records = RecordCount(c);
    for (size_t k = 0; k < records; ++k) {
      const bool reverse = k % 4 == 1;
      c.scaleRecords.insert(c.scaleRecords.end(), {0x01, static_cast<uint8_t>(k), 0x27,
                                                   static_cast<uint8_t>(0x11 | (reverse ? 0x40 : 0))});
      c.reverseFlags.push_back(reverse ? 1 : 0);
      c.setpoints.push_back(static_cast<uint16_t>(600 + k));
      c.setpoints.push_back(static_cast<uint16_t>(5600 + k));
    }
    c.ratioBlock = vqd::BuildRatioBlock({100, 100, 100, 200, 200, 200});
    c.address2 = 0x0102;
    c.lineMode2 = 0xC7;
    c.protocol2 = kind == DeviceKind::kEthernet ? 1 : 4;
  }
  if (c.ethernet) {
    c.ipAddress = 0xC0A80001;  // 192.168.0.1
    c.ipMask = 0xFFFFFF00;
    c.ipGateway = 0xC0A800FE;
    c.cyclic = true;
    c.cyclicPeriod = 1000;
    c.tcpPort = 2404;
  }
  return c;
}

// The file the configurator writes for a kind of device; fieldEnds, when
// given, receives the offset after each field.
inline std::vector<uint8_t> FileOf(DeviceKind kind, std::vector<size_t>* fieldEnds = nullptr) {
  return EncodeConfigFile(StoreConfiguration(MakeConfiguration(kind)), fieldEnds);
}

}  // namespace mirtal::test
