// The configurator's judgement of a transducer's reply, taken whole from the
// port when the reply time-out ends: whether anything came, whether the
// frame starts, ends and checks as its framing requires, and what it says.
// RTU while the service session lasts, MODBUS ASCII otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace mirtal {

enum class ReplyFault {
  kNone,
  kNoAnswer,    // four bytes or fewer
  kBadStart,    // MODBUS ASCII: the first character is not ':'
  kNoLineFeed,  // MODBUS ASCII: the last character is not LF
  kChecksum,    // the LRC or the CRC does not match
  kTooShort,    // checks, but holds no function byte
};

struct ServiceReply {
  ReplyFault fault = ReplyFault::kNone;
  uint8_t function = 0;
  // The frame's address byte followed by the data (the function taken
  // out), without checksum.
  std::vector<uint8_t> payload;
};

// The tests in this order: no answer, bad start, no line feed, checksum.
// Only the checksum is tested beyond start and end; the address byte and
// the CR of an ASCII frame are not looked at.
ServiceReply EvaluateReply(const std::vector<uint8_t>& received, bool rtu);

// Function codes of the replies.
constexpr uint8_t kFunctionIdentify = 0x64;
constexpr uint8_t kFunctionWrite = 0x65;
constexpr uint8_t kFunctionPasswordChange = 0x6F;
constexpr uint8_t kFunctionClock = 0x10;
constexpr uint8_t kExceptionFlag = 0x80;

inline bool IsException(uint8_t function) { return function > kExceptionFlag; }
// The function an exception reply refuses.
inline uint8_t RefusedFunction(uint8_t function) { return function & static_cast<uint8_t>(~kExceptionFlag); }

// The code a refusal carries after the address: data bytes 1 and 2, high
// first (0 for a missing second byte): the transducer's own ID, or 0x0400
// for exception code 4. No value when the refusal carries no data.
std::optional<uint16_t> RefusalCode(const std::vector<uint8_t>& payload);
// A wrong password: exception code 4 and nothing more.
bool IsPasswordRefusal(const std::vector<uint8_t>& payload);

// Whether a clock echo repeats the register address and count of the
// request (bytes 1 to 4 of the expected echo and of the payload). No value
// when either is too short to tell.
std::optional<bool> ClockEchoMatches(const std::vector<uint8_t>& expectedEcho, const std::vector<uint8_t>& payload);

}  // namespace mirtal
