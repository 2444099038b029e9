// The protocols the monitor polls with, as the protocol combo lists them
// (PollProtocol), and what each one runs over: the PC serial port or a TCP
// connection, MODBUS or IEC 60870-5. Every test of "which kind of protocol"
// is one of the questions here.
#pragma once

#include <cstdint>

#include "common/core/protocol_code.h"

namespace quenor {

// PollProtocol: the protocol combo's items in template order; kPollNone
// without a selection.
enum PollProtocolIndex : int {
  kPollModbusAscii = 0,
  kPollModbusRtu = 1,
  kPollModbusTcp = 2,
  kPollIec101 = 3,
  kPollIec104 = 4,
  kPollNone = 255,
};

// The TCP ports of the two protocols over TCP.
inline constexpr uint16_t kModbusTcpPort = 502;
inline constexpr uint16_t kIec104Port = 2404;

// Over the PC serial port: MODBUS ASCII, MODBUS RTU, IEC 60870-5-101.
constexpr bool IsSerialPoll(int protocol) {
  return protocol == kPollModbusAscii || protocol == kPollModbusRtu || protocol == kPollIec101;
}
// Over a TCP connection: MODBUS TCP/IP, IEC 60870-5-104.
constexpr bool IsTcpPoll(int protocol) { return protocol == kPollModbusTcp || protocol == kPollIec104; }
// IEC 60870-5-101 or -104.
constexpr bool IsIecPoll(int protocol) { return protocol == kPollIec101 || protocol == kPollIec104; }
// MODBUS ASCII, RTU or TCP/IP.
constexpr bool IsModbusPoll(int protocol) {
  return protocol == kPollModbusAscii || protocol == kPollModbusRtu || protocol == kPollModbusTcp;
}

// The TCP port a protocol over TCP connects to.
constexpr uint16_t PollTcpPort(int protocol) { return protocol == kPollModbusTcp ? kModbusTcpPort : kIec104Port; }

// The data bits of the serial line: MODBUS ASCII always runs with 7, RTU
// and IEC-101 with 8, whatever the configuration says.
constexpr const char* PollDataBits(int protocol) { return protocol == kPollModbusAscii ? "7" : "8"; }

// Whether the device address goes on the wire in one byte: for MODBUS, and
// for IEC-101 with a one-byte common address; IEC-104 always carries two.
constexpr bool IsOneByteAddress(int protocol, uint8_t commonAddressSize) {
  return !IsIecPoll(protocol) || (protocol == kPollIec101 && commonAddressSize == 1);
}

// The port-1 protocol code of a configuration (vqd::ProtocolCode) whose
// device the cycle asks for the same block at every tick instead of
// planning the next one. No protocol of the configurator has this code.
inline constexpr vqd::ProtocolCode kProtocolRepeatsBlock = 2;

}  // namespace quenor
