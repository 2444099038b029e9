/*
 * Checks that the low three option bits map to three flags and back, bit 0 being the first flag.
 */
#include "common/core/iec_options.h"

#include <gtest/gtest.h>

namespace vqd {
namespace {

TEST(IecOptions, BitsAndChecksBothWays) {
  struct Case {
    IecOptionBits bits;
    IecOptionChecks checks;
    IecOptionBits back;
  };
  // Higher bits have no flag and are lost on the way back: 0xFF sets all three flags and returns
  // as 0x07.
  const Case cases[] = {
      {0x00, {false, false, false}, 0x00}, {0x01, {true, false, false}, 0x01},
      {0x02, {false, true, false}, 0x02},  {0x04, {false, false, true}, 0x04},
      {0x05, {true, false, true}, 0x05},   {0x07, {true, true, true}, 0x07},
      {0xF8, {false, false, false}, 0x00}, {0xFF, {true, true, true}, 0x07},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.bits});
    EXPECT_EQ(IecOptionsToChecks(c.bits), c.checks);
    EXPECT_EQ(ChecksToIecOptions(IecOptionsToChecks(c.bits)), c.back);
  }
}

}  // namespace
}  // namespace vqd
