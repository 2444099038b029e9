// PortBackend on a POSIX terminal device (USB RS-485 adapters, on-board
// UARTs, pseudo-terminals).
#pragma once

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

}  // namespace vqd
