/*
 * Checks how combo box texts become IEC 101 settings: the number read from a selection, the refill
 * of the ASDU type list, the field size lists, and the defaults whose address range follows the
 * ASDU address size.
 */
#include "mirtal/core/iec101_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirtal {
namespace {

TEST(IecTest, ComboNumbers) {
  EXPECT_EQ(ComboNumber("2"), 2);
  EXPECT_EQ(ComboNumber("143"), 143);
  EXPECT_EQ(ComboNumber(""), std::nullopt);  // no selection keeps the member
  EXPECT_EQ(ComboNumber("999"), std::nullopt);
  EXPECT_EQ(ComboNumber(ComboState(AsduTypeItems()).SelectedText()), std::nullopt);
}

TEST(IecTest, AsduTypeRefillKeepsTheSelection) {
  const std::vector<std::string> types = {"9", "10", "21", "34", "143"};
  // Index 4 is the last of the five types, "143", which the refill must find again by its text.
  ComboState before(AsduTypeItems(), 4);
  ComboState after = RefillAsduTypeCombo(before);
  EXPECT_EQ(after.items, types);
  EXPECT_EQ(after.SelectedText(), "143");
  // With no selection, or with a text the list lacks such as "77", the refill falls back to the
  // first type, "9".
  EXPECT_EQ(RefillAsduTypeCombo(ComboState(AsduTypeItems())).SelectedText(), "9");
  EXPECT_EQ(RefillAsduTypeCombo(ComboState{}).SelectedText(), "9");
  EXPECT_EQ(RefillAsduTypeCombo(ComboState({"77"}, 0)).SelectedText(), "9");
}

TEST(IecTest, FieldSizeLists) {
  using V = std::vector<std::string>;
  EXPECT_EQ(AsduAddressSizeItems(), (V{"1", "2"}));
  EXPECT_EQ(IoaSizeItems(), (V{"1", "2", "3"}));
  EXPECT_EQ(CotSizeItems(), (V{"1", "2"}));
}

TEST(IecTest, DefaultsOfIec101OnPort1) {
  const Iec101Defaults d = Iec101DefaultsFor(2);
  EXPECT_EQ(d.protocol1, vqd::kProtocolIec);
  EXPECT_EQ(d.transferMode, kTransferRtu);
  EXPECT_EQ(d.cellSize, 2);
  EXPECT_EQ(d.addressSpinRange, (SpinRange{0, 65534}));
  EXPECT_EQ(Iec101DefaultsFor(1).addressSpinRange, (SpinRange{0, 254}));
}

}  // namespace
}  // namespace mirtal
