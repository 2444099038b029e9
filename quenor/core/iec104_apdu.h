// IEC 60870-5-104 APCI: the frames of the controlling station and the
// reassembly of APDUs from a TCP byte stream, which may split an APDU over
// several reads or bring several in one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace quenor {

inline constexpr uint8_t kApduStart = 0x68;
inline constexpr size_t kApduMaxLength = 253;  // the length octet's largest value
// U-format control octets.
inline constexpr uint8_t kStartDtAct = 0x07;
inline constexpr uint8_t kStartDtCon = 0x0B;
inline constexpr uint8_t kStopDtAct = 0x13;
inline constexpr uint8_t kStopDtCon = 0x23;
inline constexpr uint8_t kTestFrAct = 0x43;
inline constexpr uint8_t kTestFrCon = 0x83;
// Sequence numbers count modulo 32768.
inline constexpr uint16_t kSequenceModulo = 32768;

enum class ApduFormat { I, S, U };
ApduFormat FormatOf(uint8_t control1);

// 68 04 code 00 00 00.
std::vector<uint8_t> BuildUFrame(uint8_t code);
// 68 04 01 00, N(R) * 2 low byte first.
std::vector<uint8_t> BuildSFrame(uint16_t receiveCount);
// 68 L, N(S) * 2, N(R) * 2 (low bytes first), ASDU.
std::vector<uint8_t> BuildIFrame(uint16_t sendCount, uint16_t receiveCount, const std::vector<uint8_t>& asdu);
// N(S) of an I-format and N(R) of an I- or S-format APDU (at least 6 bytes).
uint16_t SendCountOf(const std::vector<uint8_t>& apdu);
uint16_t ReceiveCountOf(const std::vector<uint8_t>& apdu);
// (a - b) modulo 32768.
uint16_t SequenceDistance(uint16_t a, uint16_t b);

// Collects APDUs from received bytes. Each must start with 0x68 and carry a
// length octet of 4 to 253; anything else is a framing error after which
// the connection cannot be trusted.
class ApduReassembler {
 public:
  enum class Result { Apdu, NeedMore, Bad };
  void Feed(const uint8_t* data, size_t len);
  // The next complete APDU (start byte and length included).
  Result Next(std::vector<uint8_t>& apdu);
  size_t Buffered() const { return buffer_.size(); }
  void Clear() { buffer_.clear(); }

 private:
  std::deque<uint8_t> buffer_;
  bool bad_ = false;
};

}  // namespace quenor
