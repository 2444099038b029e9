/*
 * Builds MODBUS requests in RTU, ASCII and TCP form and reduces received frames to a status plus
 * address, function and data. A TCP reply is cut out by MbapFrameLength, rebuilt as a serial frame
 * with a fresh checksum by TcpFrameToRtu or TcpFrameToAscii, and then goes through the same check
 * as a serial one. The functions share no state; the checks append to the caller's reply vector,
 * which should therefore start empty, and can fill a ReplyFacts that ReplyFitsRequest compares
 * with the request.
 */
#include "quenor/core/modbus_frames.h"

#include <algorithm>

#include "common/core/checksum.h"
#include "common/core/modbus_ascii.h"

namespace quenor {

namespace {

bool CarriesRegister(uint8_t function) {
  return function == kFnReadHolding || function == kFnReadInput || function == kFnWriteMultiple;
}

void AppendHexPair(uint8_t byte, std::vector<uint8_t>& text) {
  std::vector<uint8_t> pair;
  vqd::ByteToHexChars(byte, pair);
  text.insert(text.end(), pair.begin(), pair.end());
}

// There is no bounds check, so the caller must make sure that i + 1 is a valid index.
uint8_t PairAt(const std::vector<uint8_t>& chars, size_t i) { return vqd::HexPairToByte(chars[i], chars[i + 1]); }

}  // namespace

// For a function that carries no register, reg and data are ignored and the frame is address,
// function and CRC. Address 1, function 3, register 0x0100 and data 00 02 give 01 03 01 00 00 02
// before the CRC.
std::vector<uint8_t> BuildRtuRequest(uint8_t address, uint8_t function, uint16_t reg,
                                     const std::vector<uint8_t>& data) {
  std::vector<uint8_t> frame = {address, function};
  if (CarriesRegister(function)) {
    frame.push_back(static_cast<uint8_t>(reg >> 8));
    frame.push_back(static_cast<uint8_t>(reg & 0xFF));
    frame.insert(frame.end(), data.begin(), data.end());
  }
  vqd::AppendCrc16(frame);
  return frame;
}

// Both forms grow together because the LRC is computed over the binary bytes, not over their hex
// characters.
void AppendWordBoth(uint16_t value, std::vector<uint8_t>& binary, std::vector<uint8_t>& text) {
  for (const uint8_t b : {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value & 0xFF)}) {
    binary.push_back(b);
    AppendHexPair(b, text);
  }
}

std::vector<uint8_t> BuildAsciiRequest(uint8_t address, uint8_t function, uint16_t reg,
                                       const std::vector<uint8_t>& data, bool forTcp) {
  std::vector<uint8_t> text;
  std::vector<uint8_t> binary = {address};
  if (forTcp) {
    text.push_back(address);
  } else {
    text.push_back(':');
    AppendHexPair(address, text);
  }
  binary.push_back(function);
  AppendHexPair(function, text);
  if (function == kFnReadHolding || function == kFnReadInput) {
    AppendWordBoth(reg, binary, text);
    // Missing data bytes count as 0 and those after the second are ignored: 00 0A gives a quantity
    // of 10.
    const uint16_t quantity =
        static_cast<uint16_t>((data.size() > 0 ? data[0] : 0) << 8 | (data.size() > 1 ? data[1] : 0));
    AppendWordBoth(quantity, binary, text);
  } else if (function == kFnWriteMultiple) {
    AppendWordBoth(reg, binary, text);
    for (uint8_t b : data) {
      binary.push_back(b);
      AppendHexPair(b, text);
    }
  }
  if (forTcp) return text;  // the TCP body carries no LRC and no CR LF
  AppendHexPair(vqd::Lrc(binary), text);
  text.push_back('\r');
  text.push_back('\n');
  return text;
}

