// What a simulated device did, for tests and the vqd-sim command's output:
// the latest entries, numbered, so that a reader can ask for what came
// since it last looked.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <string>
#include <vector>

namespace vqd::sim {

class SimLog {
 public:
  static constexpr size_t kKept = 1000;

  void Note(const std::string& text) {
    entries_.push_back(text);
    ++count_;
    if (entries_.size() > kKept) entries_.pop_front();
  }
  // The entries from number next on (those still kept); next moves past
  // what is returned.
  std::vector<std::string> Since(size_t& next) const {
    const size_t first = count_ - entries_.size();
    const size_t from = std::clamp(next, first, count_) - first;
    next = count_;
    return std::vector<std::string>(entries_.begin() + static_cast<std::ptrdiff_t>(from), entries_.end());
  }
  const std::deque<std::string>& Entries() const { return entries_; }

 private:
  std::deque<std::string> entries_;
  size_t count_ = 0;
};

}  // namespace vqd::sim
