#include "common/core/tcp_stream.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/core/clock.h"
#include "common/core/format.h"

namespace vqd {

namespace {

StreamConnector* g_connector = nullptr;

// Waits on the clock in force, so that a wait of the GUI thread keeps the
// windows painting.
WaitOutcome WaitFor(int fd, DescriptorEvent event, int64_t timeoutMs) {
  return GetClock().WaitDescriptor(fd, event, timeoutMs);
}

class TcpStream : public StreamBackend {
 public:
  explicit TcpStream(int fd) : fd_(fd) {}
  ~TcpStream() override { close(fd_); }

  // A shutdown of the sending side from another thread wakes the wait for
  // room (the socket then polls writable) and the send after it fails. A
  // send that gives up may have written part of the buffer.
  bool Send(const uint8_t* data, size_t len, int64_t waitMs) override {
    // The send's own limit is in real time: the socket is a real one,
    // whatever clock the program runs on.
    RealClock& realClock = GetRealClock();
    const int64_t deadline = realClock.NowMs() + std::max<int64_t>(waitMs, 0);
    size_t done = 0;
    while (done < len) {
      const ssize_t n = send(fd_, data + done, len - done, MSG_NOSIGNAL);
      if (n > 0) {
        done += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        const int64_t left = deadline - realClock.NowMs();
        if (left <= 0 || WaitFor(fd_, DescriptorEvent::Writable, left) != WaitOutcome::Ready) return false;
        continue;
      }
      return false;
    }
    return true;
  }

  StreamWait WaitReadable(int64_t timeoutMs) override {
    // Data, the peer's FIN (readable with a zero read), or an error that the
    // next Receive reports.
    switch (WaitFor(fd_, DescriptorEvent::Readable, timeoutMs)) {
      case WaitOutcome::Ready: return StreamWait::Readable;
      case WaitOutcome::TimedOut: return StreamWait::TimedOut;
      default: return StreamWait::Failed;
    }
  }

  StreamRead Receive(uint8_t* data, size_t capacity, size_t& count) override {
    count = 0;
    if (capacity == 0) return StreamRead::NothingYet;
    for (;;) {
      const ssize_t n = recv(fd_, data, capacity, MSG_DONTWAIT);
      if (n > 0) {
        count = static_cast<size_t>(n);
        return StreamRead::Data;
      }
      if (n == 0) return StreamRead::Closed;
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return StreamRead::NothingYet;
      return StreamRead::Failed;
    }
  }

  void ShutdownSend() override { shutdown(fd_, SHUT_WR); }

 private:
  int fd_;
};

}  // namespace

std::string DescribeEndpoint(const Ipv4Endpoint& e) {
  return Format("%u.%u.%u.%u:%u", e.address >> 24, (e.address >> 16) & 0xFF, (e.address >> 8) & 0xFF,
                e.address & 0xFF, static_cast<unsigned>(e.port));
}

std::unique_ptr<StreamBackend> ConnectTcpStream(const Ipv4Endpoint& to, int64_t timeoutMs) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return nullptr;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(to.port);
  addr.sin_addr.s_addr = htonl(to.address);
  int r = connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
  if (r != 0 && errno == EINPROGRESS) {
    if (WaitFor(fd, DescriptorEvent::Writable, timeoutMs) == WaitOutcome::Ready) {
      // Writable also when the attempt failed: the socket's error tells.
      int error = 0;
      socklen_t len = sizeof error;
      if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0) r = 0;
    }
  }
  if (r != 0) {
    close(fd);
    return nullptr;
  }
  // Requests are small and wait for their answer: send each at once.
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return std::make_unique<TcpStream>(fd);
}

StreamConnector& GetStreamConnector() {
  static TcpStreamConnector real;
  return g_connector ? *g_connector : real;
}

void SetStreamConnector(StreamConnector* connector) { g_connector = connector; }

}  // namespace vqd
