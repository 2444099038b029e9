// The user's configuration folder, where the programs keep their settings
// (the registry) and the port folder.
#pragma once

#include <string>

namespace vqd {

// $XDG_CONFIG_HOME, else $HOME/.config, else the home directory of the
// user's passwd entry followed by "/.config". Only absolute paths count: an
// empty or relative value is passed over, as for an unset one. Empty when
// none is left.
std::string UserConfigFolder();

// The same rule on given values (nullptr for an unset variable or a missing
// passwd entry).
std::string ConfigFolderFrom(const char* xdgConfigHome, const char* home, const char* passwdHome);

}  // namespace vqd
