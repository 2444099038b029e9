#include "common/core/clock_sync.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/core/clock.h"
#include "tests/support/net_time.h"

namespace vqd {
namespace {

using test::Utc;

TEST(ClockSyncTime, AppendsThePayloadOfTheClockInForce) {
  VirtualClock clock;
  ScopedClock scoped(&clock);
  clock.SetUtc(Utc(2024, 12, 31, 23, 59, 30, 250));  // a Tuesday
  std::vector<uint8_t> frame = {0x01, 0x10};
  AppendClockSyncTime(frame);
  EXPECT_EQ(frame, (std::vector<uint8_t>{0x01, 0x10, 0x76, 0x2A, 0x17, 0x3B, 0x18, 0x0C, 0x5F}));

  // The payload follows the clock: 800 ms later the minute has turned over
  // into the new year (a Wednesday).
  clock.SleepMs(30000 - 250 + 800);
  frame.clear();
  AppendClockSyncTime(frame);
  EXPECT_EQ(frame, (std::vector<uint8_t>{0x03, 0x20, 0x00, 0x00, 0x19, 0x01, 3 * 32 + 1}));
}

TEST(ClockSyncTime, WeekdayYearAndMillisecondFields) {
  struct Case {
    UtcTime time;
    std::array<uint8_t, 7> payload;
  };
  // The weekday comes from the date (Utc computes it).
  const Case cases[] = {
      // Sunday 5 January 2025: weekday 7 -> 0xE0 + 5
      {Utc(2025, 1, 5, 12, 0, 0, 0), {0x00, 0x00, 12, 0, 25, 1, 0xE5}},
      // Monday 6 January 2025: weekday 1
      {Utc(2025, 1, 6, 0, 0, 0, 0), {0x00, 0x00, 0, 0, 25, 1, 0x26}},
      // Saturday 31 May 2025: 6 * 32 + 31 = 223; last millisecond of a minute
      // 59999 = 0xEA5F
      {Utc(2025, 5, 31, 8, 7, 59, 999), {0xEA, 0x5F, 8, 7, 25, 5, 223}},
      // Sunday 31 August 2025: 7 * 32 + 31 = 255, the largest last byte
      {Utc(2025, 8, 31, 1, 2, 3, 4), {0x0B, 0xBC, 1, 2, 25, 8, 0xFF}},
      // Years wrap modulo 256: 2255 -> 255, 2256 -> 0 (a Friday and a
      // Sunday), 1999 -> 255 (a Friday)
      {Utc(2255, 6, 1, 0, 0, 0, 0), {0x00, 0x00, 0, 0, 255, 6, 0xA1}},
      {Utc(2256, 6, 1, 0, 0, 0, 0), {0x00, 0x00, 0, 0, 0, 6, 0xE1}},
      {Utc(1999, 12, 31, 0, 0, 0, 0), {0x00, 0x00, 0, 0, 255, 12, 0xBF}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClockSyncTime(c.time), c.payload) << c.time.year << "-" << c.time.month << "-" << c.time.day;
  }
}

}  // namespace
}  // namespace vqd
