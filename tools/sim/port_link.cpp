#include "tools/sim/port_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "common/core/port_map.h"

namespace vqd::sim {

namespace {

// Where the link at path points; empty when it is missing or no link.
std::string LinkTarget(const std::string& path) {
  char buf[PATH_MAX];
  const ssize_t n = readlink(path.c_str(), buf, sizeof buf);
  return n < 0 ? std::string() : std::string(buf, static_cast<size_t>(n));
}

}  // namespace

bool PortLink::Create(const std::string& name, const std::string& target, std::string& error) {
  Remove();
  const std::string folder = PortFolder();
  if (folder.empty()) {
    error = "no port folder (set VQD_PORTS or HOME)";
    return false;
  }
  // Make the folder (and its parents) if missing.
  for (size_t pos = 1; (pos = folder.find('/', pos)) != std::string::npos; ++pos)
    mkdir(folder.substr(0, pos).c_str(), 0755);
  const std::string link = folder + name;
  // An entry that is there already belongs to the user (a link to a real
  // adapter, say): it is never replaced, nor shadowed by a link whose name
  // differs only in letter case.
  auto taken = [&error](const std::string& entry) {
    error = entry + " already exists; not replaced (remove it or choose another name)";
    return false;
  };
  if (const std::string existing = PortEntry(name); !existing.empty()) return taken(existing);
  // symlink() refuses an existing name itself, so nothing slips in between
  // the check and the link.
  if (symlink(target.c_str(), link.c_str()) != 0) {
    if (errno == EEXIST) return taken(link);
    error = "cannot link " + link + ": " + std::strerror(errno);
    return false;
  }
  path_ = link;
  target_ = target;
  return true;
}

void PortLink::Remove() {
  if (path_.empty()) return;
  // Only while the entry is still this link: one put in its place stays.
  if (LinkTarget(path_) == target_) unlink(path_.c_str());
  path_.clear();
  target_.clear();
}

}  // namespace vqd::sim
