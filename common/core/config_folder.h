// The user's configuration folder, where the programs keep their settings
// (the registry) and the port folder, and the user's data folder, where the
// monitor keeps its measurement records.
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

// $XDG_DATA_HOME, else $HOME/.local/share, else the passwd entry's home
// directory followed by "/.local/share"; absolute paths only, as above.
std::string UserDataFolder();

}  // namespace vqd
