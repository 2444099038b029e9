// The configuration of one transducer as the main dialog holds it, in plain
// values: the register map, the settings of both device ports and of the
// Ethernet port, the IEC 60870-5-101 fields, the scaling data and the flags
// that tell which parts the device has. The dialog moves its members and
// controls into it and back; the configuration file is written from it and
// read into it (config_store.h).
#pragma once

#include <cstdint>
#include <vector>

#include "common/core/line_mode_byte.h"
#include "common/core/protocol_code.h"
#include "mirtal/core/ethernet_settings.h"
#include "mirtal/core/iec101_settings.h"
#include "mirtal/core/register_tables.h"
#include "mirtal/core/wiring.h"

namespace mirtal {

// The values a configuration holds before a device or a file gives others.
// The main dialog starts with the same values (its members' initialisers).
// The IEC 60870-5-101 defaults are with their combos (iec101_settings.h),
// the Ethernet port's with its settings (ethernet_settings.h).
inline constexpr uint32_t kDefaultAddress1 = 1;
inline constexpr uint8_t kDefaultCellSize = 2;
inline constexpr bool kDefaultReturnAsdu = true;
inline constexpr uint32_t kDefaultAddress2 = 2;

struct Configuration {
  // The model and its register map (RegisterTemplates, RowHiddenFlags and
  // the rows of the register list with their group column).
  int model = 0;                         // m_nModel
  bool mappedModel = false;              // m_bMappedModel
  RegisterModel registers;

  // Port 1 and the measured network.
  uint32_t address1 = kDefaultAddress1;  // m_nAddress1, 16 bits in the image and the file
  vqd::LineModeByte lineMode1 = vqd::kPort1DefaultLineMode;  // the port-1 line combos
  vqd::ProtocolCode protocol1 = vqd::kProtocolModbusAscii;   // m_nProtocol1
  int transferMode = 0;                  // m_nTransferMode: 0 ASCII, 1 RTU
  uint8_t cellSize = kDefaultCellSize;   // m_nCellSize
  uint8_t wiring = kWiringFourWire;      // m_nWiring (wiring.h)

  // IEC 60870-5-101.
  uint8_t asduAddressSize = kDefaultAsduAddressSize;
  uint8_t ioaSize = kDefaultIoaSize;
  uint8_t asduType = kDefaultAsduType;
  uint8_t cotSize = kDefaultCotSize;
  uint8_t iecOptions = 0;                // IecOptionBits
  bool returnAsdu = kDefaultReturnAsdu;

  // Scaling and port 2 (the extended protocol).
  uint8_t nominalPresetIndex = 0;
  std::vector<uint8_t> scaleRecords;     // 4 bytes per record
  std::vector<uint8_t> ratioBlock;       // 18 bytes
  std::vector<uint16_t> setpoints;       // two words per record
  std::vector<uint8_t> reverseFlags;     // one 0/1 per record
  uint32_t address2 = kDefaultAddress2;  // m_nAddress2
  vqd::LineModeByte lineMode2 = vqd::kPort2DefaultLineMode;  // the port-2 line combos
  vqd::ProtocolCode protocol2 = vqd::kProtocolExtDev;        // m_nProtocol2

  // The Ethernet port: addresses with the first octet most significant.
  uint32_t ipAddress = 0;
  uint32_t ipMask = 0;
  uint32_t ipGateway = 0;
  bool cyclic = false;
  uint32_t cyclicPeriod = kDefaultCyclicPeriodMs;
  uint32_t tcpPort = kDefaultTcpPort;

  // Which parts the device has.
  bool legacyDevice = false;             // m_bLegacyDevice
  bool extendedProtocol = false;         // m_bExtendedProtocol
  bool ethernet = false;                 // m_bEthernet
};

}  // namespace mirtal
