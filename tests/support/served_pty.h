// A simulated device served on a pseudo-terminal in real time and reached
// by a COMn name in a temporary port folder, as a person reaches it with
// vqd-sim --port COMn.
#pragma once

#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "common/core/clock.h"
#include "common/core/serial_link.h"
#include "tests/support/scoped_env.h"
#include "tools/sim/pty_server.h"
#include "tools/sim/sim_device.h"

namespace vqd::test {

// Waits in real time until the first byte of a reply has come, at most
// maxMs; false when none came. A loaded machine may take a while, an idle
// one returns at once; the reply's collector then waits for the rest.
inline bool WaitForReply(SerialLink& link, int64_t maxMs = 5000) {
  for (int64_t waited = 0; link.Queued() == 0; waited += 5) {
    if (waited >= maxMs) return false;
    GetClock().SleepMs(5);
  }
  return true;
}

class ServedOnPty {
 public:
  ServedOnPty(vqd::sim::SimDevice& device, const std::string& comName) : server_(device) {
    if (!server_.Start(error_)) return;
    if (symlink(server_.SlavePath().c_str(), (ports_.Path() + "/" + comName).c_str()) != 0) {
      error_ = "cannot link " + comName;
      return;
    }
    thread_ = std::thread([this] {
      while (!stop_) server_.Serve(10);
    });
  }
  ~ServedOnPty() { Stop(); }
  ServedOnPty(const ServedOnPty&) = delete;
  ServedOnPty& operator=(const ServedOnPty&) = delete;

  // Empty when the device is served.
  const std::string& Error() const { return error_; }
  // Stops serving; the device can then be looked at without a race.
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }

 private:
  TempDir ports_;
  ScopedEnv env_{"VQD_PORTS", ports_.Path()};
  vqd::sim::PtyServer server_;
  std::string error_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace vqd::test
