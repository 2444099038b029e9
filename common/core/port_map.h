// Port names: the dialogs show and store "COM1".."COM8". A name resolves
// through the port folder: the entry of that name (normally a symbolic link,
// e.g. COM3 -> /dev/ttyUSB0) in the folder named by the environment variable
// VQD_PORTS, by default vqd/ports/ in the user's configuration folder
// (common/core/config_folder.h), i.e. ~/.config/vqd/ports/. Without an entry
// "COMn" means /dev/ttyS(n-1); a name starting with "/dev/" is used as given.
// As on the platform the names come from, the letter case of a port name
// does not count ("com3" is COM3); paths under /dev/ are taken exactly.
#pragma once

#include <string>

namespace vqd {

// "COM1".."COM255" in any letter case: the 1-based number of a plain COM
// name, else 0.
int ComNumber(const std::string& name);
// The port folder in force, ending in '/'; empty when the user has no
// configuration folder.
std::string PortFolder();
// The port folder's entry that a name stands for: the entry of exactly that
// name, else one whose name differs only in the case of ASCII letters (the
// first in byte order). Empty when there is none.
std::string PortEntry(const std::string& name);
// The device path for a port name; empty when the name resolves to nothing.
std::string ResolvePortPath(const std::string& name);

}  // namespace vqd
