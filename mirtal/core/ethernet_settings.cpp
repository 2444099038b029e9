/*
 * Converts IPv4 values between a 32-bit number, four octets and dotted text. Both text conversions
 * go through the octet ones, so the byte order is fixed there alone.
 */
#include "mirtal/core/ethernet_settings.h"

#include <algorithm>

#include "common/core/format.h"

namespace mirtal {

uint32_t IpFromOctets(uint8_t first, uint8_t second, uint8_t third, uint8_t fourth) {
  return (uint32_t{first} << 24) | (uint32_t{second} << 16) | (uint32_t{third} << 8) | fourth;
}

std::array<uint8_t, 4> IpOctets(uint32_t ip) {
  return {static_cast<uint8_t>(ip >> 24), static_cast<uint8_t>(ip >> 16),
          static_cast<uint8_t>(ip >> 8), static_cast<uint8_t>(ip)};
}

std::string IpToText(uint32_t ip) {
  const auto o = IpOctets(ip);
  return std::to_string(o[0]) + "." + std::to_string(o[1]) + "." + std::to_string(o[2]) + "." +
         std::to_string(o[3]);
}

uint32_t IpFromText(std::string_view text) {
  std::array<uint8_t, 4> octets{};
  size_t field = 0;
  while (field < octets.size()) {
    const size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    // Clamped before the narrowing cast: 300 becomes 255, where the cast alone would give 44.
    octets[field] = static_cast<uint8_t>(std::clamp<long long>(vqd::ParseLeadingInt(part), 0, 255));
    ++field;
    // npos + 1 wraps to 0, so going on would read the same field again; stopping leaves "10.5" as
    // 10.5.0.0.
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return IpFromOctets(octets[0], octets[1], octets[2], octets[3]);
}

}  // namespace mirtal
