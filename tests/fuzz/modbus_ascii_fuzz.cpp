// Received characters of a MODBUS ASCII reply: decoding, the LRC check and
// the single-pair conversion must hold for any bytes, of any length.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/core/checksum.h"
#include "common/core/modbus_ascii.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> chars(data, data + size);
  std::vector<uint8_t> bytes;
  uint8_t hi = 0;
  uint8_t lo = 0;
  vqd::DecodeAsciiReply(chars, bytes, hi, lo);
  vqd::CheckAsciiLrc(chars);
  vqd::HexCharsToByte(chars);
  vqd::CheckRtuCrc(chars);
  return 0;
}
