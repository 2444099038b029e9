// MODBUS ASCII helpers. A frame is ':' + two upper-case hexadecimal
// characters per byte of (address, function, data, LRC) + CR LF; the LRC is
// the negated 8-bit sum of the binary bytes. Characters travel as bytes, so
// the helpers work on byte arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vqd {

// 0..9 -> '0'..'9', 10..15 -> 'A'..'F'; any other value is returned
// unchanged.
uint8_t NibbleToHexChar(uint8_t value);
// '0'..'9' -> 0..9, 'A'..'F' -> 10..15; any other character is returned
// unchanged. Lower-case 'a'..'f' is not decoded, so a reply written in
// lower case decodes to wrong bytes and fails its LRC.
uint8_t HexCharToNibble(uint8_t ch);

// Empties out, then appends the characters of the high and the low nibble.
void ByteToHexChars(uint8_t byte, std::vector<uint8_t>& out);
// (HexCharToNibble(hi) * 16 + HexCharToNibble(lo)) modulo 256.
uint8_t HexPairToByte(uint8_t hi, uint8_t lo);
// HexPairToByte of elements 0 and 1; nullopt when chars holds fewer than two
// elements (a short reply must not read past its end).
std::optional<uint8_t> HexCharsToByte(const std::vector<uint8_t>& chars);

// Longitudinal redundancy check: the 8-bit sum of the bytes, negated.
uint8_t Lrc(const uint8_t* data, size_t size);
uint8_t Lrc(const std::vector<uint8_t>& data);

// ':' + hex pairs of body and of its LRC + CR LF: 2 * body.size() + 5
// characters.
std::vector<uint8_t> BuildAsciiFrame(const std::vector<uint8_t>& body);

// Decodes a received reply of n characters: the binary bytes are the
// character pairs starting at index 1, 3, 5, ... below n - 4; the LRC
// characters are those at n - 4 and n - 3; the last two (CR LF) are not
// looked at, nor is the leading ':'. false (and bytes empty) when the reply
// is shorter than 5 characters, too short to hold ':' + LRC + CR LF.
bool DecodeAsciiReply(const std::vector<uint8_t>& chars, std::vector<uint8_t>& bytes, uint8_t& lrcHi,
                      uint8_t& lrcLo);

// true when the LRC recomputed over the decoded bytes, written as two
// characters, equals the reply's two LRC characters. false for replies too
// short to decode.
bool CheckAsciiLrc(const std::vector<uint8_t>& chars);

}  // namespace vqd
