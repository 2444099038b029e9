#include "common/core/config_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace vqd {

namespace {

bool IsAbsolute(const char* path) { return path && path[0] == '/'; }

}  // namespace

std::string ConfigFolderFrom(const char* xdgConfigHome, const char* home, const char* passwdHome) {
  if (IsAbsolute(xdgConfigHome)) return xdgConfigHome;
  if (IsAbsolute(home)) return std::string(home) + "/.config";
  if (IsAbsolute(passwdHome)) return std::string(passwdHome) + "/.config";
  return {};
}

std::string UserConfigFolder() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  if (IsAbsolute(xdg) || IsAbsolute(home)) return ConfigFolderFrom(xdg, home, nullptr);
  const passwd* pw = getpwuid(getuid());
  return ConfigFolderFrom(xdg, home, pw ? pw->pw_dir : nullptr);
}

}  // namespace vqd
