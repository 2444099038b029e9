// vqd-sim: serves a simulated device on a pseudo-terminal so the programs
// can be tried without hardware. `vqd-sim --help` lists the device kinds and
// their options; the kinds are the table of tools/sim/sim_command.cpp.
//
// It prints the terminal's path; with --port it also links COMn to it in the
// port folder, so the program's port combo reaches it by name. A name that
// already has an entry there is refused, and only its own link is removed at
// the end.
#include "tools/sim/sim_command.h"

int main(int argc, char** argv) { return vqd::sim::RunSimCommand(argc, argv); }
