// The frames between the display configurator and a display unit: the
// layout write, the read request and the parse of its reply, the test
// frame, and the checksum as the display configurators compute it.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "panels/common/core/quantity_codes.h"
#include "panels/dorvane/core/display_profile.h"

namespace dorvane {

// Crc16ModbusFrame: CRC-16/MODBUS over the first (length modulo 256) bytes
// of the frame. Every frame here is shorter than 256 bytes when its
// checksum is computed, so it covers the whole frame.
uint16_t Crc16ModbusFrame(const std::vector<uint8_t>& frame);
// Appends Crc16ModbusFrame of the frame, low byte first.
void AppendCrc16ModbusFrame(std::vector<uint8_t>& frame);

// DisplayWriteFrame: the layout of all screens (also those beyond the
// count), checksum included. codes holds layout.Lines() codes, screen by
// screen; screenCount and timeS go in as the device takes them (the byte of
// the count modulo 256, the low byte of the time).
std::vector<uint8_t> BuildDisplayWriteFrame(const DisplayFrameLayout& layout, int screenCount, int timeS,
                                            const std::vector<panels::DisplayQuantityCode>& codes);

// DisplayReadRequest with its checksum.
std::vector<uint8_t> BuildDisplayReadRequest(const DisplayFrameLayout& layout);

// DisplayTestFrame: a MODBUS RTU reply to function 4 from address 0 that
// carries `values` four-byte values 1A 00 88 88, checksum included.
std::vector<uint8_t> BuildDisplayTestFrame(int values);

// What a read reply (or a write frame) says about the layout.
struct DisplayLayoutData {
  int screenCount = 0;  // from the count bits: 1..(countMask + 1)
  uint8_t timeS = 0;
  std::vector<panels::DisplayQuantityCode> codes;  // layout.Lines() codes
};

// The layout of a read reply, in the write frame's arrangement. Only the
// count bits of byte 0, byte 6 and the codes are looked at; the reply's
// other bytes, its length beyond the last code and its checksum are not.
// Nothing when the reply is too short to hold every code.
std::optional<DisplayLayoutData> ParseDisplayReadReply(const DisplayFrameLayout& layout,
                                                       const std::vector<uint8_t>& reply);

}  // namespace dorvane
