// The link that `vqd-sim --port COMn` makes in the port folder, so that the
// programs reach the simulator's terminal by the name COMn.
#pragma once

#include <string>

namespace vqd::sim {

class PortLink {
 public:
  PortLink() = default;
  ~PortLink() { Remove(); }
  PortLink(const PortLink&) = delete;
  PortLink& operator=(const PortLink&) = delete;

  // Links name in the port folder (made if missing) to target. false with a
  // reason in error.
  bool Create(const std::string& name, const std::string& target, std::string& error);
  // Removes the link made by Create (nothing when none was made).
  void Remove();
  // The link's path; empty when none was made.
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::string target_;
};

}  // namespace vqd::sim
