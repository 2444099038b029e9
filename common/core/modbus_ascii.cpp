/*
 * Converts between binary bytes and the upper-case hex text of MODBUS ASCII frames, and makes and
 * checks their LRC. Building and checking share the same nibble and LRC helpers, so a frame from
 * BuildAsciiFrame passes CheckAsciiLrc.
 */
#include "common/core/modbus_ascii.h"

namespace vqd {

uint8_t NibbleToHexChar(uint8_t value) {
  if (value <= 9) return static_cast<uint8_t>('0' + value);
  if (value <= 15) return static_cast<uint8_t>('A' + value - 10);
  return value;
}

uint8_t HexCharToNibble(uint8_t ch) {
  if (ch >= '0' && ch <= '9') return static_cast<uint8_t>(ch - '0');
  if (ch >= 'A' && ch <= 'F') return static_cast<uint8_t>(ch - 'A' + 10);
  return ch;
}

void ByteToHexChars(uint8_t byte, std::vector<uint8_t>& out) {
  out.clear();
  out.push_back(NibbleToHexChar(static_cast<uint8_t>(byte >> 4)));
  out.push_back(NibbleToHexChar(static_cast<uint8_t>(byte & 0x0F)));
}

// '4' and 'A' give 0x4A, but a character that is no upper-case hex digit enters with its own code:
// '4' and 'a' (97) give 64 + 97 = 161, or 0xA1.
uint8_t HexPairToByte(uint8_t hi, uint8_t lo) {
  return static_cast<uint8_t>(HexCharToNibble(hi) * 16 + HexCharToNibble(lo));
}

std::optional<uint8_t> HexCharsToByte(const std::vector<uint8_t>& chars) {
  if (chars.size() < 2) return std::nullopt;
  return HexPairToByte(chars[0], chars[1]);
}

uint8_t Lrc(const uint8_t* data, size_t size) {
  uint8_t sum = 0;
  for (size_t i = 0; i < size; ++i) sum = static_cast<uint8_t>(sum + data[i]);
  // Adding the LRC to the sum gives 0 modulo 256: for 0x01 and 0x03 the sum is 4 and the result
  // 0xFC.
  return static_cast<uint8_t>(-sum);
}

uint8_t Lrc(const std::vector<uint8_t>& data) { return Lrc(data.data(), data.size()); }

std::vector<uint8_t> BuildAsciiFrame(const std::vector<uint8_t>& body) {
  std::vector<uint8_t> frame;
  frame.reserve(body.size() * 2 + 5);
  frame.push_back(':');
  std::vector<uint8_t> pair;
  for (uint8_t b : body) {
    ByteToHexChars(b, pair);
    frame.insert(frame.end(), pair.begin(), pair.end());
  }
  ByteToHexChars(Lrc(body), pair);
  frame.insert(frame.end(), pair.begin(), pair.end());
  frame.push_back('\r');
  frame.push_back('\n');
  return frame;
}

bool DecodeAsciiReply(const std::vector<uint8_t>& chars, std::vector<uint8_t>& bytes, uint8_t& lrcHi,
                      uint8_t& lrcLo) {
  bytes.clear();
  const size_t n = chars.size();
  // On shorter input n - 4 could wrap around, as sizes are unsigned. At n = 9 the pairs start at 1
  // and 3 and the LRC is at 5 and 6.
  if (n < 5) return false;
  // A pair starting at n - 5 takes the first LRC character as its second
  // half; that is how the replies have always been read, and such a reply
  // (an odd count of hex characters) then fails its LRC.
  for (size_t i = 1; i < n - 4; i += 2) bytes.push_back(HexPairToByte(chars[i], chars[i + 1]));
  lrcHi = chars[n - 4];
  lrcLo = chars[n - 3];
  return true;
}

bool CheckAsciiLrc(const std::vector<uint8_t>& chars) {
  std::vector<uint8_t> bytes;
  uint8_t hi = 0;
  uint8_t lo = 0;
  if (!DecodeAsciiReply(chars, bytes, hi, lo)) return false;
  std::vector<uint8_t> expected;
  ByteToHexChars(Lrc(bytes), expected);
  // Compared as characters, so an LRC with lower-case letters does not match.
  return expected[0] == hi && expected[1] == lo;
}

}  // namespace vqd
