// PortBackend on a POSIX terminal device (USB RS-485 adapters, on-board
// UARTs, pseudo-terminals).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "common/core/serial_port.h"

namespace vqd {

// Opens path for exclusive use; nullptr when it is missing, busy, no
// terminal, or refused.
std::unique_ptr<PortBackend> OpenTermiosPort(const std::string& path);

// The opener that resolves names through the port folder and opens them
// with OpenTermiosPort.
class TermiosPortOpener : public PortOpener {
 public:
  std::unique_ptr<PortBackend> Open(const std::string& name) override;
};

// The terminal settings that the port reads and writes, in the kernel's
// termios2 form: the flag words carry the same bits as <termios.h>; the
// baud rate sits in cflag as a B-constant for the standard rates and as
// TermiosBaudOther() with the rate in ispeed/ospeed for any other rate.
struct TermiosSettings {
  uint32_t iflag = 0;
  uint32_t oflag = 0;
  uint32_t cflag = 0;
  uint32_t lflag = 0;
  uint8_t vmin = 0;
  uint8_t vtime = 0;
  uint32_t ispeed = 0;
  uint32_t ospeed = 0;
};

// The cflag baud code that says "rate given in ispeed/ospeed".
uint32_t TermiosBaudOther();

// Turns settings (normally as read from the driver) into raw mode with the
// framing of mode: no line editing, echo, signals, output processing or flow
// control, receiver on, modem lines ignored, reads return at once. False,
// with settings untouched, when mode cannot be had on this platform: data
// bits other than 5..8, one and a half stop bits, baud rate 0. DTR and RTS
// are not part of the settings.
bool BuildTermiosSettings(const LineMode& mode, TermiosSettings& settings);

// The framing that settings describe (DTR and RTS left false).
LineMode DecodeTermiosSettings(const TermiosSettings& settings);

// The termios2 ioctls on an open terminal; false when the driver refuses.
bool ReadTermiosSettings(int fd, TermiosSettings& settings);
bool WriteTermiosSettings(int fd, const TermiosSettings& settings);

}  // namespace vqd
