// The test stream a simulated display unit took in real time, for the tests
// of both series over a pseudo-terminal.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/sim/display_sim.h"

namespace vqd::test {

// At least three test frames came, each of length bytes with a good
// checksum, each minGapMs to maxGapMs after the one before.
inline void ExpectTestStream(const std::vector<vqd::sim::DisplaySim::TestFrame>& frames, size_t length,
                             int64_t minGapMs, int64_t maxGapMs) {
  ASSERT_GE(frames.size(), 3u);
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].length, length);
    EXPECT_TRUE(frames[i].checksumOk);
    if (i > 0) {
      EXPECT_GE(frames[i].timeMs - frames[i - 1].timeMs, minGapMs);
      EXPECT_LE(frames[i].timeMs - frames[i - 1].timeMs, maxGapMs);
    }
  }
}

}  // namespace vqd::test
