// Register table operations: name classes, address recomputation for a
// cell size, the device-time rows, the extra tmd row and the PF/DPF
// exclusion, on the list and the templates together.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/core/format.h"
#include "common/core/quantity_keys.h"
#include "mirtal/core/register_ops.h"
#include "mirtal/core/register_tables.h"
#include "tests/mirtal/core/model_fixture.h"

namespace mirtal {
namespace {

using test::BuiltModel;
using test::ColumnTexts;
using test::ListKeys;

TEST(RowNames, HasScaling) {
  struct Case {
    const char* name;
    bool scaled;
  };
  const Case cases[] = {
      {"Сброс накопленной энергии (Wrst)", false},
      {"Время интегрирования электрической энергии (te)", false},
      {"Активная энергия трехфазной системы прямое направление (Wp+)", false},
      {"Реактивная энергия трехфазной системы обратное направление (Wq-)", false},
      {"Время (tms)", false},
      {"Время (tmd)", false},
      {"Время (ty)", false},
      {"Коэффициент мощности общий (PF)", false},
      {"Коэффициент мощности фазы B (PFb)", false},
      {"Коэффициент мощности общий (DPF)", false},
      {"Частота (f)", true},
      {"Напряжение фазы A (Ua)", true},
      {"Реактивная мощность фазы A (Qfa)", true},
      {"Полная мощность фазы A (S'a)", true},
  };
  for (const Case& c : cases) EXPECT_EQ(HasScaling(c.name), c.scaled) << c.name;
  for (const RegisterRow& r : TuningRows()) EXPECT_TRUE(HasScaling(r.name)) << r.name;
}

TEST(RowNames, FourWireOnlyQuantities) {
  struct Case {
    const char* name;
    bool fourWireOnly;
  };
  const Case cases[] = {
      {"Напряжение фазы A (Ua)", true},
      {"Напряжение нулевой последовательности (Uo)", true},
      {"Ток нулевой последовательности (Io)", true},
      {"Среднее значение фазных напряжений (Uф.cp)", true},
      {"Реактивная мощность фазы A (Qfa)", true},
      {"Реактивная мощность фазы C (Q'c)", true},
      {"Активная мощность фазы B (Pb)", true},
      {"Коэффициент мощности фазы A (PFa)", true},
      {"Коэффициент мощности фазы C (DPFc)", true},
      {"Ток фазы A (Ia)", false},
      {"Междуфазное напряжение (Uab)", false},
      {"Активная мощность трехфазной системы (P)", false},
      {"Среднее значение силы фазных токов (Icp)", false},
      {"Частота (f)", false},
      {"Коэффициент мощности общий (PF)", false},
      {"Время (ty)", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsFourWireOnlyQuantity(c.name), c.fourWireOnly) << c.name;
}

TEST(RowNames, EveryBuiltInRowByItsKey) {
  // All names the tables produce: every group (6991), the energy rows (401),
  // the stored "Q'" names that the file reader brings back, and the tmd row.
  std::vector<std::string> names = {"Время (tmd)"};
  for (unsigned model : {6991u, 401u}) {
    for (const RegisterRow& r : BuiltModel(model).templates) names.push_back(r.name);
  }
  for (const RegisterRow& r : DefaultRegisterTable()) names.push_back(r.name);

  const std::set<std::string> fourWireOnly = {"Ua",  "Ub",  "Uc",  "Uф.cp", "Uo",  "Io",   "Pa",   "Pb",  "Pc",
                                              "Qa",  "Qb",  "Qc",  "Sa",    "Sb",  "Sc",   "Q'a",  "Q'b", "Q'c",
                                              "Qfa", "Qfb", "Qfc", "PFa",   "PFb", "PFc",  "DPFa", "DPFb", "DPFc"};
  const std::set<std::string> unscaled = {"Wrst", "te",  "Wp+", "Wp-", "Wq+", "Wq-",  "tms",  "thm",  "tmd",
                                          "ty",   "PFa", "PFb", "PFc", "PF",  "DPFa", "DPFb", "DPFc", "DPF"};
  for (const std::string& name : names) {
    const std::string key = test::KeyOf(name);  // no key in a tuning row's parentheses
    EXPECT_EQ(IsFourWireOnlyQuantity(name), fourWireOnly.count(key) != 0) << name;
    EXPECT_EQ(HasScaling(name), unscaled.count(key) == 0) << name;
  }
}

TEST(RowNames, RecordIndexSkipsTimeRows) {
  const std::vector<RegisterRow> templates = {
      {"Напряжение фазы A (Ua)", "", "", ""}, {"Время (tms)", "", "", ""}, {"Частота (f)", "", "", ""}};
  EXPECT_EQ(RecordIndexOfName(templates, "Напряжение фазы A (Ua)"), 0);
  EXPECT_EQ(RecordIndexOfName(templates, "Частота (f)"), 1);
  EXPECT_EQ(RecordIndexOfName(templates, "Время (tms)"), -1);
  EXPECT_EQ(RecordIndexOfName(templates, "Ток фазы A (Ia)"), -1);
}

TEST(SelectedRow, FirstSelectedOrNone) {
  std::vector<ListRow> list(3);
  EXPECT_EQ(GetSelectedRow(list), 0);
  list[0].selected = false;
  EXPECT_EQ(GetSelectedRow(list), 1);
  for (ListRow& r : list) r.selected = false;
  EXPECT_EQ(GetSelectedRow(list), -1);
  EXPECT_EQ(GetSelectedRow({}), -1);
}

TEST(CellSize, TypedValuesAreClampedByTheirLowByte) {
  struct Case {
    long long typed;
    uint8_t cell;
  };
  const Case cases[] = {{0, 1}, {1, 1}, {2, 2}, {4, 4}, {7, 4}, {255, 4}, {256, 1}, {258, 2}, {260, 4}, {-1, 4}};
  for (const Case& c : cases) EXPECT_EQ(ClampCellSize(c.typed), c.cell) << c.typed;
}

TEST(CellSize, AddressTextsEndWithABlank) {
  struct Case {
    uint32_t address;
    bool legacy;
    const char* text;
  };
  const Case cases[] = {
      {0, false, "0x000000 "},      {0x1A, false, "0x00001A "},   {0xFF00, false, "0x00FF00 "},
      {0x1234567, false, "0x1234567 "}, {0, true, "0x0000 "}, {0x2B, true, "0x002B "},
      {0x12345, true, "0x12345 "},
  };
  for (const Case& c : cases) EXPECT_EQ(AddressText(c.address, c.legacy), c.text) << c.address;
}

// Addresses of the list rows as numbers, the first one as its own text.
std::vector<std::string> Addresses(const std::vector<unsigned>& values, bool legacy) {
  std::vector<std::string> out;
  for (unsigned v : values) out.push_back(AddressText(v, legacy));
  return out;
}

TEST(CellSize, AddressesFollowTheSizesOfTheShownRows) {
  struct Case {
    unsigned model;
    uint8_t cell;
    bool legacy;
    std::vector<unsigned> tail;  // addresses of list rows from row 26 on (or all rows)
    size_t from;
  };
  const Case cases[] = {
      {1001, 2, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, 1},
      {1001, 2, true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, 1},
      {1001, 1, false, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26}, 1},
      {1001, 4, false, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, 1},
      // The energy table: 1-, 4- and 5-byte registers at the end.
      {401, 2, false, {0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x22, 0x25, 0x28, 0x2B}, 26},
      {401, 1, false, {0x34, 0x36, 0x38, 0x3A, 0x3C, 0x3E, 0x3F, 0x43, 0x48, 0x4D, 0x52}, 26},
      {401, 4, true, {0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x21, 0x23, 0x25, 0x27}, 26},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.model << " cell " << int{c.cell} << (c.legacy ? " legacy" : ""));
    RegisterModel regs = BuiltModel(c.model);
    ASSERT_TRUE(RecomputeAddresses(regs, c.cell, c.legacy, false));
    std::vector<std::string> addresses = ColumnTexts(regs, kColAddress);
    EXPECT_EQ(addresses[0], "0x0000");  // row 0 keeps its text
    EXPECT_EQ(std::vector<std::string>(addresses.begin() + static_cast<long>(c.from), addresses.end()),
              Addresses(c.tail, c.legacy));
    for (size_t i = 0; i < regs.list.size(); ++i) EXPECT_EQ(regs.templates[i].address, addresses[i]) << i;
    EXPECT_EQ(regs.templates[regs.list.size()].address, "0xFF00");  // tuning rows untouched
  }
}

TEST(CellSize, MappedModelChainsTheShownRowsOnly) {
  RegisterModel regs = BuiltModel(4111, true);
  ASSERT_TRUE(RecomputeAddresses(regs, 1, false, true));
  EXPECT_EQ(regs.list[1].columns[kColAddress], "0x000002 ");
  EXPECT_EQ(regs.list[7].columns[kColAddress], "0x00000E ");  // f, template row 26
  EXPECT_EQ(regs.templates[26].address, "0x00000E ");
  EXPECT_EQ(regs.templates[8].address, "0x000008 ");  // Uab, list row 4
  EXPECT_EQ(regs.list[12].columns[kColAddress], "0x000018 ");
  EXPECT_EQ(regs.templates[32].address, "0x000018 ");
  // The hidden rows keep their addresses.
  EXPECT_EQ(regs.templates[4].address, "0x0004");
  EXPECT_EQ(regs.templates[28].address, "0x001C");
}

TEST(CellSize, ShortTemplatesChangeNothing) {
  RegisterModel regs = BuiltModel(1001);
  regs.templates.resize(5);
  const std::vector<std::string> before = ColumnTexts(regs, kColAddress);
  EXPECT_FALSE(RecomputeAddresses(regs, 1, false, false));
  EXPECT_EQ(ColumnTexts(regs, kColAddress), before);

  RegisterModel empty;
  EXPECT_TRUE(RecomputeAddresses(empty, 2, false, false));
  // A mapped flag on a list longer than the row map.
  RegisterModel odd = BuiltModel(6991);
  EXPECT_FALSE(RecomputeAddresses(odd, 2, false, true));
}

TEST(TimeRows, RestoreTemplateRowsPutsThemBackAtTheirPlaces) {
  RegisterModel regs = BuiltModel(1001);
  const std::vector<std::string> full = ListKeys(regs);
  regs.list.erase(regs.list.begin() + 11, regs.list.end());
  EXPECT_TRUE(RestoreTemplateRows(regs));
  EXPECT_EQ(ListKeys(regs), full);
  EXPECT_EQ(regs.list[13].columns[kColSize], "3");
  EXPECT_EQ(regs.list[13].columns[kColAddress], "0x000D");
  EXPECT_FALSE(RestoreTemplateRows(regs));  // a "Время (tms)" row is there
  EXPECT_EQ(ListKeys(regs), full);

  RegisterModel mapped = BuiltModel(4111, true);
  const std::vector<std::string> shown = ListKeys(mapped);
  mapped.list.resize(10);
  EXPECT_TRUE(RestoreTemplateRows(mapped));  // appended behind the shorter list
  EXPECT_EQ(ListKeys(mapped), shown);

  RegisterModel noTime = BuiltModel(100);
  EXPECT_FALSE(RestoreTemplateRows(noTime));
  EXPECT_EQ(noTime.list.size(), 11u);
}

void SetTySize2(RegisterModel& regs) {
  const int r = FindListRow(regs, "(ty)");
  ASSERT_GE(r, 0);
  regs.list[static_cast<size_t>(r)].columns[kColSize] = "2";
  for (RegisterRow& t : regs.templates) {
    if (t.name == "Время (ty)") t.size = "2";
  }
}

TEST(TimeRows, TmdRowComesAndGoes) {
  struct Case {
    unsigned model;
    bool mapped;
    size_t tyList;      // list row of ty before the insertion
    size_t tyTemplate;  // template row of ty before the insertion
    const char* tyAddress;
    const char* shiftedAddress;
  };
  const Case cases[] = {{1001, false, 13, 13, "0x000D", "0x00000E"}, {4111, true, 12, 32, "0x0020", "0x000021"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    RegisterModel regs = BuiltModel(c.model, c.mapped);
    // Every built-in ty row has size 3: nothing happens.
    EXPECT_FALSE(InsertTmdRow(regs, true, c.mapped));
    EXPECT_EQ(FindListRow(regs, "tmd"), -1);

    SetTySize2(regs);
    const size_t rows = regs.list.size(), templates = regs.templates.size(), flags = regs.hiddenFlags.size();
    const std::string tyAddress6 = vqd::Format("0x%.6X", static_cast<unsigned>(std::stoul(c.tyAddress, nullptr, 16)));
    // Twice: the second call takes the first row out (reprinting the ty
    // address with six digits) and inserts it again, so one row remains.
    for (int pass = 0; pass < 2; ++pass) {
      const std::string tmdAddress = pass == 0 ? c.tyAddress : tyAddress6;
      EXPECT_TRUE(InsertTmdRow(regs, true, c.mapped));
      ASSERT_EQ(regs.list.size(), rows + 1);
      ASSERT_EQ(regs.templates.size(), templates + 1);
      EXPECT_EQ(regs.hiddenFlags.size(), flags + 1);
      const ListRow& tmd = regs.list[c.tyList];
      EXPECT_EQ(tmd.name(), "Время (tmd)");
      EXPECT_EQ(tmd.columns[kColAddress], tmdAddress);
      EXPECT_EQ(tmd.columns[kColSize], "2");
      EXPECT_EQ(regs.list[c.tyList + 1].name(), "Время (ty)");
      EXPECT_EQ(regs.list[c.tyList + 1].columns[kColAddress], c.shiftedAddress);
      EXPECT_EQ(regs.templates[c.tyTemplate], (RegisterRow{"Время (tmd)", tmdAddress, "2", ""}));
      EXPECT_EQ(regs.templates[c.tyTemplate + 1], (RegisterRow{"Время (ty)", c.shiftedAddress, "2", ""}));
      EXPECT_EQ(regs.templates[c.tyTemplate + 2].name, TuningRows()[0].name);
    }
    if (c.mapped) {
      // The row map now reaches template row 33, the ty row.
      SetRowFieldText(regs, 33, kColGroup, "3");
      EXPECT_EQ(regs.list[13].columns[kColGroup], "3");
    }

    // Without the extended protocol the row stays.
    EXPECT_FALSE(RemoveTmdRow(regs, false, c.mapped));
    EXPECT_EQ(regs.list.size(), rows + 1);

    EXPECT_TRUE(RemoveTmdRow(regs, true, c.mapped));
    EXPECT_EQ(regs.list.size(), rows);
    EXPECT_EQ(regs.templates.size(), templates);
    EXPECT_EQ(regs.hiddenFlags.size(), flags);
    EXPECT_EQ(regs.list[c.tyList].name(), "Время (ty)");
    EXPECT_EQ(regs.list[c.tyList].columns[kColAddress], tyAddress6);
    EXPECT_EQ(regs.templates[c.tyTemplate].name, "Время (ty)");
    EXPECT_EQ(regs.templates[c.tyTemplate].address, regs.list[c.tyList].columns[kColAddress]);
    EXPECT_FALSE(RemoveTmdRow(regs, true, c.mapped));
  }
}

TEST(TimeRows, TmdOperationsLeaveInconsistentTablesAlone) {
  // The list has a tmd row but the templates do not: nothing is removed.
  RegisterModel regs = BuiltModel(1001);
  regs.list[13].columns[kColName] = "Время (tmd)";
  EXPECT_FALSE(RemoveTmdRow(regs, true, false));
  EXPECT_EQ(regs.list.size(), 14u);
  EXPECT_EQ(regs.templates.size(), 23u);

  // A ty row in the list whose template row is missing.
  RegisterModel shortRegs = BuiltModel(1001);
  SetTySize2(shortRegs);
  shortRegs.templates.resize(10);
  EXPECT_FALSE(InsertTmdRow(shortRegs, true, false));
  EXPECT_EQ(shortRegs.list.size(), 14u);
  EXPECT_EQ(shortRegs.templates.size(), 10u);

  // Mapped with too few templates for the row count rule.
  RegisterModel mapped;
  mapped.list.push_back({});
  mapped.list.back().columns[kColName] = "Время (tmd)";
  EXPECT_FALSE(RemoveTmdRow(mapped, true, true));
  EXPECT_EQ(mapped.list.size(), 1u);
}

TEST(MappedRowMap, SetRowFieldTextReachesTheShowingRow) {
  RegisterModel regs = BuiltModel(4110, true);
  SetRowFieldText(regs, 26, kColUnit, "Hz");
  EXPECT_EQ(regs.list[7].columns[kColUnit], "Hz");
  SetRowFieldText(regs, 2, kColNominal, "57.74");
  EXPECT_EQ(regs.list[2].columns[kColNominal], "57.74");
  // Hidden rows, rows past the map, rows the list does not have, bad
  // columns: ignored.
  const std::vector<std::string> before = ColumnTexts(regs, kColUnit);
  SetRowFieldText(regs, 4, kColUnit, "A");
  SetRowFieldText(regs, 40, kColUnit, "x");
  SetRowFieldText(regs, 31, kColUnit, "x");  // list row 11 does not exist for 4110
  SetRowFieldText(regs, 26, 10, "x");
  SetRowFieldText(regs, 26, -1, "x");
  EXPECT_EQ(ColumnTexts(regs, kColUnit), before);
  EXPECT_EQ(MappedTemplateRowOfList(13), 33);
  EXPECT_EQ(MappedTemplateRowOfList(14), -1);
  EXPECT_EQ(MappedTemplateRowOfList(-1), -1);
}

TEST(MappedRowMap, QuantityTemplateRowAndShowingListRow) {
  // The mapped tables hold quantities 0..29 in key order in template rows
  // 0..29; the list row that shows a quantity is the one of its template row.
  for (unsigned model : {4110u, 4111u, 4112u, 4113u, 4210u, 4211u, 4212u, 4213u}) {
    SCOPED_TRACE(model);
    const RegisterModel regs = BuiltModel(model, true);
    for (int q = 0; q < 30; ++q) {
      ASSERT_EQ(TemplateRowOfQuantity(regs.templates, q), q);
      const int row = MappedListRowOfTemplate(q);
      if (row >= 0) {
        EXPECT_EQ(vqd::QuantityIndex(regs.list[static_cast<size_t>(row)].name()), q);
      }
    }
  }
  // Other tables hold a quantity where its row stands: 5991 has no
  // frequency row, so "Uф.cp" (key 27) is its template row 26.
  const RegisterModel regs = BuiltModel(5991);
  EXPECT_EQ(TemplateRowOfQuantity(regs.templates, vqd::kQUphAvg), 26);
  EXPECT_EQ(TemplateRowOfQuantity(regs.templates, vqd::kQf), -1);
  EXPECT_EQ(TemplateRowOfQuantity(regs.templates, vqd::kQNone), -1);
  EXPECT_EQ(TemplateRowOfQuantity(regs.templates, -1), -1);
  EXPECT_EQ(TemplateRowOfQuantity({}, vqd::kQUa), -1);
}

TEST(PfDpf, ExcludeAndIncludeSetTheEightSizes) {
  RegisterModel regs = BuiltModel(5991);
  EXPECT_FALSE(UpdateExcludePfCheck(regs));
  ASSERT_TRUE(ExcludePfDpfRows(regs));
  for (size_t i = 0; i < regs.list.size(); ++i) {
    const bool pf = i >= 29 && i <= 36;
    EXPECT_EQ(regs.list[i].columns[kColSize], pf ? "0" : (i == 39 ? "3" : "2")) << i;
    EXPECT_EQ(regs.templates[i].size, regs.list[i].columns[kColSize]) << i;
  }
  EXPECT_TRUE(UpdateExcludePfCheck(regs));
  ASSERT_TRUE(IncludePfDpfRows(regs));
  for (size_t i = 29; i <= 36; ++i) EXPECT_EQ(regs.templates[i].size, "2");
  EXPECT_FALSE(UpdateExcludePfCheck(regs));
}

TEST(PfDpf, TablesWithoutPowerFactorsStayUnchanged) {
  RegisterModel regs = BuiltModel(3000);
  EXPECT_FALSE(ExcludePfDpfRows(regs));
  EXPECT_EQ(ColumnTexts(regs, kColSize), std::vector<std::string>(26, "2"));
  EXPECT_FALSE(UpdateExcludePfCheck(regs));

  // A PFa row near the end of a short list: only the rows that exist.
  RegisterModel shortList = BuiltModel(5992);
  shortList.list.resize(31);
  shortList.templates.resize(32);
  ASSERT_TRUE(ExcludePfDpfRows(shortList));
  EXPECT_EQ(shortList.list[30].columns[kColSize], "0");
  EXPECT_EQ(shortList.templates[31].size, "0");
}

}  // namespace
}  // namespace mirtal
