/*
 * Checks the conversions between an IPv4 address held as a 32-bit number, its four octets and its
 * dotted text.
 */
#include "mirtal/core/ethernet_settings.h"

#include <gtest/gtest.h>

#include <array>

namespace mirtal {
namespace {

TEST(IpTest, FirstOctetIsMostSignificant) {
  EXPECT_EQ(IpFromOctets(192, 168, 0, 1), 0xC0A80001u);
  EXPECT_EQ(IpOctets(0xC0A80001u), (std::array<uint8_t, 4>{192, 168, 0, 1}));
  EXPECT_EQ(IpToText(0xC0A80001u), "192.168.0.1");
  EXPECT_EQ(IpToText(0xFFFFFF00u), "255.255.255.0");
  struct Case {
    const char* text;
    uint32_t ip;
  };
  const Case cases[] = {{"192.168.0.1", 0xC0A80001u}, {"10.0.0.254", 0x0A0000FEu},
                        {"..", 0u},                    {"", 0u},
                        {"1.2", 0x01020000u},          {"300.1.2.3", 0xFF010203u},
                        {"1. 2 .3.4", 0x01020304u},    {"1.2.3.4.5", 0x01020304u}};
  for (const auto& c : cases) EXPECT_EQ(IpFromText(c.text), c.ip) << c.text;
}

}  // namespace
}  // namespace mirtal
