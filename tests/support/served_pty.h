// A simulated device served on a pseudo-terminal in real time and reached
// by a COMn name in a temporary port folder, as a person reaches it with
// vqd-sim --port COMn.
#pragma once

#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "tests/support/scoped_env.h"
#include "tools/sim/pty_server.h"
#include "tools/sim/sim_device.h"

namespace vqd::test {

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
