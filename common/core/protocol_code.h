// The protocol byte of a transducer's communication port, as the
// configuration image and the configuration file carry it, and the texts
// under which the programs list the protocols.
#pragma once

#include <cstdint>

namespace vqd {

using ProtocolCode = uint8_t;
constexpr ProtocolCode kProtocolModbusRtu = 0;      // MODBUS TCP/IP on the Ethernet port
constexpr ProtocolCode kProtocolIec = 1;            // IEC 60870-5-101, -104 on the Ethernet port
constexpr ProtocolCode kProtocolExtDev = 4;
constexpr ProtocolCode kProtocolModbusAscii = 255;  // MODBUS TCP/IP on the Ethernet port

// MODBUS RTU or ASCII (on the Ethernet port: MODBUS TCP/IP).
constexpr bool IsModbusProtocol(ProtocolCode code) {
  return code == kProtocolModbusRtu || code == kProtocolModbusAscii;
}

inline constexpr char kIec101Text[] = "МЭК-101";
inline constexpr char kIec104Text[] = "МЭК-104";
inline constexpr char kModbusAsciiText[] = "MODBUS ASCII";
inline constexpr char kModbusRtuText[] = "MODBUS RTU";
inline constexpr char kModbusTcpText[] = "MODBUS TCP/IP";
inline constexpr char kExtDevText[] = "ExtDev";

}  // namespace vqd
