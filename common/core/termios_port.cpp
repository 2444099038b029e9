// Placeholder until the termios backend lands.
#include "common/core/termios_port.h"

namespace vqd {
std::unique_ptr<PortBackend> OpenTermiosPort(const std::string&) { return nullptr; }
}  // namespace vqd
