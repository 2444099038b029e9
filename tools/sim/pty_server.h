// Serves a simulated device on a pseudo-terminal: the programs open the
// terminal's path (or a COMn name linked to it in the port folder) as if a
// USB RS-485 adapter with the device were there.
//
// A Linux pseudo-terminal carries the baud rate and stop bits the program
// sets, but not parity or data bits, so the device judges framing by the
// baud rate alone.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "common/core/serial_port.h"
#include "tools/sim/polled_serving.h"
#include "tools/sim/sim_device.h"

namespace vqd::sim {

class PtyServer : public PolledPart {
 public:
  explicit PtyServer(SimDevice& device);
  ~PtyServer();

  // Another device on the same line (the transducer's MODBUS slave): it gets
  // every byte as the first does, and its answers go out the same way.
  void AddDevice(SimDevice& device);
  PtyServer(const PtyServer&) = delete;
  PtyServer& operator=(const PtyServer&) = delete;

  // Creates the pseudo-terminal; false with a reason in error.
  bool Start(std::string& error);
  // The path the programs open.
  const std::string& SlavePath() const { return slavePath_; }
  // Serves for up to timeoutMs (real time): passes received bytes to the
  // device and sends its answers when they are due; the other parts (the
  // transducer's TCP sides) are served on the same wait. A terminal left
  // exclusive by a program that went away is released first.
  void Serve(int timeoutMs, const std::vector<PolledPart*>& others = {});

  void PrepareWait(int64_t now, std::vector<pollfd>& fds, int64_t& wakeMs) override;
  void HandleReady(const pollfd* fds, size_t count) override;

 private:
  struct Pending {
    int64_t due;
    std::vector<uint8_t> bytes;
  };
  LineMode CurrentMode();
  void ReleaseAbandonedTerminal();

  std::vector<SimDevice*> devices_;
  int master_ = -1;
  int keepSlave_ = -1;
  std::string slavePath_;
  std::deque<Pending> pending_;
  // After a hang-up (no program has the terminal open) the terminal is left
  // alone until then.
  int64_t quietUntil_ = 0;
};

}  // namespace vqd::sim
