// The register properties rules: address texts and their range, setpoint
// codes and their limits, coefficient warnings, and the overlap of a new
// address with the shift of the following registers.
#include "mirtal/core/register_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/core/scale_record.h"
#include "mirtal/core/register_ops.h"
#include "tests/mirtal/core/model_fixture.h"

namespace mirtal {
namespace {

TEST(RegisterEdit, AddressTexts) {
  EXPECT_EQ(EditedAddressText("0x12", true), "0x0012 ");
  EXPECT_EQ(EditedAddressText("1a", false), "0x00001A ");
  EXPECT_EQ(EditedAddressText("0x1234567", false), "0xFFFFFF ");
  EXPECT_EQ(EditedAddressText("0x12345", true), "0xFFFF ");
  EXPECT_EQ(SteppedAddressText("0x000012 ", +1, false), "0x000013 ");
  EXPECT_EQ(SteppedAddressText("0x000000 ", -1, false), "0x000000 ");
  EXPECT_EQ(SteppedAddressText("0xFFFF ", +1, true), "0xFFFF ");
  EXPECT_EQ(SteppedAddressText("0xFFFF ", +1, false), "0x010000 ");
}

TEST(RegisterEdit, RowKindsAndCells) {
  EXPECT_TRUE(IsPowerRow("Активная мощность фазы A (Pa)"));
  EXPECT_TRUE(IsPowerRow("Полная мощность трехфазной системы (S)"));
  EXPECT_FALSE(IsPowerRow("мощность (X)"));  // at the start
  EXPECT_FALSE(IsPowerRow("Напряжение фазы A (Ua)"));
  EXPECT_EQ(CellsOf(2, 2), 1);
  EXPECT_EQ(CellsOf(5, 2), 3);
  EXPECT_EQ(CellsOf(5, 1), 5);
  EXPECT_EQ(CellsOf(2, 4), 1);
  EXPECT_EQ(CellsOf(2, 0), 2);
  EXPECT_EQ(CellsOf(0, 2), 0);
}

// A record whose codes are the values themselves: S = 65536 / ... with
// decimals code 0 gives value = code.
std::vector<uint8_t> UnitRecords(int count) {
  std::vector<uint8_t> records(4 * static_cast<size_t>(count), 0);
  for (int k = 0; k < count; ++k) vqd::WriteScaleRecord(records, k, {65536, 0x08});
  return records;
}

TEST(RegisterEdit, SetpointCodes) {
  const std::vector<uint8_t> records = UnitRecords(2);
  struct Case {
    const char* name;
    const char* low;
    const char* high;
    SetpointCodes codes;
  };
  const Case cases[] = {
      {"Напряжение фазы A (Ua)", "600", "5600", {600, 5600}},
      {"Напряжение фазы A (Ua)", "-300", "-400", {300, 400}},   // the minus sign is dropped
      {"Напряжение фазы A (Ua)", "9000", "100", {7500, 7505}},  // limited, then raised above
      {"Напряжение фазы A (Ua)", "100", "100", {100, 105}},
      {"Напряжение фазы A (Ua)", "0", "0", {1, 6}},
      {"Частота (f)", "100", "200", {45000, 45005}},
      {"Частота (f)", "49500", "50500", {49500, 50500}},
      // The upper code stays at 65535 instead of wrapping round to 0.
      {"Частота (f)", "65533", "1000", {65533, 65535}},
      {"Частота (f)", "65535", "65535", {65535, 65535}},
      {"Коэффициент мощности фазы A (PFa)", "1200", "1500", {1000, 1005}},
      {"Коэффициент мощности фазы A (PFa)", "500", "900", {500, 900}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.low + " " + c.high);
    EXPECT_EQ(SetpointCodesOf(c.name, c.low, c.high, records, 1), c.codes);
  }
  // The frequency's upper text keeps its minus: -1 is code 65535.
  EXPECT_EQ(SetpointCodesOf("Частота (f)", "50000", "-1", records, 0), (SetpointCodes{50000, 65535}));
  // A missing record gives code 0, limited like any other.
  EXPECT_EQ(SetpointCodesOf("Напряжение фазы A (Ua)", "600", "700", records, 5), (SetpointCodes{1, 6}));
}

TEST(RegisterEdit, CoefficientWarnings) {
  struct Case {
    const char* name;
    double c;
    const char* range;  // nullptr: no warning
  };
  const Case cases[] = {
      {"Напряжение фазы A (Ua)", 6000, "2500 < К1 < 5000"},
      {"Напряжение фазы A (Ua)", 2000, "2500 < К1 < 5000"},
      {"Напряжение фазы A (Ua)", 5000, nullptr},
      {"Активная мощность фазы A (Pa)", 6000, "1000 < К2 < 5000"},
      {"Активная мощность фазы A (Pa)", 1500, nullptr},
      {"Частота (f)", 10000, "20000 < К3 < 50000"},
      {"Частота (f)", 50000, nullptr},
      {"Сброс накопленной энергии (Wrst)", 1, nullptr},
      {"Коэффициент мощности фазы A (PFa)", 0, nullptr},
      {"Время (tms)", 0, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> range = CoefficientRangeWarning(c.name, c.c);
    if (c.range) {
      ASSERT_TRUE(range.has_value());
      EXPECT_EQ(*range, c.range);
    } else {
      EXPECT_FALSE(range.has_value());
    }
  }
  EXPECT_EQ(EditedCoefficientText("Напряжение фазы A (Ua)", "4321"), "4321");
  EXPECT_EQ(EditedCoefficientText("Сброс накопленной энергии (Wrst)", "2"), "2.000");
  EXPECT_EQ(EditedCoefficientText("Время (tms)", "2"), "");
  EXPECT_EQ(EditedCoefficientText("Коэффициент мощности общий (PF)", "2"), "");
}

// Rows 0..n-1 at the given addresses, all of `size` bytes.
RegisterModel Rows(const std::vector<uint32_t>& addresses, const char* size = "2") {
  RegisterModel regs;
  for (size_t i = 0; i < addresses.size(); ++i) {
    ListRow row;
    row.columns[kColName] = "Row " + std::to_string(i) + " (Ua)";
    row.columns[kColAddress] = AddressText(addresses[i], false);
    row.columns[kColSize] = size;
    regs.list.push_back(row);
    regs.templates.push_back({row.name(), row.columns[kColAddress], size, "5000"});
  }
  return regs;
}

TEST(RegisterEdit, AnEnlargedRegisterPushesTheNextOnes) {
  // Cell size 2, rows 5 and 6 at addresses 5 and 6: row 5 grows to 4 bytes.
  RegisterModel regs = Rows({0, 1, 2, 3, 4, 5, 6, 7, 8});
  const long long cells = CellsOf(4, 2);
  const std::optional<Overlap> overlap = FindOverlap(regs.list, 5, 5, cells, 2, 0);
  ASSERT_TRUE(overlap.has_value());
  EXPECT_EQ(*overlap, (Overlap{6, 1}));
  ShiftRegisters(regs, *overlap, 5, cells, 2, false, false);
  EXPECT_EQ(test::ColumnTexts(regs, kColAddress),
            (std::vector<std::string>{"0x000000 ", "0x000001 ", "0x000002 ", "0x000003 ", "0x000004 ", "0x000005 ",
                                      "0x000007 ", "0x000008 ", "0x000009 "}));
  EXPECT_EQ(regs.templates[8].address, "0x000009 ");
  EXPECT_FALSE(FindOverlap(regs.list, 5, 5, cells, 2, 7).has_value());
}

TEST(RegisterEdit, OverlapsByCells) {
  // Cell size 4 with registers of 2 bytes: one cell each.
  const RegisterModel regs = Rows({0, 1, 2, 3});
  EXPECT_EQ(FindOverlap(regs.list, 0, 2, CellsOf(2, 4), 4, 0), (Overlap{2, 0}));
  EXPECT_FALSE(FindOverlap(regs.list, 0, 9, CellsOf(2, 4), 4, 0).has_value());
  // The new address inside a wider register's cells.
  const RegisterModel wide = Rows({0, 3, 6}, "5");
  EXPECT_EQ(FindOverlap(wide.list, 0, 4, CellsOf(2, 2), 2, 0), (Overlap{1, 0}));
  // The edited row itself and rows of no size never overlap.
  const RegisterModel empty = Rows({0, 1}, "0");
  EXPECT_FALSE(FindOverlap(empty.list, 0, 1, 1, 2, 0).has_value());
  EXPECT_FALSE(FindOverlap(regs.list, 1, 1, 1, 2, 1).has_value());
}

TEST(RegisterEdit, ShiftedAddressesStayInTheirRange) {
  RegisterModel regs = Rows({0xFFFFFD, 0xFFFFFE, 0xFFFFFF});
  ShiftRegisters(regs, Overlap{1, 1}, 0, 3, 2, false, false);
  EXPECT_EQ(test::ColumnTexts(regs, kColAddress),
            (std::vector<std::string>{"0xFFFFFD ", "0xFFFFFF ", "0xFFFFFF "}));
  RegisterModel legacy = Rows({0xFFFE, 0xFFFF});
  ShiftRegisters(legacy, Overlap{1, 0}, 0, 4, 1, true, false);
  EXPECT_EQ(legacy.list[1].columns[kColAddress], "0xFFFF ");
}

TEST(RegisterEdit, TemplateRowOfAMappedModelsListRow) {
  RegisterModel regs = test::BuiltModel(4111, true);
  const int uab = FindListRow(regs, "(Uab)");
  EXPECT_EQ(TemplateRowOfListRow(regs, uab, true), 8);
  EXPECT_EQ(TemplateRowOfListRow(regs, uab, false), uab);
  EXPECT_EQ(TemplateRowOfListRow(regs, 99, false), -1);
}

}  // namespace
}  // namespace mirtal
