// A non-blocking TCP socket listening on 127.0.0.1, for the simulators'
// TCP sides (MODBUS TCP, IEC 60870-5-104).
#pragma once

#include <cstdint>
#include <string>

namespace vqd::sim {

// Listens on 127.0.0.1:port (0: a free port); the descriptor, with the port
// it got in bound, or -1 with a reason in error.
int ListenOnLoopback(uint16_t port, uint16_t& bound, std::string& error);

}  // namespace vqd::sim
