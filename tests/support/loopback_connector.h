// Connections over loopback to a server of the test: a connection the
// program makes to a well-known port (MODBUS TCP's 502, which only root may
// open) goes to the port the server listens on instead.
#pragma once

#include <cstdint>
#include <memory>

#include "common/core/tcp_stream.h"

namespace vqd::test {

class LoopbackConnector : public StreamConnector {
 public:
  LoopbackConnector(uint16_t wellKnownPort, uint16_t serverPort) : from_(wellKnownPort), to_(serverPort) {}
  std::unique_ptr<StreamBackend> Connect(const Ipv4Endpoint& to, int64_t timeoutMs) override {
    return ConnectTcpStream({to.address, to.port == from_ ? to_ : to.port}, timeoutMs);
  }

 private:
  uint16_t from_;
  uint16_t to_;
};

}  // namespace vqd::test
