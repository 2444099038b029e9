/*
 * Builds I-, S- and U-format APDUs as byte vectors and cuts received bytes back into APDUs.
 * Sequence numbers travel shifted left by one, which leaves bit 0 clear for the format test, and
 * the count readers shift them back. Feed appends to buffer_ and Next takes one APDU per call, so
 * callers repeat Next until NeedMore. A framing error latches bad_, which stops both.
 */
#include "quenor/core/iec104_apdu.h"

namespace quenor {

ApduFormat FormatOf(uint8_t control1) {
  if ((control1 & 0x01) == 0) return ApduFormat::I;
  return (control1 & 0x03) == 0x01 ? ApduFormat::S : ApduFormat::U;
}

std::vector<uint8_t> BuildUFrame(uint8_t code) { return {kApduStart, 4, code, 0, 0, 0}; }

std::vector<uint8_t> BuildSFrame(uint16_t receiveCount) {
  const uint16_t nr = static_cast<uint16_t>((receiveCount % kSequenceModulo) << 1);
  return {kApduStart, 4, 0x01, 0, static_cast<uint8_t>(nr & 0xFF), static_cast<uint8_t>(nr >> 8)};
}

std::vector<uint8_t> BuildIFrame(uint16_t sendCount, uint16_t receiveCount, const std::vector<uint8_t>& asdu) {
  const uint16_t ns = static_cast<uint16_t>((sendCount % kSequenceModulo) << 1);
  const uint16_t nr = static_cast<uint16_t>((receiveCount % kSequenceModulo) << 1);
  // The length octet counts the four control octets too, so asdu may hold at most 249 bytes (4 +
  // 249 = 253).
  std::vector<uint8_t> f = {kApduStart,
                            static_cast<uint8_t>(4 + asdu.size()),
                            static_cast<uint8_t>(ns & 0xFF),
                            static_cast<uint8_t>(ns >> 8),
                            static_cast<uint8_t>(nr & 0xFF),
                            static_cast<uint8_t>(nr >> 8)};
  f.reserve(f.size() + asdu.size());
  f.insert(f.end(), asdu.begin(), asdu.end());
  return f;
}

uint16_t SendCountOf(const std::vector<uint8_t>& a) {
  return a.size() < 6 ? 0 : static_cast<uint16_t>((a[2] | a[3] << 8) >> 1);
}

uint16_t ReceiveCountOf(const std::vector<uint8_t>& a) {
  return a.size() < 6 ? 0 : static_cast<uint16_t>((a[4] | a[5] << 8) >> 1);
}

uint16_t SequenceDistance(uint16_t a, uint16_t b) {
  // Adding the modulus first keeps the difference positive across a wrap: a = 2, b = 32767 gives
  // 3.
  return static_cast<uint16_t>((a + kSequenceModulo - b % kSequenceModulo) % kSequenceModulo);
}

void ApduReassembler::Feed(const uint8_t* data, size_t len) {
  if (bad_) return;
  buffer_.insert(buffer_.end(), data, data + len);
}

ApduReassembler::Result ApduReassembler::Next(std::vector<uint8_t>& apdu) {
  if (bad_) return Result::Bad;
  if (buffer_.empty()) return Result::NeedMore;
  // A wrong start byte fails at once; the length is checked only when its octet has come.
  if (buffer_[0] != kApduStart || (buffer_.size() >= 2 && (buffer_[1] < 4 || buffer_[1] > kApduMaxLength))) {
    bad_ = true;
    buffer_.clear();
    return Result::Bad;
  }
  // The length octet leaves out itself and the start byte: 4 means 6 bytes.
  if (buffer_.size() < 2 || buffer_.size() < buffer_[1] + 2u) return Result::NeedMore;
  const size_t n = buffer_[1] + 2u;
  apdu.assign(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(n));
  buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(n));
  return Result::Apdu;
}

}  // namespace quenor
