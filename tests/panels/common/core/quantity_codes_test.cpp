/*
 * Pins the table of quantity names, in which a name's position is its code, and the lookup from
 * name to code, which compares the bytes exactly and gives -1 for text the table does not hold.
 */
#include "panels/common/core/quantity_codes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace panels {
namespace {

TEST(DisplayQuantityCode, CodesFollowTheDisplayOrder) {
  const std::pair<const char*, int> spots[] = {
      {"Ua", 0},   {"Uф.cp", 3}, {"Uo", 4},  {"Ia", 5},  {"Icp", 8}, {"Io", 9},  {"Uab", 10}, {"Ucp", 13},
      {"Pa", 14},  {"P", 17},    {"Qa", 18}, {"Q", 21},  {"S", 25},  {"Qfa", 26}, {"Qfc", 28}, {"f", 29},
      {"PFa", 30}, {"PF", 33},   {"DPFa", 34}, {"DPF", 37},
  };
  for (const auto& [name, code] : spots) EXPECT_EQ(DisplayQuantityCodeOf(name), code) << name;
  // "Uф.cp": Cyrillic ф, Latin c and p.
  EXPECT_EQ(std::string(kDisplayQuantityNames[3]), "U\xD1\x84.cp");
  EXPECT_EQ(DisplayQuantityCodeOf("Uф.ср"), -1);  // Cyrillic с and р are another text
  EXPECT_EQ(DisplayQuantityCodeOf("tms"), -1);
  // 38 distinct names fill the codes 0 to 37, so 38 and 255 stay free as markers.
  EXPECT_EQ(std::set<std::string_view>(kDisplayQuantityNames.begin(), kDisplayQuantityNames.end()).size(), 38u);
  EXPECT_EQ(kEmptyDisplayLine, 255);
  EXPECT_EQ(kBlankIndicatorLine, 38);
}

}  // namespace
}  // namespace panels
