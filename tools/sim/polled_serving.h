// One wait for every side of a simulator: the terminal, the MODBUS TCP and
// IEC 60870-5-104 listeners and their connections are polled together, so
// that a request on any of them is answered when it comes, and an answer
// goes out when it is due, whichever side it belongs to.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vqd::sim {

class PolledPart {
 public:
  virtual ~PolledPart() = default;
  // Sends what is due by now; adds the descriptors it waits on to fds and
  // lowers wakeMs to the moment its next answer is due.
  virtual void PrepareWait(int64_t now, std::vector<pollfd>& fds, int64_t& wakeMs) = 0;
  // What the wait found on the descriptors it added, in their order.
  virtual void HandleReady(const pollfd* fds, size_t count) = 0;
};

// Serves the parts for up to timeoutMs (real time) with one poll() over all
// their descriptors.
void ServeParts(const std::vector<PolledPart*>& parts, int timeoutMs);

}  // namespace vqd::sim
