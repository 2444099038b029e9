#include "common/core/port_list.h"

#include <dirent.h>
#include <limits.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include "common/core/port_map.h"

namespace vqd {

namespace {

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (const dirent* e = readdir(dir)) {
      if (e->d_name[0] != '.') names.emplace_back(e->d_name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The path with every link followed; empty when it leads nowhere.
std::string RealPath(const std::string& path) {
  char resolved[PATH_MAX];
  return realpath(path.c_str(), resolved) ? std::string(resolved) : std::string();
}

// The number of a device name "prefix<digits>"; -1 for any other name.
long DeviceNumber(const std::string& name, const std::string& prefix) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
  long n = 0;
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9' || n > 1000000) return -1;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

// An on-board UART exists when the kernel knows its type; the driver keeps
// a node for every possible port, most of them with type 0 (none).
bool UartPresent(const PortListRoots& roots, const std::string& name) {
  std::ifstream type(roots.sysTty + "/" + name + "/type");
  long value = 0;
  return type >> value && value > 0;
}

}  // namespace

std::vector<std::string> EnumerateComPorts(const PortListRoots& roots) {
  std::vector<std::string> ports;
  std::set<std::string> reached;
  if (const std::string folder = PortFolder(); !folder.empty()) {
    for (const std::string& name : FolderEntries(folder)) {
      ports.push_back(name);
      if (const std::string target = RealPath(folder + name); !target.empty()) reached.insert(target);
    }
  }

  std::map<std::string, std::string> byId;  // device (links followed) -> stable name
  const std::string byIdFolder = roots.dev + "/serial/by-id/";
  for (const std::string& name : FolderEntries(byIdFolder)) {
    if (const std::string target = RealPath(byIdFolder + name); !target.empty()) byId.emplace(target, byIdFolder + name);
  }

  for (const char* prefix : {"ttyUSB", "ttyACM", "ttyS"}) {
    std::vector<std::pair<long, std::string>> found;
    for (const std::string& name : FolderEntries(roots.dev)) {
      const long n = DeviceNumber(name, prefix);
      if (n < 0) continue;
      if (std::string(prefix) == "ttyS" && !UartPresent(roots, name)) continue;
      found.emplace_back(n, name);
    }
    std::sort(found.begin(), found.end());
    for (const auto& [n, name] : found) {
      const std::string path = roots.dev + "/" + name;
      const std::string target = RealPath(path);
      if (!target.empty() && reached.count(target)) continue;
      const auto stable = byId.find(target);
      ports.push_back(stable != byId.end() ? stable->second : path);
    }
  }
  return ports;
}

}  // namespace vqd
