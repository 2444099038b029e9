// The Ethernet port's settings as the configurator holds them: the default
// TCP port and cyclic period, and the IP address, mask and gateway as 32-bit
// values and dotted texts.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace mirtal {

// The port also of an image or a file that carries none.
constexpr uint32_t kDefaultTcpPort = 80;
// The image and the file carry the TCP port in two bytes.
constexpr uint32_t kMaxTcpPort = 65535;
constexpr uint32_t kDefaultCyclicPeriodMs = 250;

// IP address, mask and gateway as 32-bit values, first octet most
// significant (192.168.0.1 is 0xC0A80001).
uint32_t IpFromOctets(uint8_t first, uint8_t second, uint8_t third, uint8_t fourth);
std::array<uint8_t, 4> IpOctets(uint32_t ip);
// "192.168.0.1".
std::string IpToText(uint32_t ip);
// Dotted text of up to four fields; a blank or missing field is 0, a field
// above 255 counts as 255 (as the address control limits it), characters
// after a field's digits are ignored.
uint32_t IpFromText(std::string_view text);

}  // namespace mirtal
