// An X server of the test program's own: Xvfb, which picks a free display
// itself and names it (-displayfd), so that programs running side by side
// never share one. It ends with the object, and with the test program if
// that dies first. A window manager (openbox) can be started on it.
#pragma once

#include <sys/types.h>

#include <string>

namespace vqd::test {

class XServer {
 public:
  XServer() = default;
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  // Starts Xvfb with one 1280 x 1024 screen and waits up to 10 s for it to
  // name its display. False, with Failure() saying why, when it cannot.
  bool Start();
  // ":N" once started.
  const std::string& Display() const { return display_; }
  const std::string& Failure() const { return failure_; }
  // The server's process, once started (its CPU is measured).
  pid_t Pid() const { return server_; }

  // Starts a window manager on the display (openbox without a
  // configuration of the user's); false with Failure() when it cannot.
  bool StartWindowManager();

 private:
  pid_t server_ = -1;
  pid_t windowManager_ = -1;
  std::string display_;
  std::string failure_;
};

}  // namespace vqd::test
