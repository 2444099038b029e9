// A character device node where a file belongs, made in a test's own folder,
// for the tests that pick something that is no regular file as a settings
// key, configuration or record. It has the numbers of the zero device:
// reading it gives zeros without end, and a program that took it for a
// file would never stop reading. Only who may make device nodes (root with
// the right to) gets one; Made() tells, and WhyNot() says why not for a
// skip message.
#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace vqd::test {

class DeviceNode {
 public:
  explicit DeviceNode(std::string path) : path_(std::move(path)) {
    made_ = mknod(path_.c_str(), S_IFCHR | 0666, makedev(1, 5)) == 0;
    if (!made_) whyNot_ = std::string("no device node can be made here: ") + std::strerror(errno);
  }
  ~DeviceNode() {
    if (made_) unlink(path_.c_str());
  }
  DeviceNode(const DeviceNode&) = delete;
  DeviceNode& operator=(const DeviceNode&) = delete;

  const std::string& Path() const { return path_; }
  bool Made() const { return made_; }
  const std::string& WhyNot() const { return whyNot_; }
  // Still the device node it was made as (not replaced by a file).
  bool StillADevice() const {
    struct stat st {};
    return lstat(path_.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == makedev(1, 5);
  }

 private:
  std::string path_;
  bool made_ = false;
  std::string whyNot_;
};

}  // namespace vqd::test
