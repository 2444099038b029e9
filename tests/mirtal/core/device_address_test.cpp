/*
 * Checks how a device address, typed as text or stepped with a spin control, is limited for its
 * protocol. CheckAddress answers with an optional address and an optional message: no address
 * means the text can stand, and a message comes only when the upper limit is exceeded.
 * AddressSpinStep holds the last spin change until a port takes it, and a step given to the check
 * decides in place of the text. The limit is 247 for MODBUS, otherwise 254 or 65534 by ASDU size.
 */
#include "mirtal/core/device_address.h"

#include <gtest/gtest.h>

#include <optional>

namespace mirtal {
namespace {

constexpr auto P1 = DevicePort::kPort1;
constexpr auto P2 = DevicePort::kPort2;

struct AddressCase {
  const char* text;
  std::optional<SpinStep> step;
  vqd::ProtocolCode protocol;
  int asduSize;
  std::optional<int> address;
  const char* message;  // nullptr: none
};

TEST(AddressTest, LimitsAndMessages) {
  // A value below the range also becomes the upper limit, but silently: "0" gives 247 under
  // protocol 0, while "300" gives 247 with the message.
  const AddressCase cases[] = {
      // MODBUS: 1..247.
      {"1", {}, 255, 1, {}, nullptr},
      {"247", {}, 0, 2, {}, nullptr},
      {"300", {}, 255, 1, 247, "Адрес устройства не должен превышать 247"},
      {"", {}, 255, 1, 247, nullptr},
      {"0", {}, 0, 1, 247, nullptr},
      {"-3", {}, 0, 1, 247, nullptr},
      {"abc", {}, 0, 1, 247, nullptr},
      {"99999999999999999999", {}, 0, 1, 247, "Адрес устройства не должен превышать 247"},
      // IEC and ExtDev: 0..254 or 0..65534.
      {"0", {}, 1, 1, {}, nullptr},
      {"254", {}, 1, 1, {}, nullptr},
      {"255", {}, 1, 1, 254, "Адрес устройства не должен превышать 254"},
      {"70000", {}, 1, 2, 65534, "Адрес устройства не должен превышать 65534"},
      {"65534", {}, 4, 2, {}, nullptr},
      {"-1", {}, 1, 2, 65534, nullptr},
      {"", {}, 4, 1, {}, nullptr},
      // Spin steps: the position before plus the step, stored even in range.
      {"ignored", SpinStep{10, 1}, 0, 1, 11, nullptr},
      {"ignored", SpinStep{247, 1}, 255, 1, 247, "Адрес устройства не должен превышать 247"},
      {"5", SpinStep{1, -1}, 0, 1, 247, nullptr},
      {"5", SpinStep{0, -1}, 1, 1, 254, nullptr},
      {"5", SpinStep{254, 1}, 1, 1, 254, "Адрес устройства не должен превышать 254"},
      {"5", SpinStep{300, 1}, 1, 2, 301, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.text << "' protocol " << int{c.protocol}
                                    << " asdu " << c.asduSize);
    const AddressCheck check = CheckAddress(c.text, c.step, c.protocol, c.asduSize);
    EXPECT_EQ(check.address, c.address);
    if (c.message) {
      // Ends the test here if there is no message, since the checks below dereference it.
      ASSERT_TRUE(check.message.has_value());
      EXPECT_EQ(check.message->text, c.message);
      EXPECT_EQ(check.message->caption, "Ошибка");
      EXPECT_EQ(check.message->buttons, MessageButtons::kOk);
    } else {
      EXPECT_FALSE(check.message.has_value());
    }
  }
}

TEST(AddressTest, SpinStepIsTakenOnceByItsOwnPort) {
  AddressSpinStep last;
  EXPECT_FALSE(last.Take(P1).has_value());
  last.Record(P1, 5, 1);
  EXPECT_EQ(last.Take(P1), (SpinStep{5, 1}));
  EXPECT_FALSE(last.Take(P1).has_value());  // a later typed change uses the text

  last.Record(P2, 9, -1);
  EXPECT_FALSE(last.Take(P1).has_value());  // another port's change clears it
  EXPECT_FALSE(last.Take(P2).has_value());

  // Recorded again because the takes above left nothing, so that Clear has a step to remove.
  last.Record(P2, 9, -1);
  last.Clear();
  EXPECT_FALSE(last.Take(P2).has_value());
}

TEST(AddressTest, SpinRanges) {
  // Starts at 0 although MODBUS addresses start at 1: a step down from 1 arrives as 0, which
  // CheckAddress turns into 247.
  EXPECT_EQ(kModbusAddressSpinRange, (SpinRange{0, 247}));
  EXPECT_EQ(IecAddressSpinRange(1), (SpinRange{0, 254}));
  EXPECT_EQ(IecAddressSpinRange(2), (SpinRange{0, 65534}));
  EXPECT_EQ(AddressLimit(255, 2), 247);
  EXPECT_EQ(AddressLimit(4, 2), 65534);
}

}  // namespace
}  // namespace mirtal
