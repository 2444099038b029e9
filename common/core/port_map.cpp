#include "common/core/port_map.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "common/core/config_folder.h"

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

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

}  // namespace

int ComNumber(const std::string& name) {
  if (name.size() < 4 || name.size() > 6 || !EqualIgnoringAsciiCase(name.substr(0, 3), "COM")) return 0;
  if (name[3] == '0') return 0;
  int n = 0;
  for (size_t i = 3; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9') return 0;
    n = n * 10 + (name[i] - '0');
  }
  return n <= 255 ? n : 0;
}

std::string PortFolder() {
  std::string folder;
  if (const char* env = std::getenv("VQD_PORTS"); env && *env) {
    folder = env;
  } else {
    const std::string config = UserConfigFolder();
    if (config.empty()) return {};
    folder = config + "/vqd/ports";
  }
  if (folder.back() != '/') folder.push_back('/');
  return folder;
}

std::string PortEntry(const std::string& name) {
  const std::string folder = PortFolder();
  if (folder.empty() || !IsPlainEntryName(name)) return {};
  struct stat st;
  if (lstat((folder + name).c_str(), &st) == 0) return folder + name;
  // Port names do not depend on letter case on the platform they come from:
  // a stored "com3" means the entry COM3. Of several such entries the first
  // in byte order is taken, whatever order the folder lists them in.
  std::string found;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* e = readdir(dir)) {
      const std::string entry = e->d_name;
      if (EqualIgnoringAsciiCase(entry, name) && (found.empty() || entry < found)) found = entry;
    }
    closedir(dir);
  }
  return found.empty() ? std::string() : folder + found;
}

std::string ResolvePortPath(const std::string& name) {
  if (name.compare(0, 5, "/dev/") == 0) {
    if (name.find('\0') != std::string::npos || HasDotDotComponent(name)) return {};
    return name;
  }
  if (!IsPlainEntryName(name)) return {};

  // An entry of the port folder first (none without a port folder).
  if (const std::string entry = PortEntry(name); !entry.empty()) {
    struct stat st;
    if (lstat(entry.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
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
