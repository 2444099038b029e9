/*
 * Converts serial line settings to and from one packed byte, with a single rate table indexed for
 * decoding and searched for encoding. A baud code is the table index plus 2, so the order of the
 * rates is part of the byte's format.
 */
#include "common/core/line_mode_byte.h"

#include <iterator>

namespace vqd {

namespace {

constexpr int kBaudRates[] = {1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 64000};
constexpr int kFirstBaudCode = 2;
constexpr int kBaudCodeCount = static_cast<int>(std::size(kBaudRates));

constexpr uint8_t kEightDataBits = 0x80;
constexpr uint8_t kParityOn = 0x40;
constexpr uint8_t kParityOdd = 0x20;
constexpr uint8_t kTwoStopBits = 0x10;
constexpr uint8_t kBaudMask = 0x0F;

}  // namespace

int BaudRateFromCode(int code) {
  // Code 7 gives index 5, which is 19200.
  const int index = code - kFirstBaudCode;
  if (index < 0 || index >= kBaudCodeCount) return 0;
  return kBaudRates[index];
}

std::string BaudTextFromCode(int code) {
  const int rate = BaudRateFromCode(code);
  return rate == 0 ? std::string() : std::to_string(rate);
}

int BaudCodeFromRate(long long rate) {
  for (int i = 0; i < kBaudCodeCount; ++i) {
    if (kBaudRates[i] == rate) return i + kFirstBaudCode;
  }
  return 0;
}

LineMode DecodeLineMode(LineModeByte mode) {
  LineMode result;
  result.baud = static_cast<uint32_t>(BaudRateFromCode(mode & kBaudMask));
  result.dataBits = (mode & kEightDataBits) ? 8 : 7;
  // The shift leaves parity-on in bit 1 and odd in bit 0: 0xC7 >> 5 is 6, masked to 2, even.
  switch ((mode >> 5) & 0x03) {
    case 2: result.parity = Parity::Even; break;
    case 3: result.parity = Parity::Odd; break;
    default: result.parity = Parity::None; break;
  }
  result.stopBits = (mode & kTwoStopBits) ? StopBits::Two : StopBits::One;
  return result;
}

LineModeByte EncodeLineMode(const LineMode& mode) {
  // An unlisted rate leaves the low four bits 0, which decode back to baud 0.
  uint8_t byte = static_cast<uint8_t>(BaudCodeFromRate(mode.baud));
  if (mode.dataBits > 7) byte |= kEightDataBits;
  if (mode.parity != Parity::None) byte |= kParityOn;
  if (mode.parity == Parity::Odd) byte |= kParityOdd;
  if (mode.stopBits == StopBits::Two) byte |= kTwoStopBits;
  return byte;
}

}  // namespace vqd
