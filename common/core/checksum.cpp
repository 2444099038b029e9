/*
 * Computes the CRC bit by bit, without a table, and uses the same loop to close a frame and to
 * check one.
 */
#include "common/core/checksum.h"

namespace vqd {

uint16_t Crc16Modbus(const uint8_t* data, size_t size) {
  uint16_t crc = 0xFFFF;
  for (size_t i = 0; i < size; ++i) {
    crc ^= data[i];
    for (int bit = 0; bit < 8; ++bit) {
      // The low bit is saved before the shift drops it, as it decides the XOR.
      const bool out = (crc & 1) != 0;
      crc >>= 1;
      if (out) crc ^= 0xA001;
    }
  }
  return crc;
}

uint16_t Crc16Modbus(const std::vector<uint8_t>& data) { return Crc16Modbus(data.data(), data.size()); }

void AppendCrc16(std::vector<uint8_t>& frame) {
  const uint16_t crc = Crc16Modbus(frame);
  frame.push_back(static_cast<uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<uint8_t>(crc >> 8));
}

bool CheckRtuCrc(const std::vector<uint8_t>& frame) {
  const size_t n = frame.size();
  // Also keeps n - 2 from wrapping on an empty or one-byte frame.
  if (n < 3) return false;
  const uint16_t crc = Crc16Modbus(frame.data(), n - 2);
  return frame[n - 2] == (crc & 0xFF) && frame[n - 1] == (crc >> 8);
}

}  // namespace vqd
