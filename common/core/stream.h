// The stream seam: one TCP connection to a device (MODBUS TCP, IEC 60870-5-104).
//
// Two implementations: TcpStream (common/core/tcp_stream.h) over POSIX
// sockets, and the host end of a MemoryStream (common/core/memory_stream.h)
// with a simulated device at the other end, on the clock in force. Which one
// a connection gets is decided by the StreamConnector in force.
//
// An open stream has one owner at a time: the GUI thread, or the worker
// thread that it was handed to. Nothing here locks on behalf of two users;
// the one call another thread may make while the owner uses the stream is
// ShutdownSend (see there).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vqd {

// An IPv4 address and port; the address's first octet in the high byte, as
// the IP address control gives it.
struct Ipv4Endpoint {
  uint32_t address = 0;
  uint16_t port = 0;
  bool operator==(const Ipv4Endpoint&) const = default;
  bool operator<(const Ipv4Endpoint& o) const {
    return address != o.address ? address < o.address : port < o.port;
  }
};

// "192.168.0.5:502".
std::string DescribeEndpoint(const Ipv4Endpoint& e);

enum class StreamWait {
  Readable,  // data, or the peer's close or a failure that Receive reports
  TimedOut,
  Failed,    // the wait itself failed (the connection is gone)
};

enum class StreamRead {
  Data,        // count bytes were taken
  NothingYet,  // nothing has arrived
  Closed,      // the peer has closed its side and everything was read
  Failed,      // the connection failed
};

// How long a send waits for room in a full send queue unless it is told
// otherwise.
inline constexpr int64_t kStreamSendWaitMs = 1000;

class StreamBackend {
 public:
  virtual ~StreamBackend() = default;
  // Hands the whole buffer to the connection, waiting at most waitMs in all
  // for room when the send queue is full (the peer has stopped reading);
  // false when the connection failed, the room did not come in time, or the
  // sending side is shut down (also while the send waits). Part of the
  // buffer may have gone out then: a framed protocol cannot go on.
  virtual bool Send(const uint8_t* data, size_t len, int64_t waitMs) = 0;
  bool Send(const uint8_t* data, size_t len) { return Send(data, len, kStreamSendWaitMs); }
  bool Send(const std::vector<uint8_t>& data, int64_t waitMs = kStreamSendWaitMs) {
    return Send(data.data(), data.size(), waitMs);
  }
  // Waits up to timeoutMs for something Receive can report.
  virtual StreamWait WaitReadable(int64_t timeoutMs) = 0;
  // Takes what has arrived, at most capacity bytes, without waiting.
  virtual StreamRead Receive(uint8_t* data, size_t capacity, size_t& count) = 0;
  // Ends the sending side; receiving goes on until the peer closes. It may
  // come from another thread while the owner waits, sends or receives: a
  // send that waits for room then fails at once (how a stop that gives up
  // on a worker thread frees it).
  virtual void ShutdownSend() = 0;
};

class StreamConnector {
 public:
  virtual ~StreamConnector() = default;
  // Connects, waiting at most timeoutMs; nullptr when the connection cannot
  // be made in that time (refused, unreachable, no socket).
  virtual std::unique_ptr<StreamBackend> Connect(const Ipv4Endpoint& to, int64_t timeoutMs) = 0;
};

// The connector in force; by default the POSIX socket connector.
StreamConnector& GetStreamConnector();
void SetStreamConnector(StreamConnector* connector);  // nullptr restores the default

class ScopedStreamConnector {
 public:
  explicit ScopedStreamConnector(StreamConnector* connector) : previous_(&GetStreamConnector()) {
    SetStreamConnector(connector);
  }
  ~ScopedStreamConnector() { SetStreamConnector(previous_); }
  ScopedStreamConnector(const ScopedStreamConnector&) = delete;
  ScopedStreamConnector& operator=(const ScopedStreamConnector&) = delete;

 private:
  StreamConnector* previous_;
};

}  // namespace vqd
