#include "tools/sim/port_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/core/port_map.h"

namespace vqd::sim {

bool PortLink::Create(const std::string& name, const std::string& target, std::string& error) {
  Remove();
  std::string folder = PortFolder();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  // Make the folder (and its parents) if missing.
  for (size_t pos = 1; (pos = folder.find('/', pos)) != std::string::npos; ++pos)
    mkdir(folder.substr(0, pos).c_str(), 0755);
  const std::string link = folder + name;
  struct stat st;
  if (lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    error = link + " exists and is no link; not replaced";
    return false;
  }
  unlink(link.c_str());
  if (symlink(target.c_str(), link.c_str()) != 0) {
    error = "cannot link " + link + ": " + std::strerror(errno);
    return false;
  }
  path_ = link;
  target_ = target;
  return true;
}

void PortLink::Remove() {
  if (path_.empty()) return;
  unlink(path_.c_str());
  path_.clear();
  target_.clear();
}

}  // namespace vqd::sim
