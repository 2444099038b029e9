/*
 * Turns the raw bytes of a reply into a function code and payload, then answers questions about
 * that payload. EvaluateReply comes first; RefusalCode, IsPasswordRefusal and ClockEchoMatches
 * rely on its layout, with the address at index 0 and data from index 1.
 */
#include "mirtal/core/service_reply.h"

#include <algorithm>

#include "common/core/checksum.h"
#include "common/core/modbus_ascii.h"

namespace mirtal {

namespace {

constexpr size_t kLongestNoAnswer = 4;
constexpr size_t kClockEchoBytes = 5;  // bytes 1 to 4 are compared
constexpr uint16_t kPasswordRefusal = 0x0400;

}  // namespace

ServiceReply EvaluateReply(const std::vector<uint8_t>& received, bool rtu) {
  ServiceReply reply;
  const size_t n = received.size();
  // Five bytes at least from here on, so front(), back() and cutting off the two CRC bytes stay
  // within the vector.
  if (n <= kLongestNoAnswer) {
    reply.fault = ReplyFault::kNoAnswer;
    return reply;
  }
  std::vector<uint8_t> bytes;
  if (rtu) {
    if (!vqd::CheckRtuCrc(received)) {
      reply.fault = ReplyFault::kChecksum;
      return reply;
    }
    bytes.assign(received.begin(), received.end() - 2);
  } else {
    if (received.front() != ':') {
      reply.fault = ReplyFault::kBadStart;
      return reply;
    }
    if (received.back() != '\n') {
      reply.fault = ReplyFault::kNoLineFeed;
      return reply;
    }
    if (!vqd::CheckAsciiLrc(received)) {
      reply.fault = ReplyFault::kChecksum;
      return reply;
    }
    uint8_t hi = 0;
    uint8_t lo = 0;
    vqd::DecodeAsciiReply(received, bytes, hi, lo);
  }
  if (bytes.size() < 2) {
    reply.fault = ReplyFault::kTooShort;
    return reply;
  }
  reply.function = bytes[1];
  // RTU 01 E5 04 plus CRC gives function E5 and payload 01 04.
  reply.payload.push_back(bytes[0]);
  reply.payload.insert(reply.payload.end(), bytes.begin() + 2, bytes.end());
  return reply;
}

std::optional<uint16_t> RefusalCode(const std::vector<uint8_t>& payload) {
  if (payload.size() < 2) return std::nullopt;
  const uint8_t low = payload.size() > 2 ? payload[2] : 0;
  return static_cast<uint16_t>(payload[1] << 8 | low);
}

bool IsPasswordRefusal(const std::vector<uint8_t>& payload) {
  // The size test matters: 01 04 00 also yields 0x0400 but is no password refusal.
  return payload.size() == 2 && RefusalCode(payload) == kPasswordRefusal;
}

std::optional<bool> ClockEchoMatches(const std::vector<uint8_t>& expectedEcho, const std::vector<uint8_t>& payload) {
  if (expectedEcho.size() < kClockEchoBytes || payload.size() < kClockEchoBytes) return std::nullopt;
  // Index 0 is skipped because it holds the function in the echo but the address in the payload.
  return std::equal(expectedEcho.begin() + 1, expectedEcho.begin() + kClockEchoBytes, payload.begin() + 1);
}

}  // namespace mirtal
