/*
 * Opens the listening TCP socket for the simulators, reachable from this machine only.
 */
#include "tools/sim/loopback_listener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/core/format.h"

namespace vqd::sim {

int ListenOnLoopback(uint16_t port, uint16_t& bound, std::string& error) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = std::string("cannot create a socket: ") + std::strerror(errno);
    return -1;
  }
  const int one = 1;
  // Lets a restarted simulator bind its port again while old connections linger in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) {
    // The message is built before close(), which could overwrite errno.
    error = Format("cannot listen on 127.0.0.1:%u: %s", static_cast<unsigned>(port), std::strerror(errno));
    close(fd);
    return -1;
  }
  socklen_t len = sizeof addr;
  // With port 0 the system picks the port, so the real number has to be read back.
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  bound = ntohs(addr.sin_port);
  return fd;
}

}  // namespace vqd::sim
