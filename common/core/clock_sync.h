// The 7-byte clock payload that sets the transducer's clock, built from UTC:
//   0, 1  milliseconds within the minute (second * 1000 + millisecond),
//         high byte first
//   2     hour
//   3     minute
//   4     year - 2000, modulo 256
//   5     month 1..12
//   6     weekday * 32 + day of month (modulo 256), weekday 1 = Monday ..
//         7 = Sunday
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "common/core/clock.h"

namespace vqd {

std::array<uint8_t, 7> ClockSyncTime(const UtcTime& t);

// Reads GetClock().UtcNow() once and appends its ClockSyncTime.
void AppendClockSyncTime(std::vector<uint8_t>& out);

// The UTC time at the start of a second (milliseconds at most 10), as the
// clock commands take it: sleeps on the clock to the next second rather
// than spinning there.
UtcTime UtcAtSecondStart(Clock& clock);

}  // namespace vqd
