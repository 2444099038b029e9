// The serial ports present on this machine, for a port combo: first the
// entries of the port folder (common/core/port_map.h), then the USB
// adapters (ttyUSB, ttyACM) and the on-board UARTs (ttyS) that exist, each
// under its stable /dev/serial/by-id name where it has one. A device that a
// port-folder entry already reaches is not listed again. A sorted combo
// (Quenor's port list) shows them by name instead: the /dev paths before the
// folder's COM names.
#pragma once

#include <string>
#include <vector>

namespace vqd {

// Where the lists are looked up; tests point them at folders of their own.
struct PortListRoots {
  std::string dev = "/dev";              // ttyUSBn, ttyACMn, ttySn, serial/by-id/
  std::string sysTty = "/sys/class/tty"; // ttySn/type: the UART type, 0 for none
};

// The names in the order above: port-folder entries by name, devices by
// kind and number. Every name opens with SerialLink::Open.
std::vector<std::string> EnumerateComPorts(const PortListRoots& roots = {});

}  // namespace vqd
