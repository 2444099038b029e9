// What a simulated device noted, numbered from the first entry, so that a
// reader can take the entries since it last asked; only the latest kKept
// entries are kept.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace vqd::sim {

class SimLog {
 public:
  static constexpr size_t kKept = 1000;

  void Note(std::string text);
  // Notes text behind the time since startMs on the clock in force, in
  // seconds ("   1.250 s  text").
  void NoteSince(int64_t startMs, const std::string& text);
  // The entries noted since the caller last asked; next is the caller's
  // place (0 at first, counting every entry ever noted), moved past what is
  // returned. A caller further behind than kKept entries gets the kept ones.
  std::vector<std::string> Since(size_t& next) const;
  const std::deque<std::string>& Entries() const { return entries_; }

 private:
  std::deque<std::string> entries_;  // the latest entries
  size_t count_ = 0;                 // entries ever noted
};

}  // namespace vqd::sim
