// The transducer's service protocol: the wake-up into service mode and the
// frames of the configurator's requests.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/serial_link.h"

namespace mirtal {

// What the wake-up needs from the main dialog: it records the Ethernet
// variant and adjusts the port controls to it after a successful entry.
class ServiceModeHost {
 public:
  virtual ~ServiceModeHost() = default;
  virtual void SetEthernet(bool ethernet) = 0;           // m_bEthernet
  virtual void EnableIpControls(bool enable) = 0;
  virtual void ResetPortControls() = 0;
  virtual void FillProtocolCombos() = 0;
};

constexpr uint16_t kNoServiceMode = 0xFFFF;

// The line of the service mode (RTU framing), and that of MODBUS ASCII: the
// probe, the clock frame and every request to a transducer that stays out
// of the service mode.
inline constexpr char kServiceLineMode[] = "19200,E,8,1";
inline constexpr char kAsciiLineMode[] = "9600,N,7,2";

// Wakes the transducer on the open port into its service mode. Returns the
// device word (first two bytes of the answer, high first) or kNoServiceMode
// when the service mode was not entered. Leaves the port at kServiceLineMode,
// or at kAsciiLineMode when a transducer answered the MODBUS ASCII probe.
uint16_t EnterServiceMode(vqd::SerialLink& port, ServiceModeHost& host);
// EnterServiceMode at most twice, as every caller does: true when either
// call reached the service mode.
bool WakeIntoServiceMode(vqd::SerialLink& port, ServiceModeHost& host);

// The wait after a port is opened, before it is used.
constexpr int64_t kPortSettleMs = 250;

// Frames (address 1). RTU frames end with the CRC low byte first; ASCII
// frames are ':' + hex pairs + LRC + CR LF.
std::vector<uint8_t> RtuFrame(const std::vector<uint8_t>& body);
std::vector<uint8_t> AsciiFrame(const std::vector<uint8_t>& body);

// Identify request: 01 64 ID-high ID-low in RTU or ASCII framing.
std::vector<uint8_t> IdentifyRequest(bool rtu, uint16_t id);
// Password probe: 01 65 FF FF FF FF FF + CRC.
std::vector<uint8_t> PasswordProbe();

// The password as the transducer takes it: five bytes, the first five
// characters of the text in Windows-1251, blanks where it is shorter.
using PasswordField = std::array<uint8_t, 5>;
constexpr size_t kPasswordLength = 5;
// A typed password with blanks appended up to five characters (a longer
// one stays whole).
std::string PadPassword(std::string_view utf8);
PasswordField PasswordBytes(std::string_view utf8);

// Write request: 01 65 and the image in write form, RTU or MODBUS ASCII.
std::vector<uint8_t> WriteRequest(const std::vector<uint8_t>& image, bool rtu);

// Password change: 01 6F 0A, the five bytes of the current and of the new
// password, CRC (15 bytes; always RTU).
std::vector<uint8_t> PasswordChangeFrame(std::string_view currentUtf8, std::string_view newUtf8);

// Clock synchronisation (always MODBUS ASCII): 01 10, the clock register's
// address, 00 03 as the register count and 07 as the byte count (the three
// registers carry seven bytes, as the transducer expects them), then the
// clock payload. echo is what the transducer's answer must repeat: the
// function, the address and the register count (10 A-high A-low 00 03).
struct ClockRequest {
  std::vector<uint8_t> frame;
  std::vector<uint8_t> echo;
};
ClockRequest ClockSyncRequest(uint16_t clockRegister, const std::array<uint8_t, 7>& time);

}  // namespace mirtal
