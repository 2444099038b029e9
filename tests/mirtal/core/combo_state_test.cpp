/*
 * Checks that a combo's selection index is never read outside its items, and that a failed prefix
 * search leaves the index where it was.
 */
#include "mirtal/core/combo_state.h"

#include <gtest/gtest.h>

namespace mirtal {
namespace {

TEST(ComboStateTest, NoSelectionReadsAsEmptyText) {
  ComboState combo({"a", "b"});
  EXPECT_FALSE(combo.HasSelection());
  EXPECT_EQ(combo.SelectedText(), "");
  combo.selected = 2;  // past the items
  EXPECT_EQ(combo.SelectedText(), "");
  combo.selected = -7;
  EXPECT_EQ(combo.SelectedText(), "");
  ComboState empty;
  // Index 0 is out of range too when there are no items.
  empty.selected = 0;
  EXPECT_EQ(empty.SelectedText(), "");
}

TEST(ComboStateTest, SelectPrefixTakesFirstMatchAndKeepsSelectionOtherwise) {
  ComboState combo({"МЭК-101", "MODBUS ASCII", "MODBUS RTU"}, 0);
  // Items 1 and 2 both match; the lower wins, so selected goes from 0 to 1.
  EXPECT_TRUE(combo.SelectPrefix("MODBUS"));
  EXPECT_EQ(combo.SelectedText(), "MODBUS ASCII");
  EXPECT_FALSE(combo.SelectPrefix("ExtDev"));
  EXPECT_EQ(combo.SelectedText(), "MODBUS ASCII");
  // Every text starts with the empty prefix, so without a refusal item 0 would be taken.
  EXPECT_FALSE(combo.SelectPrefix(""));
  EXPECT_EQ(combo.selected, 1);
  EXPECT_FALSE(combo.Select("MODBUS"));  // exact only
  EXPECT_TRUE(combo.Select("MODBUS RTU"));
  EXPECT_EQ(combo.selected, 2);
}

}  // namespace
}  // namespace mirtal
