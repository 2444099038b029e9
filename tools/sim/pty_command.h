// The part of the vqd-sim command that every device shares: serve the
// device on a new pseudo-terminal, link a COMn name to it in the port folder
// when asked (a name that already has an entry there is refused), print
// what the device logs, and stop on Ctrl+C (removing only its own link).
#pragma once

#include <string>

#include "tools/sim/sim_device.h"

namespace vqd::sim {

// true when name is "COM" followed by digits.
bool ValidComName(const std::string& name);

// Runs until SIGINT or SIGTERM; the command's exit code. title names the
// device in the first line printed ("Simulated transducer").
int ServeOnPty(SimDevice& device, const std::string& portName, const std::string& title);

}  // namespace vqd::sim
