#include "common/core/port_map.h"

#include "common/core/user_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace vqd {

namespace {

// A name that can only mean an entry directly inside the folder.
bool IsPlainEntryName(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  return name.find('/') == std::string::npos && name.find('\0') == std::string::npos;
}

bool HasDotDotComponent(const std::string& path) {
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (path.compare(start, end - start, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}

// "COM1".."COM255": the 1-based number of a plain COM name, else 0.
int ComNumber(const std::string& name) {
  if (name.size() < 4 || name.size() > 6 || name.compare(0, 3, "COM") != 0) return 0;
  if (name[3] == '0') return 0;
  int n = 0;
  for (size_t i = 3; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    n = n * 10 + (name[i] - '0');
  }
  return n <= 255 ? n : 0;
}

}  // namespace

std::string PortFolder() {
  std::string folder;
  if (const char* env = std::getenv("VQD_PORTS"); env && *env) {
    folder = env;
  } else {
    folder = HomeFolder() + "/.config/vqd/ports/";
  }
  if (folder.back() != '/') folder.push_back('/');
  return folder;
}

std::string ResolvePortPath(const std::string& name) {
  if (name.compare(0, 5, "/dev/") == 0) {
    if (name.find('\0') != std::string::npos || HasDotDotComponent(name)) return {};
    return name;
  }
  if (!IsPlainEntryName(name)) return {};

  const std::string entry = PortFolder() + name;
  struct stat st;
  if (lstat(entry.c_str(), &st) == 0) {
    if (S_ISLNK(st.st_mode)) {
      char resolved[PATH_MAX];
      if (realpath(entry.c_str(), resolved)) return resolved;
    }
    // A dangling link or something that is no link: opening it fails cleanly.
    return entry;
  }

  if (const int n = ComNumber(name)) return "/dev/ttyS" + std::to_string(n - 1);
  return {};
}

}  // namespace vqd
