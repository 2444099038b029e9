// StreamBackend over a POSIX TCP socket.
#pragma once

#include <memory>

#include "common/core/stream.h"

namespace vqd {

// Connects a TCP socket to the endpoint, waiting at most timeoutMs for the
// connection; nullptr when it cannot be made in that time. The socket stays
// non-blocking: every wait is an explicit poll with a time-out.
std::unique_ptr<StreamBackend> ConnectTcpStream(const Ipv4Endpoint& to, int64_t timeoutMs);

class TcpStreamConnector : public StreamConnector {
 public:
  std::unique_ptr<StreamBackend> Connect(const Ipv4Endpoint& to, int64_t timeoutMs) override {
    return ConnectTcpStream(to, timeoutMs);
  }
};

}  // namespace vqd
