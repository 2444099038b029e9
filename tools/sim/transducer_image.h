// The configuration a simulated transducer keeps: built with the
// configurator's own codec from the model's built-in table, so that what it
// sends is a configuration image of the form a real transducer of that
// model and variant sends, and its device trailer.
#pragma once

#include <cstdint>
#include <vector>

#include "mirtal/core/configuration.h"

namespace vqd::sim {

// A freshly configured transducer of a model (as it leaves the factory): the model's table (the 20
// hidden rows of a mapped model included), port 1 at address 1 in MODBUS
// ASCII 9600,N,7,2, port 2 "ExtDev" at address 2 (MODBUS TCP/IP on the
// Ethernet variant), every ratio 1, preset 0 with its scale records,
// setpoints 500 / 5500 (49500 / 50500 for frequency), no groups, IP
// 192.168.0.10/24 with gateway 192.168.0.1, TCP port 502. serviceMode gives
// the parts of the extended protocol.
mirtal::Configuration FactoryConfiguration(unsigned model, bool serviceMode, bool ethernet);

// Whether the image of a model ends without the TCP port after its network
// block: on the Ethernet variant, when the device code is past the legacy
// ones (which have no network block) but below the first whose layout
// carries the port.
bool EndsWithoutTcpPort(unsigned model, bool ethernet);

// What the transducer stores: the image in read form after the frame's
// address byte (device code first), without the trailer. The configuration
// must hold its whole layout (mirtal::HasWholeImageLayout), as the factory
// configuration does.
std::vector<uint8_t> StoredImage(const mirtal::Configuration& config);

// The device trailer after the configuration: the firmware version (5 or 4
// bytes), two unused bytes and the checksum (CRC-16 of the stored image,
// high byte first). length 9 is the whole trailer, 8 the one with a
// four-byte version; 6 and 7 keep two or three version bytes before the
// unused bytes and the checksum; 1 to 5 are the version's first bytes
// alone; 0 means no trailer.
std::vector<uint8_t> DeviceTrailer(const std::vector<uint8_t>& version, const std::vector<uint8_t>& storedImage,
                                   int length);
// The version a simulated transducer reports: 2.3.0.1 and 5.
std::vector<uint8_t> DefaultFirmwareVersion();

}  // namespace vqd::sim
