/*
 * Keeps a bounded log of a device's events, where readers hold their own position so several can
 * follow it without disturbing each other.
 */
#include "tools/sim/sim_log.h"

#include <algorithm>
#include <cstdio>

#include "common/core/clock.h"

namespace vqd::sim {

void SimLog::Note(std::string text) {
  entries_.push_back(std::move(text));
  ++count_;
  if (entries_.size() > kKept) entries_.pop_front();
}

void SimLog::NoteSince(int64_t startMs, const std::string& text) {
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%8.3f s  ", static_cast<double>(GetClock().NowMs() - startMs) / 1000.0);
  Note(stamp + text);
}

std::vector<std::string> SimLog::Since(size_t& next) const {
  // entries_ holds the entries numbered first .. count_ - 1.
  const size_t first = count_ - entries_.size();
  // With 1500 noted and 1000 kept, first is 500: next 1400 returns the last 100 entries, next 200
  // is raised to 500.
  const size_t from = std::clamp(next, first, count_) - first;
  next = count_;
  return std::vector<std::string>(entries_.begin() + static_cast<std::ptrdiff_t>(from), entries_.end());
}

}  // namespace vqd::sim
