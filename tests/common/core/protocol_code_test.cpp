#include "common/core/protocol_code.h"

#include <gtest/gtest.h>

namespace vqd {
namespace {

// The codes are what the configuration image and file carry.
TEST(ProtocolCode, StoredValuesAndTheModbusOnes) {
  struct Case {
    ProtocolCode code;
    int stored;
    bool modbus;
  };
  const Case cases[] = {{kProtocolModbusRtu, 0, true},
                        {kProtocolIec, 1, false},
                        {kProtocolExtDev, 4, false},
                        {kProtocolModbusAscii, 255, true}};
  for (const Case& c : cases) {
    EXPECT_EQ(int{c.code}, c.stored);
    EXPECT_EQ(IsModbusProtocol(c.code), c.modbus) << c.stored;
  }
  EXPECT_FALSE(IsModbusProtocol(7));
}

}  // namespace
}  // namespace vqd
