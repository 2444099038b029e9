// Placeholder until the port folder lands.
#include "common/core/port_map.h"

namespace vqd {
std::string PortFolder() { return {}; }
std::string ResolvePortPath(const std::string& name) { return name; }
}  // namespace vqd
