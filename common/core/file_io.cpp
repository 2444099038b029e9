#include "common/core/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

// The longest name a file may have in folder (255 bytes on the usual file
// systems).
size_t NameMax(const std::string& folder) {
  const long max = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return max > 0 ? static_cast<size_t>(max) : NAME_MAX;
}

// The temporary file beside file, as a template for mkstemp:
// "<name>.tmp.XXXXXX", the name cut short (at a character) where the whole
// would pass the limit of a name's length. "" when the name itself is
// longer than that limit.
std::string TemporaryTemplate(const std::string& file) {
  static constexpr char kSuffix[] = ".tmp.XXXXXX";
  constexpr size_t kSuffixLength = sizeof kSuffix - 1;
  const size_t slash = file.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);
  const std::string name = file.substr(folder.size());
  const size_t nameMax = NameMax(folder);
  if (name.size() > nameMax || nameMax <= kSuffixLength) return {};
  size_t keep = std::min(name.size(), nameMax - kSuffixLength);
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  return folder + name.substr(0, keep) + kSuffix;
}

mode_t Umask() {
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

FileWriteResult Failed(FileWriteStage stage, int error) { return {stage, error}; }

FileReadResult NotRegular(const struct stat& st) {
  FileReadResult result;
  result.notRegularFile = true;
  result.error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  return result;
}

}  // namespace

FileWriteResult WriteFileAtomically(const std::string& path, std::span<const uint8_t> content, mode_t newFileMode) {
  std::string file;
  if (!WriteTarget(path, file)) return Failed(FileWriteStage::kCreate, ELOOP);

  // A regular file keeps its mode; anything else in its place (a FIFO) is
  // replaced by a new file.
  struct stat old {};
  const mode_t mode = stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode) ? (old.st_mode & 07777)
                                                                            : (newFileMode & ~Umask() & 0777);

  std::string tmp = TemporaryTemplate(file);
  if (tmp.empty()) return Failed(FileWriteStage::kCreate, ENAMETOOLONG);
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
  // Only a regular file: opening a FIFO would wait for a writer, and a
  // device never ends. The path is looked at before it is opened, so that
  // no device is opened at all, and the opened file once more; the open
  // itself does not wait.
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    result.error = errno;
    return result;
  }
  if (!S_ISREG(st.st_mode)) return NotRegular(st);
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    result.error = errno;
    return result;
  }
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return NotRegular(st);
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
