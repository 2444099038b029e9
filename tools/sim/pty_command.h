// The part of the vqd-sim command that every device shares: serve the
// device on a new pseudo-terminal, link a COMn name to it in the port folder
// when asked (a name that already has an entry there is refused), print
// what the device logs, and stop on Ctrl+C (removing only its own link).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tools/sim/sim_device.h"

namespace vqd::sim {

class PolledPart;
class PtyServer;

// Something served beside the device on the same terminal (the transducer's
// monitor side, MonitorSide, which may also listen on loopback).
class PtyCompanion {
 public:
  virtual ~PtyCompanion() = default;
  // Joins the terminal's server; false with a reason.
  virtual bool Start(PtyServer& pty, std::string& error) = 0;
  // What it serves beyond the terminal, waited on together with it.
  virtual std::vector<PolledPart*> PolledParts() = 0;
  // A line for the start-up banner (where else it can be reached), or "".
  virtual std::string Banner() const { return {}; }
  // Its log lines since the caller last asked, ready to print.
  virtual std::vector<std::string> LogSince(size_t& next) const = 0;
};

// true for a port name COM1..COM255 (in any letter case).
bool ValidComName(const std::string& name);

// Runs until SIGINT or SIGTERM; the command's exit code. title names the
// device in the first line printed ("Simulated transducer").
int ServeOnPty(SimDevice& device, const std::string& portName, const std::string& title,
               PtyCompanion* companion = nullptr);

}  // namespace vqd::sim
