// A pseudo-terminal of the test's own behind "COM1" of a port folder of its
// own: a line that nobody answers on, which no other program may hold.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "tests/support/scoped_env.h"

namespace vqd::test {

class OwnComPort {
 public:
  OwnComPort() : master_(posix_openpt(O_RDWR | O_NOCTTY)) {
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0)
      ok_ = symlink(ptsname(master_), (folder_.Path() + "/COM1").c_str()) == 0;
  }
  ~OwnComPort() {
    if (master_ >= 0) close(master_);
  }
  OwnComPort(const OwnComPort&) = delete;
  OwnComPort& operator=(const OwnComPort&) = delete;
  bool Ok() const { return ok_; }

 private:
  int master_;
  bool ok_ = false;
  TempDir folder_;
  ScopedEnv ports_{"VQD_PORTS", folder_.Path()};
};

}  // namespace vqd::test
