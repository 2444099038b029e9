/*
 * Opens ports by name through one process-wide opener, which stays the termios one until another
 * is set.
 */
#include "common/core/port_map.h"
#include "common/core/serial_port.h"
#include "common/core/termios_port.h"

namespace vqd {

namespace {
PortOpener* g_opener = nullptr;
}

std::unique_ptr<PortBackend> TermiosPortOpener::Open(const std::string& name) {
  const std::string path = ResolvePortPath(name);
  if (path.empty()) return nullptr;
  return OpenTermiosPort(path);
}

PortOpener& GetPortOpener() {
  static TermiosPortOpener real;
  return g_opener ? *g_opener : real;
}

// Only the pointer is kept, so the opener must outlive its use; null brings the termios one back.
void SetPortOpener(PortOpener* opener) { g_opener = opener; }

}  // namespace vqd
