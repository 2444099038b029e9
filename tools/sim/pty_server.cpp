#include "tools/sim/pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/core/clock.h"
#include "common/core/termios_port.h"

namespace vqd::sim {

namespace {
// How long the terminal is left alone after a hang-up.
constexpr int64_t kHangUpPauseMs = 20;
}  // namespace

PtyServer::PtyServer(SimDevice& device) { AddDevice(device); }

void PtyServer::AddDevice(SimDevice& device) {
  device.SetSink([this](const std::vector<uint8_t>& bytes, const LineMode&, int64_t delayMs) {
    const int64_t due = GetClock().NowMs() + delayMs;
    // Kept in order of their times; answers due together keep their order.
    auto pos = std::upper_bound(pending_.begin(), pending_.end(), due,
                                [](int64_t t, const Pending& p) { return t < p.due; });
    pending_.insert(pos, Pending{due, bytes});
  });
  devices_.push_back(&device);
}

PtyServer::~PtyServer() {
  for (SimDevice* d : devices_) d->SetSink(nullptr);
  if (keepSlave_ >= 0) close(keepSlave_);
  if (master_ >= 0) close(master_);
}

bool PtyServer::Start(std::string& error) {
  int slave = -1;
  char name[256] = {};
  if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) {
    error = std::string("cannot create a pseudo-terminal: ") + std::strerror(errno);
    return false;
  }
  slavePath_ = name;
  // Raw mode on the device's side too, so nothing is echoed or translated.
  TermiosSettings s;
  if (ReadTermiosSettings(slave, s)) {
    LineMode m = DecodeTermiosSettings(s);
    if (BuildTermiosSettings(m, s)) WriteTermiosSettings(slave, s);
  }
  // Keeping a descriptor of the slave open means the master sees no hang-up
  // between two programs' sessions. The programs open it exclusively, which
  // this descriptor does not prevent; it also lets Serve release the
  // terminal when a program dies holding it.
  keepSlave_ = slave;
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  return true;
}

LineMode PtyServer::CurrentMode() {
  // On the master side the terminal ioctls report the slave's settings.
  TermiosSettings s;
  if (master_ >= 0 && ReadTermiosSettings(master_, s)) return DecodeTermiosSettings(s);
  return LineMode{};
}

// The programs open the terminal exclusively: a lock and the terminal's
// exclusive flag. A program that dies loses its lock, but the flag stays,
// since keepSlave_ keeps the terminal from being closed for good, and would
// keep out everybody but root. The flag set while nobody holds the lock
// means that its program has gone: then it is cleared. (A program that sets
// the flag without the lock loses the flag this way, not the terminal.)
void PtyServer::ReleaseAbandonedTerminal() {
  int exclusive = 0;
  if (keepSlave_ < 0 || ioctl(keepSlave_, TIOCGEXCL, &exclusive) != 0 || !exclusive) return;
  if (flock(keepSlave_, LOCK_EX | LOCK_NB) != 0) return;  // its program is still there
  ioctl(keepSlave_, TIOCNXCL);
  flock(keepSlave_, LOCK_UN);
}

void PtyServer::Serve(int timeoutMs, const std::vector<PolledPart*>& others) {
  ReleaseAbandonedTerminal();
  std::vector<PolledPart*> parts = {this};
  parts.insert(parts.end(), others.begin(), others.end());
  ServeParts(parts, timeoutMs);
}

void PtyServer::PrepareWait(int64_t now, std::vector<pollfd>& fds, int64_t& wakeMs) {
  while (!pending_.empty() && pending_.front().due <= now) {
    const std::vector<uint8_t>& bytes = pending_.front().bytes;
    size_t off = 0;
    while (off < bytes.size()) {
      const ssize_t n = write(master_, bytes.data() + off, bytes.size() - off);
      if (n <= 0) break;
      off += static_cast<size_t>(n);
    }
    pending_.pop_front();
  }
  if (!pending_.empty()) wakeMs = std::min(wakeMs, pending_.front().due);
  if (now < quietUntil_) {
    wakeMs = std::min(wakeMs, quietUntil_);
    return;
  }
  fds.push_back({master_, POLLIN, 0});
}

void PtyServer::HandleReady(const pollfd* fds, size_t count) {
  if (count == 0 || !fds[0].revents) return;
  if (fds[0].revents & POLLIN) {
    uint8_t buf[512];
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n > 0) {
      const LineMode mode = CurrentMode();
      for (ssize_t i = 0; i < n; ++i) {
        for (SimDevice* d : devices_) d->Receive(buf[i], mode, false);
      }
    }
  } else {
    // No program has the terminal open (hang-up): wait a little.
    quietUntil_ = GetClock().NowMs() + kHangUpPauseMs;
  }
}

}  // namespace vqd::sim
