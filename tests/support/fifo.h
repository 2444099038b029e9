// A named pipe (FIFO) where a file belongs, for the tests that pick one as a
// configuration or key file. Opening a FIFO for reading waits until a writer
// comes: should the code under test do that, a helper thread opens the FIFO
// for writing after a grace period and closes it again (the reader then
// sees an empty file), so that the test fails instead of hanging, and
// Unblocked() tells that something waited on the FIFO.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace vqd::test {

class Fifo {
 public:
  explicit Fifo(std::string path, std::chrono::milliseconds grace = std::chrono::seconds(5))
      : path_(std::move(path)), made_(mkfifo(path_.c_str(), 0644) == 0) {
    if (made_) helper_ = std::thread([this, grace] { Help(grace); });
  }
  ~Fifo() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    if (helper_.joinable()) helper_.join();
  }
  Fifo(const Fifo&) = delete;
  Fifo& operator=(const Fifo&) = delete;

  const std::string& Path() const { return path_; }
  bool Made() const { return made_; }
  bool Unblocked() const { return unblocked_; }

 private:
  void Help(std::chrono::milliseconds grace) {
    std::unique_lock<std::mutex> lock(mutex_);
    if (wake_.wait_for(lock, grace, [this] { return done_; })) return;
    // Past the grace period: whoever waits in an open for reading gets a
    // writer that leaves at once.
    while (!wake_.wait_for(lock, std::chrono::milliseconds(20), [this] { return done_; })) {
      const int fd = open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) {
        unblocked_ = true;
        close(fd);
      }
    }
  }

  std::string path_;
  bool made_;
  std::atomic<bool> unblocked_{false};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::thread helper_;
};

}  // namespace vqd::test
