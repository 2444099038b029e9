#include "common/core/clock_sync.h"

namespace vqd {

std::array<uint8_t, 7> ClockSyncTime(const UtcTime& t) {
  // Conversions to an unsigned type wrap modulo 256 / 65536, which is the
  // payload's rule for every field.
  const auto ms = static_cast<uint16_t>(t.second * 1000 + t.millisecond);
  // UtcTime counts weekdays from Sunday = 0; the device from Monday = 1 with
  // Sunday = 7.
  const int weekday = t.dayOfWeek == 0 ? 7 : t.dayOfWeek;
  return {
      static_cast<uint8_t>(ms >> 8),
      static_cast<uint8_t>(ms & 0xFF),
      static_cast<uint8_t>(t.hour),
      static_cast<uint8_t>(t.minute),
      static_cast<uint8_t>(t.year + 48),  // year - 2000 modulo 256
      static_cast<uint8_t>(t.month),
      static_cast<uint8_t>(weekday * 32 + t.day),
  };
}

void AppendClockSyncTime(std::vector<uint8_t>& out) {
  const std::array<uint8_t, 7> payload = ClockSyncTime(GetClock().UtcNow());
  out.insert(out.end(), payload.begin(), payload.end());
}

UtcTime UtcAtSecondStart(Clock& clock) {
  UtcTime t = clock.UtcNow();
  while (t.millisecond > 10) {
    clock.SleepMs(1000 - t.millisecond);
    t = clock.UtcNow();
  }
  return t;
}

}  // namespace vqd
