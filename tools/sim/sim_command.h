// The vqd-sim command: its device kinds in one table, the usage text made
// from that table, and the run of a command line (the kind named first, then
// its options; --port COMn for every kind). tools/README.md says how a kind
// is added.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/sim/pty_command.h"
#include "tools/sim/sim_device.h"

namespace vqd::sim {

// What a kind's run works with: the arguments after the kind's name and the
// way the device it makes is served.
class SimCommand {
 public:
  // Takes argv[i] (and its value, advancing i) when it is one of the kind's
  // options; false when it is none or its value is missing or wrong.
  using OptionTaker = std::function<bool(int argc, char** argv, int& i)>;
  // Serves a device until the command is stopped; the command's exit code.
  // ServeOnPty in the command; tests look at the device instead.
  using Server = std::function<int(SimDevice& device, const std::string& portName, const std::string& title,
                                   PtyCompanion* companion)>;

  // The exit code of a command line that is refused.
  static constexpr int kRefused = 2;

  SimCommand(int argc, char** argv, Server server);

  // Reads every argument after the kind's name: --port COMn here, every
  // other one through take. false when one is refused, with the usage text
  // (or what is wrong with the port name) printed.
  bool ReadOptions(const OptionTaker& take);
  // Serves the device on a new pseudo-terminal, linked under the --port name
  // when one was given.
  int Serve(SimDevice& device, const std::string& title, PtyCompanion* companion = nullptr) const;
  // Prints "vqd-sim: " and the reason; kRefused.
  static int Refuse(const std::string& reason);

 private:
  int argc_;
  char** argv_;
  Server server_;
  std::string portName_;
};

// One kind of simulated device: the command's first argument names it.
struct DeviceKind {
  std::string name;      // "transducer"
  std::string what;      // "a VQD transducer", for the usage text
  std::string synopsis;  // its options in the usage line, --port aside
  // Its option lines in the usage text. Kinds next to each other in the
  // table with the same lines share them.
  std::string options;
  // Reads the options (SimCommand::ReadOptions) and serves the device
  // (SimCommand::Serve); the command's exit code.
  int (*run)(SimCommand& command);
};

// Every kind, in the order of the usage text.
const std::vector<DeviceKind>& DeviceKinds();

// The usage text, made from DeviceKinds().
std::string UsageText();

// Runs a whole command line (argv[0] the command, argv[1] the kind); the
// usage text and kRefused when no kind is named or the kind is unknown.
int RunSimCommand(int argc, char** argv, const SimCommand::Server& server = ServeOnPty);

}  // namespace vqd::sim
