// DeviceConfig: the configuration of one transducer as the configurator
// holds it, in plain values: what the configuration image exchanged with the
// device carries (device_image.h) and what the configuration file stores.
// The main dialog moves its members and controls into one of these before it
// writes an image or a file, and applies one after reading.
//
// Numbers are the values themselves (the line-mode bytes already encoded,
// the IP addresses as 32-bit values with the first octet most significant);
// texts are UTF-8. The layout flags say which parts an image or a file has.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/core/iec_options.h"
#include "common/core/line_mode_byte.h"
#include "common/core/protocol_code.h"
#include "mirtal/core/register_tables.h"
#include "mirtal/core/scale_table.h"
#include "mirtal/core/wiring.h"

namespace mirtal {

struct DeviceConfig {
  // ---- identity and layout
  unsigned model = 0;             // model number (m_nModel)
  bool mappedModel = false;       // one of the 8 models with their own device IDs
  bool legacyDevice = false;      // device code 400 or less: 2-byte addresses, no IEC part
  bool extendedProtocol = false;  // the device has a service mode: port-2 and scaling parts
  bool ethernet = false;          // Ethernet variant: the network part

  // ---- register map: templates with their hidden flags, and the list rows
  // (names, address, size and coefficient texts, group text in column 4)
  RegisterModel registers;
  // The default configuration-file name of the model's table; set when a
  // table is built.
  std::string configFileName;

  // ---- port 1
  uint32_t address1 = 1;  // device address: low byte + 256 * high byte
  vqd::LineModeByte port1LineMode = vqd::kPort1DefaultLineMode;
  vqd::ProtocolCode protocol1 = vqd::kProtocolModbusAscii;
  uint8_t cellSize = 2;  // memory cell size 1..4
  uint8_t wiring = kWiringFourWire;

  // ---- IEC 60870-5-101 fields of port 1
  uint8_t asduAddressSize = 1;
  uint8_t ioaSize = 2;
  uint8_t asduType = 10;
  uint8_t cotSize = 1;
  vqd::IecOptionBits iecOptions = 0;
  bool returnAsdu = true;

  // ---- port 2 (extended protocol)
  uint16_t address2 = 2;
  vqd::LineModeByte port2LineMode = vqd::kPort2DefaultLineMode;
  vqd::ProtocolCode protocol2 = vqd::kProtocolExtDev;

  // ---- scaling (extended protocol)
  uint8_t nominalPresetIndex = 0;
  std::vector<uint8_t> scaleRecords;    // 4 bytes per non-time row (ScaleRecords)
  std::vector<uint8_t> ratioBlock;      // 18 bytes (RatioBlock)
  std::vector<uint16_t> setpointWords;  // lower, upper per non-time row
  std::vector<uint8_t> reverseFlags;    // one 0/1 per record

  // ---- Ethernet port
  uint32_t ipAddress = 0;
  uint32_t ipMask = 0;
  uint32_t ipGateway = 0;
  bool cyclic = false;
  uint32_t cyclicPeriod = 250;  // ms
  uint32_t tcpPort = 80;
};

// Derives the scale records of the configuration's list rows again from
// its nominal preset, ratios, wiring and reverse flags (RecomputeScaleTable
// on the configuration's values).
RecomputeResult RecomputeScaleRecords(DeviceConfig& config);

}  // namespace mirtal
