#include "common/core/termios_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "common/core/clock.h"

namespace vqd {

namespace {

// How long a write may wait for room in the driver's output buffer.
constexpr int64_t kWriteWaitMs = 1000;
// A driver that cannot do a rate picks the nearest one it can; beyond this
// deviation (percent) the rate counts as refused, as a UART would not
// understand the device any more.
constexpr uint64_t kBaudTolerancePercent = 3;

class TermiosPort : public PortBackend {
 public:
  TermiosPort(int fd, bool dtr, bool rts) : fd_(fd), lastDtr_(dtr), lastRts_(rts) {}
  ~TermiosPort() override {
    ioctl(fd_, TIOCNXCL);
    flock(fd_, LOCK_UN);
    close(fd_);
  }
  TermiosPort(const TermiosPort&) = delete;
  TermiosPort& operator=(const TermiosPort&) = delete;

  bool GetLineMode(LineMode& mode) override {
    TermiosSettings s;
    if (!ReadTermiosSettings(fd_, s)) return false;
    LineMode m = DecodeTermiosSettings(s);
    int lines = 0;
    if (ioctl(fd_, TIOCMGET, &lines) == 0) {
      m.dtr = (lines & TIOCM_DTR) != 0;
      m.rts = (lines & TIOCM_RTS) != 0;
    } else {  // no modem lines (a pseudo-terminal): what was asked for last
      m.dtr = lastDtr_;
      m.rts = lastRts_;
    }
    mode = m;
    return true;
  }

  bool SetLineMode(const LineMode& mode) override {
    TermiosSettings before;
    if (!ReadTermiosSettings(fd_, before)) return false;
    TermiosSettings next = before;
    if (!BuildTermiosSettings(mode, next)) return false;
    // Bytes already written leave with the framing they were written for
    // (the last wake-up pulse before the service line, say): the mode
    // changes only once the driver reports them gone.
    if (!DrainOutput()) return false;
    if (!WriteTermiosSettings(fd_, next)) return false;
    TermiosSettings after;
    if (ReadTermiosSettings(fd_, after)) {
      const uint64_t actual = DecodeTermiosSettings(after).baud;
      const uint64_t wanted = mode.baud;
      const uint64_t diff = actual > wanted ? actual - wanted : wanted - actual;
      if (diff * 100 > wanted * kBaudTolerancePercent) {
        WriteTermiosSettings(fd_, before);
        return false;
      }
    }
    // Pseudo-terminals have no modem lines; these calls then fail harmlessly.
    int dtr = TIOCM_DTR;
    int rts = TIOCM_RTS;
    ioctl(fd_, mode.dtr ? TIOCMBIS : TIOCMBIC, &dtr);
    ioctl(fd_, mode.rts ? TIOCMBIS : TIOCMBIC, &rts);
    lastDtr_ = mode.dtr;
    lastRts_ = mode.rts;
    return true;
  }

  bool Write(const uint8_t* data, size_t len) override {
    const int64_t deadline = GetRealClock().NowMs() + kWriteWaitMs;
    while (len > 0) {
      const ssize_t n = write(fd_, data, len);
      if (n > 0) {
        data += n;
        len -= static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
      // The output buffer is full: wait for room, within the write's budget.
      const int64_t left = deadline - GetRealClock().NowMs();
      if (left <= 0) return false;
      pollfd p{fd_, POLLOUT, 0};
      const int r = poll(&p, 1, static_cast<int>(left));
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      if (p.revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
    }
    return true;
  }

  bool Drain(int64_t maxMs) override {
    // The driver's output queue empties first; tcdrain then waits only for
    // the adapter's last characters. A stalled line (flow control, a hung
    // adapter) cannot hold the program longer than maxMs.
    const int64_t deadline = GetRealClock().NowMs() + std::max<int64_t>(maxMs, 0);
    for (;;) {
      int pending = 0;
      if (ioctl(fd_, TIOCOUTQ, &pending) != 0) return false;
      if (pending <= 0) return tcdrain(fd_) == 0 || errno == EINTR;
      if (GetRealClock().NowMs() >= deadline) return false;
      GetRealClock().SleepMs(1);
    }
  }

  bool QueuedInput(size_t& count) override {
    int n = 0;
    if (ioctl(fd_, FIONREAD, &n) != 0 || n < 0) return false;
    if (n == 0 && HungUp()) return false;
    count = static_cast<size_t>(n);
    return true;
  }

  size_t Read(uint8_t* data, size_t len) override {
    if (len == 0) return 0;
    for (;;) {
      const ssize_t n = read(fd_, data, len);
      if (n > 0) return static_cast<size_t>(n);
      if (n < 0 && errno == EINTR) continue;
      return 0;
    }
  }

 private:
  // The line is gone: the adapter was unplugged, or the other end of a
  // pseudo-terminal closed.
  bool HungUp() {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  }

  // Waits until the bytes written have left; a wait interrupted by a signal
  // is taken up again. false when the driver cannot tell.
  bool DrainOutput() {
    for (;;) {
      if (tcdrain(fd_) == 0) return true;
      if (errno != EINTR) return false;
    }
  }

  int fd_;
  bool lastDtr_;
  bool lastRts_;
};

}  // namespace

std::unique_ptr<PortBackend> OpenTermiosPort(const std::string& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return nullptr;
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  auto fail = [fd]() -> std::unique_ptr<PortBackend> {
    close(fd);
    return nullptr;
  };
  TermiosSettings s;
  if (!isatty(fd) || !ReadTermiosSettings(fd, s)) return fail();
  // Exclusive use: the lock keeps out every other open (also our own and
  // root's), TIOCEXCL also those that do not take the lock.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return fail();
  ioctl(fd, TIOCEXCL);

  // Raw mode with the framing the port had; a hung-up line (B0) gets 9600.
  LineMode current = DecodeTermiosSettings(s);
  if (current.baud == 0) current.baud = 9600;
  if (!BuildTermiosSettings(current, s) || !WriteTermiosSettings(fd, s)) {
    ioctl(fd, TIOCNXCL);
    flock(fd, LOCK_UN);
    return fail();
  }
  int lines = 0;
  const bool haveLines = ioctl(fd, TIOCMGET, &lines) == 0;
  return std::make_unique<TermiosPort>(fd, haveLines && (lines & TIOCM_DTR), haveLines && (lines & TIOCM_RTS));
}

}  // namespace vqd
