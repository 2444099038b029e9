#include "common/core/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace vqd {

namespace {

// The file that a replacement of path writes: path itself or, when it is a
// symbolic link, the file the chain of links leads to (made where the last
// link points when it is not there yet). false for a chain that does not
// end (a loop).
bool WriteTarget(const std::string& path, std::string& target) {
  target = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
    std::string next(PATH_MAX, '\0');
    const ssize_t n = readlink(target.c_str(), next.data(), next.size());
    if (n < 0 || static_cast<size_t>(n) >= next.size()) return false;
    next.resize(static_cast<size_t>(n));
    // A relative link is taken from the link's own folder.
    if (next.empty() || next[0] != '/') next = target.substr(0, target.rfind('/') + 1) + next;
    target = next;
  }
  return false;
}

mode_t Umask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

FileWriteResult Failed(FileWriteStage stage, int error) { return {stage, error}; }

}  // namespace

FileWriteResult WriteFileAtomically(const std::string& path, std::span<const uint8_t> content, mode_t newFileMode) {
  std::string file;
  if (!WriteTarget(path, file)) return Failed(FileWriteStage::kCreate, ELOOP);

  struct stat old {};
  const mode_t mode = stat(file.c_str(), &old) == 0 ? (old.st_mode & 07777) : (newFileMode & ~Umask() & 0777);

  std::string tmp = file + ".tmp.XXXXXX";
  const int fd = mkstemp(tmp.data());
  if (fd < 0) return Failed(FileWriteStage::kCreate, errno);

  int error = 0;
  size_t done = 0;
  while (error == 0 && done < content.size()) {
    const ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    else if (n == 0) error = EIO;
    else done += static_cast<size_t>(n);
  }
  if (error == 0 && fchmod(fd, mode) != 0) error = errno;
  if (error == 0 && fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(tmp.c_str(), file.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(tmp.c_str());
    return Failed(FileWriteStage::kWrite, error);
  }
  return {};
}

FileReadResult ReadFileBytes(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes) {
  FileReadResult result;
  bytes.clear();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    result.error = errno;
    return result;
  }
  uint8_t buf[4096];
  for (;;) {
    const size_t want = std::min(sizeof buf, maxBytes + 1 - bytes.size());
    const ssize_t n = read(fd, buf, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result.error = errno;
      close(fd);
      bytes.clear();
      return result;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), buf, buf + n);
    if (bytes.size() > maxBytes) {
      bytes.resize(maxBytes);
      result.cut = true;
      break;
    }
  }
  close(fd);
  result.ok = true;
  return result;
}

}  // namespace vqd
