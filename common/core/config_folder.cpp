/*
 * Finds a per-user base folder by taking the first absolute path among the XDG variable, HOME and
 * the passwd home; both public getters share that rule and differ only in variable and suffix.
 */
#include "common/core/config_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace vqd {

namespace {

bool IsAbsolute(const char* path) { return path && path[0] == '/'; }

std::string XdgFolderFrom(const char* xdgValue, const char* home, const char* passwdHome, const char* underHome) {
  // The XDG value is used whole, while a home directory gets the suffix: HOME=/home/u gives
  // /home/u/.config.
  if (IsAbsolute(xdgValue)) return xdgValue;
  if (IsAbsolute(home)) return std::string(home) + underHome;
  if (IsAbsolute(passwdHome)) return std::string(passwdHome) + underHome;
  return {};
}

// The folder that the XDG variable names, else underHome in the home folder.
std::string UserXdgFolder(const char* variable, const char* underHome) {
  const char* xdg = std::getenv(variable);
  const char* home = std::getenv("HOME");
  // The passwd lookup is skipped when either variable already decides the result.
  if (IsAbsolute(xdg) || IsAbsolute(home)) return XdgFolderFrom(xdg, home, nullptr, underHome);
  const passwd* pw = getpwuid(getuid());
  return XdgFolderFrom(xdg, home, pw ? pw->pw_dir : nullptr, underHome);
}

}  // namespace

std::string ConfigFolderFrom(const char* xdgConfigHome, const char* home, const char* passwdHome) {
  return XdgFolderFrom(xdgConfigHome, home, passwdHome, "/.config");
}

std::string UserConfigFolder() { return UserXdgFolder("XDG_CONFIG_HOME", "/.config"); }

std::string UserDataFolder() { return UserXdgFolder("XDG_DATA_HOME", "/.local/share"); }

}  // namespace vqd
