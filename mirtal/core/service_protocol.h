// The transducer's service protocol: the wake-up into service mode and the
// frames of the configurator's requests.
#pragma once

#include <cstdint>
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

// Wakes the transducer on the open port into its service mode. Returns the
// device word (first two bytes of the answer, high first) or 0xFFFF when the
// service mode was not entered. Leaves the port at 19200,E,8,1, or at
// 9600,N,7,2 when a transducer answered the MODBUS ASCII probe.
uint16_t EnterServiceMode(vqd::SerialLink& port, ServiceModeHost& host);

// Frames (address 1). RTU frames end with the CRC low byte first; ASCII
// frames are ':' + hex pairs + LRC + CR LF.
std::vector<uint8_t> RtuFrame(const std::vector<uint8_t>& body);
std::vector<uint8_t> AsciiFrame(const std::vector<uint8_t>& body);

// Identify request: 01 64 ID-high ID-low in RTU or ASCII framing.
std::vector<uint8_t> IdentifyRequest(bool rtu, uint16_t id);
// Password probe: 01 65 FF FF FF FF FF + CRC.
std::vector<uint8_t> PasswordProbe();

}  // namespace mirtal
