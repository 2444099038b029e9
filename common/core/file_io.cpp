#include "common/core/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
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

FileWriteResult Failed(FileWriteStage stage, int error) { return {stage, error}; }

// Why something that is there and is no regular file is not written.
int NotRegularError(const struct stat& st) { return S_ISDIR(st.st_mode) ? EISDIR : EINVAL; }

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd = -1) : fd_(fd) {}
  ~Descriptor() { Close(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;

  void Reset(int fd) {
    Close();
    fd_ = fd;
  }
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  // Closes it now; the errno of a failed close, else 0.
  int Close() {
    if (fd_ < 0) return 0;
    const int result = close(fd_);
    fd_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// Six characters for a temporary name, different at each call.
void FillUniqueName(char* at) {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static std::atomic<uint64_t> counter{0};
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  // splitmix64 of the time, the process and a counter.
  uint64_t x = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30) ^
               (static_cast<uint64_t>(getpid()) << 40) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ULL);
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  x ^= x >> 31;
  for (int i = 0; i < 6; ++i, x /= sizeof kLetters - 1) at[i] = kLetters[x % (sizeof kLetters - 1)];
}

// Creates a new file from a "...XXXXXX" template as mkstemp does, but with
// the given mode: the system takes the umask (and the folder's default
// permissions) off it as for any new file, so the process's umask is never
// changed to learn it.
int CreateTemporary(std::string& name, mode_t mode) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    FillUniqueName(name.data() + name.size() - 6);
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

// Writes all of content at the descriptor's position: 0, or the errno.
int WriteAll(int fd, std::span<const uint8_t> content) {
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    done += static_cast<size_t>(n);
  }
  return 0;
}

// Writes content over a file opened for writing, as a plain
// create-or-truncate does. Only where no temporary file can be made beside
// the file: its old content is gone before the new content is all there,
// so a full disk can lose both.
FileWriteResult WriteInPlace(Descriptor& fd, std::span<const uint8_t> content) {
  int error = ftruncate(fd.Get(), 0) == 0 ? 0 : errno;
  if (error == 0) error = WriteAll(fd.Get(), content);
  if (error == 0 && fsync(fd.Get()) != 0) error = errno;
  const int closed = fd.Close();
  if (error == 0) error = closed;
  return error == 0 ? FileWriteResult{} : Failed(FileWriteStage::kWrite, error);
}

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

  // Only a regular file is replaced: a device, FIFO, socket or folder in
  // its place stays as it is and the write fails. A file that is there must
  // be one its writer may write, as a truncating open would find it; the
  // open (which neither truncates nor waits) is also the way to write it in
  // place should no temporary file be possible beside it.
  struct stat old {};
  const bool exists = lstat(file.c_str(), &old) == 0;
  Descriptor existing;
  if (exists) {
    if (!S_ISREG(old.st_mode)) return Failed(FileWriteStage::kCreate, NotRegularError(old));
    existing.Reset(open(file.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (!existing.Valid()) return Failed(FileWriteStage::kCreate, errno);
    if (fstat(existing.Get(), &old) != 0 || !S_ISREG(old.st_mode)) {
      return Failed(FileWriteStage::kCreate, NotRegularError(old));
    }
  }

  std::string tmp = TemporaryTemplate(file);
  if (tmp.empty()) return Failed(FileWriteStage::kCreate, ENAMETOOLONG);
  // A replaced file keeps its mode; the temporary file is the writer's own
  // until it has it.
  Descriptor fd(CreateTemporary(tmp, exists ? 0600 : (newFileMode & 0777)));
  if (!fd.Valid()) {
    const int error = errno;
    if (existing.Valid()) return WriteInPlace(existing, content);
    return Failed(FileWriteStage::kCreate, error);
  }
  existing.Close();

  int error = WriteAll(fd.Get(), content);
  if (error == 0 && exists && fchmod(fd.Get(), old.st_mode & 07777) != 0) error = errno;
  if (error == 0 && fsync(fd.Get()) != 0) error = errno;
  const int closed = fd.Close();
  if (error == 0) error = closed;
  // Whatever came into the file's place meanwhile is looked at once more:
  // the rename would replace it.
  struct stat now {};
  if (error == 0 && lstat(file.c_str(), &now) == 0 && !S_ISREG(now.st_mode)) error = NotRegularError(now);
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
