// CRC-16/MODBUS, the checksum that closes every binary (RTU) frame of the
// suite: start value 0xFFFF, reflected polynomial 0xA001, no final XOR.
// Senders append it low byte first, so in a received frame the last byte is
// the high byte and the one before it the low byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vqd {

uint16_t Crc16Modbus(const uint8_t* data, size_t size);
uint16_t Crc16Modbus(const std::vector<uint8_t>& data);

// Appends the CRC of all bytes of frame: low byte, then high byte.
void AppendCrc16(std::vector<uint8_t>& frame);

// true when the last two bytes of frame are the CRC of the bytes before them
// (low byte first). Frames shorter than 3 bytes (nothing but a checksum) are
// refused.
bool CheckRtuCrc(const std::vector<uint8_t>& frame);

}  // namespace vqd
