/*
 * Checks that the three-wire byte selects radio 0 and the four-wire byte, 0 and 33 select 1.
 */
#include "mirtal/core/wiring.h"

#include <gtest/gtest.h>

namespace mirtal {
namespace {

TEST(WiringTest, RadioFromByte) {
  EXPECT_EQ(WiringRadioIndex(kWiringThreeWire), 0);
  EXPECT_EQ(WiringRadioIndex(kWiringFourWire), 1);
  EXPECT_EQ(WiringRadioIndex(0), 1);
  EXPECT_EQ(WiringRadioIndex(33), 1);
}

}  // namespace
}  // namespace mirtal
