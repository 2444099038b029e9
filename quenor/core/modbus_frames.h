// MODBUS frames of the monitor: RTU and ASCII requests, the MBAP header of
// MODBUS TCP, and the checks that turn a received frame into a ReplyStatus
// and the reply bytes (address, function, data). Pure functions on byte
// arrays; the link (quenor/core/modbus_link.h) sends and collects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "quenor/core/poll_status.h"

namespace quenor {

// MODBUS function codes the monitor sends.
inline constexpr uint8_t kFnReadHolding = 3;
inline constexpr uint8_t kFnReadInput = 4;
inline constexpr uint8_t kFnWriteMultiple = 16;

// The largest reply the monitor takes; bytes beyond it are dropped.
inline constexpr size_t kReplyCapacity = 5000;

// What a checked reply said besides its data, so that a caller can tell
// whether it answers the request it sent: the MBAP transaction and protocol
// identifiers (TCP only), the address (the unit identifier over TCP) and
// function code of a frame that passed its checksum, and the byte-count
// field (replies to functions 3 and 4).
struct ReplyFacts {
  std::optional<uint16_t> transactionId;
  std::optional<uint8_t> byteCount;
  std::optional<uint16_t> protocolId;
  std::optional<uint8_t> address;
  std::optional<uint8_t> function;
  bool operator==(const ReplyFacts&) const = default;
};

// Whether a reply comes from the device asked and answers the function
// sent: its address (unit identifier) is the request's, its function code
// is the request's or that code's exception (| 0x80), and over TCP its
// protocol identifier is MODBUS's 0. A reply that did not get as far as
// its address (a checksum error, nothing received) fits, so that it keeps
// the status of its own fault.
bool ReplyFitsRequest(const ReplyFacts& facts, uint8_t address, uint8_t function);

// ---- requests ----------------------------------------------------------------

// Address, function, then for functions 3, 4 and 16 the register (high byte
// first) and the data unchanged (3, 4: the quantity, 2 bytes; 16: quantity,
// byte count, values); the CRC-16/MODBUS last, low byte first.
std::vector<uint8_t> BuildRtuRequest(uint8_t address, uint8_t function, uint16_t reg,
                                     const std::vector<uint8_t>& data);

// Appends the high and the low byte of value to binary, and the two hex
// characters of each to text.
void AppendWordBoth(uint16_t value, std::vector<uint8_t>& binary, std::vector<uint8_t>& text);

// The ASCII request text. Serial form: ':' + hex pairs of address, function,
// register and data + LRC + CR LF; functions 3 and 4 carry the first two
// data bytes as one word, function 16 every data byte. TCP form
// (forTcp): the address byte itself, then the hex pairs of function,
// register and data; no ':', no LRC, no CR LF.
std::vector<uint8_t> BuildAsciiRequest(uint8_t address, uint8_t function, uint16_t reg,
                                       const std::vector<uint8_t>& data, bool forTcp);

// The 6-byte MBAP header (transaction identifier, protocol 0, body length;
// big-endian) followed by body.
std::vector<uint8_t> WrapMbap(uint16_t transactionId, const std::vector<uint8_t>& body);
// The RTU request's TCP body: the frame without its CRC.
std::vector<uint8_t> RtuBodyForTcp(const std::vector<uint8_t>& rtuFrame);

// ---- replies -----------------------------------------------------------------

// Checks a serial RTU frame and appends the reply: address, function, then the
// data (functions other than 16: byte-count bytes from byte 3; 16: the starting
// address and quantity); an exception reply becomes address, function, 0, 0
// with status kReplyExceptionBase + code. A byte count beyond the frame's data
// is a short reply (kReplyNothing).
ReplyStatus CheckRtuReply(const std::vector<uint8_t>& frame, std::vector<uint8_t>& reply,
                          ReplyFacts* facts = nullptr);

// Checks a serial ASCII reply (characters) likewise: ':' first, LF last,
// the LRC, then address, function and data. Fields that lie beyond the
// data characters (byte count, data, exception code) make a short reply.
ReplyStatus CheckAsciiReply(const std::vector<uint8_t>& chars, std::vector<uint8_t>& reply,
                            ReplyFacts* facts = nullptr);

// The length a complete MBAP frame has once its first six bytes are known
// (6 + the length field); nullopt before that.
std::optional<size_t> MbapFrameLength(const std::vector<uint8_t>& received);

// A MODBUS TCP frame as an RTU frame: the header dropped, the CRC of the
// unit identifier and PDU appended. nullopt for fewer than 7 bytes.
std::optional<std::vector<uint8_t>> TcpFrameToRtu(const std::vector<uint8_t>& tcp);
// A TCP frame of the ASCII form as a serial ASCII reply: ':' + the unit
// identifier's hex pair + the received characters from byte 7 up to but not
// including the last two + a fresh LRC + CR LF. nullopt for fewer than 7
// bytes.
std::optional<std::vector<uint8_t>> TcpFrameToAscii(const std::vector<uint8_t>& tcp);
// The transaction identifier of an MBAP frame (at least 2 bytes) and its
// protocol identifier (at least 4 bytes).
std::optional<uint16_t> MbapTransactionId(const std::vector<uint8_t>& tcp);
std::optional<uint16_t> MbapProtocolId(const std::vector<uint8_t>& tcp);

// Whether the reply to a clock write (address, function, then what the
// device repeats) confirms it: function 16, and the starting register and
// the register count of the request repeated whole. A reply cut short
// confirms nothing; bytes beyond those four must repeat the payload's.
// payload: 0, the register count, the byte count, the time.
bool ClockWriteEchoed(const std::vector<uint8_t>& reply, uint16_t reg, const std::vector<uint8_t>& payload);

}  // namespace quenor
