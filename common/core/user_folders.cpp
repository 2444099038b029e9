/*
 * Makes a path one folder at a time from the root down, since mkdir needs the parent to exist.
 */
#include "common/core/user_folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace vqd {

namespace {

bool MakeFolder(const std::string& path, mode_t mode) {
  if (mkdir(path.c_str(), mode) == 0) return true;
  // An existing name passes only if stat finds a folder there, directly or through a symbolic
  // link.
  if (errno != EEXIST) return false;
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool MakeFolders(const std::string& path, mode_t mode) {
  if (path.empty() || path[0] != '/') return false;
  for (size_t pos = path.find('/', 1); pos != std::string::npos; pos = path.find('/', pos + 1)) {
    if (!MakeFolder(path.substr(0, pos), mode)) return false;
  }
  return MakeFolder(path, mode);
}

}  // namespace vqd
