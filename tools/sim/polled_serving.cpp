/*
 * Repeats one poll() over the descriptors of all the parts until the timeout, handing each part
 * back just its own slice of the results.
 */
#include "tools/sim/polled_serving.h"

#include <algorithm>

#include "common/core/clock.h"

namespace vqd::sim {

void ServeParts(const std::vector<PolledPart*>& parts, int timeoutMs) {
  Clock& clock = GetClock();
  const int64_t end = clock.NowMs() + timeoutMs;
  std::vector<pollfd> fds;
  // One extra entry closes the last slice: parts adding 1, 0 and 2 descriptors give 0, 1, 1, 3.
  std::vector<size_t> first(parts.size() + 1);
  for (;;) {
    const int64_t now = clock.NowMs();
    int64_t wake = end;
    fds.clear();
    for (size_t i = 0; i < parts.size(); ++i) {
      first[i] = fds.size();
      parts[i]->PrepareWait(now, fds, wake);
    }
    first[parts.size()] = fds.size();
    // Checked after PrepareWait, so answers already due go out even with a timeout of 0.
    if (now >= end) return;
    const int r = poll(fds.data(), fds.size(), static_cast<int>(std::clamp<int64_t>(wake - now, 0, end - now)));
    if (r <= 0) continue;
    for (size_t i = 0; i < parts.size(); ++i) parts[i]->HandleReady(fds.data() + first[i], first[i + 1] - first[i]);
  }
}

}  // namespace vqd::sim
