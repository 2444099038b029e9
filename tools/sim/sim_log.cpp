#include "tools/sim/sim_log.h"

#include <algorithm>

namespace vqd::sim {

void SimLog::Note(std::string text) {
  entries_.push_back(std::move(text));
  ++count_;
  if (entries_.size() > kKept) entries_.pop_front();
}

std::vector<std::string> SimLog::Since(size_t& next) const {
  // entries_ holds the entries numbered first .. count_ - 1.
  const size_t first = count_ - entries_.size();
  const size_t from = std::clamp(next, first, count_) - first;
  next = count_;
  return std::vector<std::string>(entries_.begin() + static_cast<std::ptrdiff_t>(from), entries_.end());
}

}  // namespace vqd::sim
