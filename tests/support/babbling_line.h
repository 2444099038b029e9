// A line that never goes quiet: a device that keeps transmitting, a burst
// of random bytes at a fixed interval whatever the PC sends (by default 12
// bytes every 6 ms, slower than a fast line carries them). Its bytes are
// queued on the in-memory line ahead, on the clock in force.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "common/core/clock.h"
#include "common/core/memory_line.h"

namespace vqd::test {

class BabblingDevice : public LineDevice {
 public:
  struct Pace {
    size_t bytes = 12;
    int64_t everyMs = 6;
  };

  // Queues the babble on line from now for forMs, sent with mode (the PC's,
  // so that its bytes arrive as sent).
  static void Babble(MemoryLine& line, const LineMode& mode, int64_t forMs, Pace pace) {
    std::mt19937 random(27);
    for (int64_t t = 0; t < forMs; t += pace.everyMs) {
      std::vector<uint8_t> burst(pace.bytes);
      for (uint8_t& b : burst) b = static_cast<uint8_t>(random());
      line.DeviceSend(burst, mode, t);
    }
  }
  static void Babble(MemoryLine& line, const LineMode& mode, int64_t forMs) { Babble(line, mode, forMs, Pace{}); }

  // What the PC sends changes nothing.
  void OnByte(MemoryLine&, uint8_t, const LineMode&) override {}
};

}  // namespace vqd::test