std::vector<uint8_t> WrapMbap(uint16_t transactionId, const std::vector<uint8_t>& body) {
  const size_t len = body.size();
  // Transaction 0x0102 with a 6-byte body gives the header 01 02 00 00 00 06. The length field
  // holds 16 bits, so a body must stay below 65536 bytes.
  std::vector<uint8_t> out = {static_cast<uint8_t>(transactionId >> 8), static_cast<uint8_t>(transactionId & 0xFF),
                              0, 0, static_cast<uint8_t>((len >> 8) & 0xFF), static_cast<uint8_t>(len & 0xFF)};
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<uint8_t> RtuBodyForTcp(const std::vector<uint8_t>& rtuFrame) {
  if (rtuFrame.size() < 2) return {};
  return std::vector<uint8_t>(rtuFrame.begin(), rtuFrame.end() - 2);
}

ReplyStatus CheckRtuReply(const std::vector<uint8_t>& frame, std::vector<uint8_t>& reply, ReplyFacts* facts) {
  const size_t n = frame.size();
  // Five bytes are the least accepted, so frame[2] below exists and body - 3 cannot wrap.
  if (n <= 4) return kReplyNothing;
  if (!vqd::CheckRtuCrc(frame)) return kReplyBadChecksum;
  if (facts) {
    facts->address = frame[0];
    facts->function = frame[1];
  }
  reply.push_back(frame[0]);
  reply.push_back(frame[1]);
  const size_t body = n - 2;  // without the CRC
  if (body <= 2) return kReplyNothing;
  const uint8_t function = frame[1];
  if (function & 0x80) {
    // assign replaces what was appended above, so an exception leaves exactly four bytes in reply.
    // Function 0x83 with code 2 returns kReplyExceptionBase + 2.
    reply.assign({frame[0], function, 0, 0});
    return static_cast<ReplyStatus>(kReplyExceptionBase + frame[2]);
  }
  if (function == kFnWriteMultiple) {
    reply.insert(reply.end(), frame.begin() + 2, frame.begin() + static_cast<std::ptrdiff_t>(body));
    return kReplyOk;
  }
  const uint8_t count = frame[2];
  // The count is recorded before it is tested, so facts holds it even for a short reply.
  if (facts) facts->byteCount = count;
  // The data the frame really carries: between the byte count and the CRC.
  if (count > body - 3) return kReplyNothing;
  reply.insert(reply.end(), frame.begin() + 3, frame.begin() + 3 + count);
  return kReplyOk;
}

ReplyStatus CheckAsciiReply(const std::vector<uint8_t>& chars, std::vector<uint8_t>& reply, ReplyFacts* facts) {
  const size_t n = chars.size();
  if (n <= 4) return kReplyNothing;
  if (chars[0] != ':') return kReplyBadStart;
  if (chars[n - 1] != '\n') return kReplyBadEnd;
  if (!vqd::CheckAsciiLrc(chars)) return kReplyBadChecksum;
  // The data characters are those before the LRC and CR LF; a field that
  // would lie beyond them makes the reply a short one.
  const size_t dataEnd = n - 4;
  auto fits = [&](size_t first, size_t count) { return first + count <= dataEnd; };
  if (!fits(1, 4)) return kReplyNothing;
  const uint8_t address = PairAt(chars, 1);
  const uint8_t function = PairAt(chars, 3);
  if (facts) {
    facts->address = address;
    facts->function = function;
  }
  reply.push_back(address);
  reply.push_back(function);
  if (function == kFnReadHolding || function == kFnReadInput) {
    if (!fits(5, 2)) return kReplyNothing;
    const uint8_t count = PairAt(chars, 5);
    if (facts) facts->byteCount = count;
    // Each data byte takes two characters, starting at index 7 after ':', address, function and
    // count.
    if (!fits(7, 2 * static_cast<size_t>(count))) return kReplyNothing;
    for (size_t i = 0; i < count; ++i) reply.push_back(PairAt(chars, 7 + 2 * i));
  } else if (function == kFnWriteMultiple) {
    // The 9 characters around the data are ':', address, function, LRC and CR LF. A 17-character
    // reply thus yields (17 - 9) / 2 = 4 bytes, the register and the quantity.
    const size_t count = n >= 9 ? (n - 9) / 2 : 0;
    for (size_t i = 0; i < count; ++i) reply.push_back(PairAt(chars, 5 + 2 * i));
  }
  // An exception code such as 0x83 matches neither branch above, so reply holds only address and
  // function until it is replaced here.
  if (function & 0x80) {
    if (!fits(5, 2)) return kReplyNothing;
    const uint8_t code = PairAt(chars, 5);
    reply.assign({address, function, 0, 0});
    return static_cast<ReplyStatus>(kReplyExceptionBase + code);
  }
  return kReplyOk;
}

std::optional<size_t> MbapFrameLength(const std::vector<uint8_t>& received) {
  if (received.size() < 6) return std::nullopt;
  // The length field counts what follows the first six bytes: a field of 6 means a frame of 12.
  return 6 + (static_cast<size_t>(received[4]) << 8 | received[5]);
}

std::optional<uint16_t> MbapTransactionId(const std::vector<uint8_t>& tcp) {
  if (tcp.size() < 2) return std::nullopt;
  return static_cast<uint16_t>(tcp[0] << 8 | tcp[1]);
}

std::optional<uint16_t> MbapProtocolId(const std::vector<uint8_t>& tcp) {
  if (tcp.size() < 4) return std::nullopt;
  return static_cast<uint16_t>(tcp[2] << 8 | tcp[3]);
}

bool ReplyFitsRequest(const ReplyFacts& facts, uint8_t address, uint8_t function) {
  if (facts.protocolId.value_or(0) != 0) return false;
  if (facts.address && *facts.address != address) return false;
  // Masking the top bit lets exception 0x83 answer a request of function 3.
  return !facts.function || (*facts.function & 0x7F) == function;
}

std::optional<std::vector<uint8_t>> TcpFrameToRtu(const std::vector<uint8_t>& tcp) {
  if (tcp.size() < 7) return std::nullopt;
  // The unit identifier at index 6 becomes the RTU address, so at least 7 bytes are needed.
  std::vector<uint8_t> frame(tcp.begin() + 6, tcp.end());
  vqd::AppendCrc16(frame);
  return frame;
}

std::optional<std::vector<uint8_t>> TcpFrameToAscii(const std::vector<uint8_t>& tcp) {
  const size_t n = tcp.size();
  if (n < 7) return std::nullopt;
  std::vector<uint8_t> text = {':'};
  AppendHexPair(tcp[6], text);
  // With fewer than 9 bytes the end of this range would lie before its start; with exactly 9 it
  // would be empty.
  if (n > 9) text.insert(text.end(), tcp.begin() + 7, tcp.end() - 2);
  // The LRC over the complete character pairs of the rebuilt text.
  std::vector<uint8_t> bytes;
  // Pairs start after the ':'; an unpaired last character is left out of the LRC.
  for (size_t i = 1; i + 1 < text.size(); i += 2) bytes.push_back(PairAt(text, i));
  AppendHexPair(vqd::Lrc(bytes), text);
  text.push_back('\r');
  text.push_back('\n');
  return text;
}

bool ClockWriteEchoed(const std::vector<uint8_t>& reply, uint16_t reg, const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> expected = {static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg & 0xFF)};
  expected.insert(expected.end(), payload.begin(), payload.end());
  constexpr size_t kEchoBytes = 4;  // register and register count
  // The size test comes first so that reply[1] exists, and the last one keeps std::equal inside
  // expected. For register 0x0100 and a payload starting 00 04, the shortest confirmation is the
  // address followed by 10 01 00 00 04.
  if (reply.size() < 2 + kEchoBytes || reply[1] != kFnWriteMultiple || reply.size() - 2 > expected.size()) return false;
  return std::equal(reply.begin() + 2, reply.end(), expected.begin());
}

}  // namespace quenor
