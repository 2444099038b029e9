// Port names: the dialogs show and store "COM1".."COM8". A name resolves
// through the port folder: the entry of that name (normally a symbolic link,
// e.g. COM3 -> /dev/ttyUSB0) in the folder named by the environment variable
// VQD_PORTS, by default vqd/ports/ in the user's configuration folder
// (common/core/config_folder.h: ~/.config/vqd/ports/). Without an entry "COMn" means
// /dev/ttyS(n-1); a name starting with "/dev/" is used as given.
#pragma once

#include <string>

namespace vqd {

// The port folder in force, ending in '/'; empty when the user has no
// configuration folder.
std::string PortFolder();
// The device path for a port name; empty when the name resolves to nothing.
std::string ResolvePortPath(const std::string& name);

}  // namespace vqd
