// Built-in register tables: model folding, the table of every model, the
// display names, the mapped models and their device IDs.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/core/format.h"
#include "common/core/text.h"
#include "mirtal/core/register_ops.h"
#include "mirtal/core/register_tables.h"
#include "tests/mirtal/core/model_fixture.h"

namespace mirtal {
namespace {

using test::BuiltModel;
using test::KeyOf;
using test::ListKeys;

// Pins the folding rule by example: from 1000 up, a non-zero hundreds or tens digit turns both
// digits into 9, while the thousands and the last digit stay. 1234 gives 1994, and 1010 gives 1990
// although its hundreds digit is 0.
TEST(ModelFolding, FoldsOnlyNumbersWithHundredsOrTens) {
  struct Case {
    unsigned model, folded;
  };
  // The last two rows hold the numbers that stay as they are: 3001 and 1004 have zeros in both
  // middle digits, and 401, 999 and 100 are below 1000. 65535 shows that all digits above the
  // hundreds survive, giving 65995.
  const Case cases[] = {
      {1234, 1994}, {4110, 4990}, {4213, 4993}, {2010, 2990}, {5101, 5991}, {6212, 6992},
      {1238, 1998}, {1010, 1990}, {3001, 3001}, {1004, 1004}, {3005, 3005}, {401, 401},
      {999, 999},   {100, 100},   {0, 0},       {65535, 65995},
  };
  for (const Case& c : cases) EXPECT_EQ(FoldModelNumber(c.model), c.folded) << c.model;
}

// The stored names of the row groups, in table order, as the catalogue
// writes them: Latin phase letters A, B, C and keys, "Uф.cp" with the
// Cyrillic ф.
std::vector<std::string> StoredNamesOfGroups(const std::string& groups) {
  // Each letter stands for a run of rows that enters or leaves a table as a whole. The sizes are B
  // 11, P 4, Q 8, R 3, F 1, A 3, K 8 and T 3, and the row counts in SelectionTable must add up
  // from them.
  static const std::map<char, std::vector<std::string>> kGroups = {
      {'B',
       {"Действующее значение напряжения фазы A (Ua)", "Действующее значение напряжения фазы B (Ub)",
        "Действующее значение напряжения фазы C (Uc)",
        "Действующее значение напряжения нулевой последовательности (Uo)",
        "Действующее значение силы тока фазы A (Ia)", "Действующее значение силы тока фазы B (Ib)",
        "Действующее значение силы тока фазы C (Ic)", "Действующее значение силы тока нулевой последовательности (Io)",
        "Действующее значение междуфазного напряжения (Uab)", "Действующее значение междуфазного напряжения (Ubc)",
        "Действующее значение междуфазного напряжения (Uca)"}},
      {'P',
       {"Активная мощность фазы A (Pa)", "Активная мощность фазы B (Pb)", "Активная мощность фазы C (Pc)",
        "Активная мощность трехфазной системы (P)"}},
      {'Q',
       {"Реактивная мощность фазы A (Qa)", "Реактивная мощность фазы B (Qb)", "Реактивная мощность фазы C (Qc)",
        "Реактивная мощность трехфазной системы (Q)", "Полная мощность фазы A (Sa)", "Полная мощность фазы B (Sb)",
        "Полная мощность фазы C (Sc)", "Полная мощность трехфазной системы (S)"}},
      {'R',
       {"Реактивная мощность фазы A (Q'a)", "Реактивная мощность фазы B (Q'b)", "Реактивная мощность фазы C (Q'c)"}},
      {'F', {"Частота (f)"}},
      {'A',
       {"Среднее значение фазных напряжений (Uф.cp)", "Среднее значение силы фазных токов (Icp)",
        "Среднее значение междуфазных напряжений (Ucp)"}},
      {'K',
       {"Коэффициент мощности фазы A (PFa)", "Коэффициент мощности фазы B (PFb)", "Коэффициент мощности фазы C (PFc)",
        "Коэффициент мощности общий (PF)", "Коэффициент мощности фазы A (DPFa)", "Коэффициент мощности фазы B (DPFb)",
        "Коэффициент мощности фазы C (DPFc)", "Коэффициент мощности общий (DPF)"}},
      {'T', {"Время (tms)", "Время (thm)", "Время (ty)"}},
  };
  std::vector<std::string> names;
  // The order of the letters is the order of the rows, so "BPQRAT" and "BPQRTA" would describe
  // different tables. An unknown letter makes at() throw, which fails the test instead of silently
  // dropping a group.
  for (char g : groups) names.insert(names.end(), kGroups.at(g).begin(), kGroups.at(g).end());
  return names;
}

// The table selection: every folded code with its groups, row count and
// default file name (the energy table of 401 is checked on its own).
struct TableCase {
  // Codes that share one table. The first one also identifies the case: the address check below
  // looks at codes.front() to spot model 400.
  std::vector<unsigned> codes;
  const char* groups;
  // Written out by hand rather than summed from the groups, so that a slip in either column shows
  // up. For example "BPQRFAKT" is 11+4+8+3+1+3+8+3 = 41.
  size_t rows;
  const char* file;
};
const std::vector<TableCase>& SelectionTable() {
  static const std::vector<TableCase> table = {
      {{100}, "B", 11, "VQD_1XX.dat"},
      {{200}, "BP", 15, "VQD_2XX.dat"},
      {{300}, "BPQR", 26, "VQD_3XX.dat"},
      {{400}, "BPQRF", 27, "VQD_4XX.dat"},
      {{1000, 1002}, "B", 11, "VQD_1XX.dat"},
      {{1001, 1003}, "BT", 14, "VQD_1XX.dat"},
      {{1990, 1992, 1994, 1996}, "BA", 14, "VQD_1XX.dat"},
      {{1991, 1993, 1995, 1997}, "BAT", 17, "VQD_1XX.dat"},
      {{2000, 2002}, "BP", 15, "VQD_2XX.dat"},
      {{2001, 2003}, "BPT", 18, "VQD_2XX.dat"},
      {{2990, 2992, 2994, 2996}, "BPA", 18, "VQD_2XX.dat"},
      {{2991, 2993, 2995, 2997}, "BPAT", 21, "VQD_2XX.dat"},
      {{3000, 3002}, "BPQR", 26, "VQD_3XX.dat"},
      {{3001, 3003}, "BPQRT", 29, "VQD_3XX.dat"},
      {{3990, 3992}, "BPQRA", 29, "VQD_3XX.dat"},
      {{3991, 3993}, "BPQRAT", 32, "VQD_3XX.dat"},
      {{3994, 3996}, "BPQA", 26, "VQD_3XX.dat"},
      {{3995, 3997}, "BPQAT", 29, "VQD_3XX.dat"},
      {{4000, 4002}, "BPQRF", 27, "VQD_4XX.dat"},
      {{4001, 4003}, "BPQRFT", 30, "VQD_4XX.dat"},
      {{4990, 4992}, "BPQRFA", 30, "VQD_4XX.dat"},
      {{4991, 4993}, "BPQRFAT", 33, "VQD_4XX.dat"},
      {{4994, 4996}, "BPQFA", 27, "VQD_4XX.dat"},
      {{4995, 4997}, "BPQFAT", 30, "VQD_4XX.dat"},
      {{5991}, "BPQRAKT", 40, "VQD_3XX.dat"},
      {{5992}, "BPQRAK", 37, "VQD_3XX.dat"},
      {{6991}, "BPQRFAKT", 41, "VQD_4XX.dat"},
      {{6992}, "BPQRFAK", 38, "VQD_4XX.dat"},
      // Numbers that fold onto a code of the table.
      {{1234}, "BA", 14, "VQD_1XX.dat"},
      {{5101}, "BPQRAKT", 40, "VQD_3XX.dat"},
      {{6212}, "BPQRFAK", 38, "VQD_4XX.dat"},
  };
  return table;
}

// Builds each listed model without the mapped layout and compares three views of the same table:
// the stored rows of ModelTableRows, the templates with display names, and the list. Row i must
// mean the same register in all of them.
TEST(RegisterTables, EveryModelGetsItsGroupsRowsAndFileName) {
  for (const TableCase& c : SelectionTable()) {
    for (unsigned model : c.codes) {
      SCOPED_TRACE(model);
      RegisterModel regs;
      // Starts with a foreign name so that the check of the file name proves the build replaced
      // it.
      std::string file = "old.dat";
      ASSERT_TRUE(BuildRegisterTable(regs, model, false, file));
      EXPECT_EQ(file, c.file);
      EXPECT_EQ(DefaultFileName(model), c.file);
      // The size checks are assertions because the loops below index list, templates and rows up
      // to c.rows.
      ASSERT_EQ(regs.list.size(), c.rows);
      ASSERT_EQ(regs.templates.size(), c.rows + kTuningRowCount);
      // The stored texts, byte for byte, and the templates with the display
      // names of those texts.
      const std::vector<std::string> stored = StoredNamesOfGroups(c.groups);
      // An absent table becomes an empty vector here, so it fails at the size assertion instead of
      // reading an empty optional.
      const std::vector<RegisterRow> rows = ModelTableRows(model).value_or(std::vector<RegisterRow>{});
      ASSERT_EQ(rows.size(), c.rows);
      for (size_t i = 0; i < c.rows; ++i) {
        EXPECT_EQ(rows[i].name, stored[i]) << i;
        EXPECT_EQ(regs.templates[i].name, DisplayRegisterName(stored[i])) << i;
      }
      for (size_t i = 0; i < c.rows; ++i) {
        const RegisterRow& t = regs.templates[i];
        // Addresses follow the row index, row 26 being 0x001A. The frequency row of model 400 is
        // the one exception and has its own test further down.
        if (c.codes.front() != 400 || KeyOf(t.name) != "f") {
          EXPECT_EQ(t.address, vqd::Format("0x%.4X", static_cast<unsigned>(i)));
        }
        EXPECT_EQ(t.size, KeyOf(t.name) == "ty" ? "3" : "2");
        // The list shows the template texts, every item selected.
        const ListRow& item = regs.list[i];
        EXPECT_EQ(item.columns[kColName], t.name);
        EXPECT_EQ(item.columns[kColAddress], t.address);
        EXPECT_EQ(item.columns[kColSize], t.size);
        EXPECT_EQ(item.columns[kColCoefficient], t.coefficient);
        EXPECT_TRUE(item.selected);
        // The four-wire mark of a list row must agree with what the predicate says about the
        // template name, so the two cannot drift apart.
        EXPECT_EQ(item.fourWireOnly, IsFourWireOnlyQuantity(t.name));
      }
      // Only the table rows are compared here; the flags of the tuning rows behind them are 1 and
      // are checked with those rows.
      EXPECT_EQ(std::vector<uint8_t>(regs.hiddenFlags.begin(), regs.hiddenFlags.begin() + static_cast<long>(c.rows)),
                std::vector<uint8_t>(c.rows, 0));
      EXPECT_EQ(GetSelectedRow(regs.list), 0);
    }
  }
}

// Walks the whole 16-bit range, so that a model added to or lost from the built-in selection is
// noticed even if no case names it. A non-empty default file name serves as the sign that a table
// exists.
TEST(RegisterTables, OnlyTheListedCodesHaveTables) {
  // 401 is added by hand because its energy table is left out of SelectionTable.
  std::set<unsigned> codes = {401};
  for (const TableCase& c : SelectionTable()) codes.insert(c.codes.begin(), c.codes.end());
  for (unsigned model = 0; model <= 0xFFFF; ++model) {
    // Membership is decided on the folded number: 1234 counts as listed through 1994, while 1238
    // folds to 1998 and has no table.
    const bool listed = codes.count(FoldModelNumber(model)) != 0;
    // An assertion stops at the first mismatch, since one wrong rule could otherwise report
    // thousands of models.
    ASSERT_EQ(!DefaultFileName(model).empty(), listed) << model;
  }
}

TEST(RegisterTables, ModelsWithoutTableLeaveEverythingEmpty) {
  for (unsigned model : {0u, 1u, 101u, 402u, 500u, 1004u, 3005u, 1238u, 1239u, 5990u, 5993u, 7991u, 4998u}) {
    SCOPED_TRACE(model);
    // Begins with a filled model, so the emptiness checks prove that a failed build clears the old
    // rows and does not merely leave a fresh object alone.
    RegisterModel regs = BuiltModel(4111, true);
    std::string file = "VQD_1X0.dat";
    EXPECT_FALSE(BuildRegisterTable(regs, model, false, file));
    EXPECT_TRUE(regs.list.empty());
    EXPECT_TRUE(regs.templates.empty());
    EXPECT_TRUE(regs.hiddenFlags.empty());
    EXPECT_EQ(file, "VQD_1X0.dat");  // the previous name stays
    EXPECT_FALSE(ModelTableRows(model).has_value());
    EXPECT_EQ(DefaultFileName(model), "");
  }
}

// The nine tuning rows close the templates of plain, energy and mapped models alike, and never
// become list rows. Code that counts from the end of the templates depends on this position.
TEST(RegisterTables, EveryTemplateEndsWithTheTuningRows) {
  // In this block each address is the previous address plus the previous size: 0xFF00 + 1 =
  // 0xFF01, 0xFF01 + 4 = 0xFF05, 0xFF05 + 2 = 0xFF07, up to the checksum at 0xFF11.
  const std::vector<RegisterRow> expected = {
      {"Режим (4-х или 3-х проводная сеть)", "0xFF00", "1", "5000"},
      {"Коэффициент настройки частотомера", "0xFF01", "4", "5000"},
      {"Коэффициент настройки тока по фазе А", "0xFF05", "2", "5000"},
      {"Коэффициент настройки тока по фазе B", "0xFF07", "2", "5000"},
      {"Коэффициент настройки тока по фазе C", "0xFF09", "2", "5000"},
      {"Коэффициент настройки напряжения по фазе А", "0xFF0B", "2", "5000"},
      {"Коэффициент настройки напряжения по фазе B", "0xFF0D", "2", "5000"},
      {"Коэффициент настройки напряжения по фазе C", "0xFF0F", "2", "5000"},
      {"Контрольная сумма блока настройки", "0xFF11", "1", "5000"},
  };
  EXPECT_EQ(TuningRows(), expected);
  for (unsigned model : {100u, 401u, 4110u, 6991u}) {
    // Of the four models only 4110 is built with the mapped layout, which shortens the list but
    // must leave the tail of the templates as it is.
    RegisterModel regs = BuiltModel(model, model == 4110);
    // Guards the end() - 9 iterators below, which would be invalid on a shorter vector.
    ASSERT_GE(regs.templates.size(), 9u);
    EXPECT_EQ(std::vector<RegisterRow>(regs.templates.end() - 9, regs.templates.end()), expected);
    // Flag 1 marks the tuning rows as hidden. The flags run parallel to the templates, one per
    // row, so both vectors must have the same length.
    EXPECT_EQ(std::vector<uint8_t>(regs.hiddenFlags.end() - 9, regs.hiddenFlags.end()), std::vector<uint8_t>(9, 1));
    EXPECT_EQ(regs.hiddenFlags.size(), regs.templates.size());
    for (const ListRow& item : regs.list) EXPECT_NE(item.name().find('('), std::string::npos) << item.name();
  }
}

TEST(RegisterTables, FrequencyAddressOfModel400AndTheEnergyTable) {
  // Row 26 is the frequency row, since the groups B, P, Q and R before it hold 11+4+8+3 = 26 rows.
  // Model 4000 has the same groups but keeps the address equal to the row index.
  EXPECT_EQ(BuiltModel(400).templates[26].address, "0x001E");
  EXPECT_EQ(BuiltModel(4000).templates[26].address, "0x001A");

  const RegisterModel regs = BuiltModel(401);
  ASSERT_EQ(regs.list.size(), 37u);
  // The first 26 rows of model 401 are left out here; these are the 11 rows that follow them,
  // which makes the list size of 37.
  const std::vector<RegisterRow> own(regs.templates.begin() + 26, regs.templates.begin() + 37);
  // Addresses equal the row index up to row 32 (0x0020). The next row is at 0x0022 and the energy
  // rows then step by 3, so an address cannot be computed from the row here. The first name shows
  // "(Qf)", the display form of a stored "(Q')".
  const std::vector<RegisterRow> expected = {
      {"Реактивная мощность трехфазной системы (Qf)", "0x001A", "2", "5000"},
      {"Полная мощность фазы A (S'a)", "0x001B", "2", "5000"},
      {"Полная мощность фазы B (S'b)", "0x001C", "2", "5000"},
      {"Полная мощность фазы C (S'c)", "0x001D", "2", "5000"},
      {"Частота (f)", "0x001E", "2", "50000"},
      {"Сброс накопленной энергии (Wrst)", "0x001F", "1", "5000"},
      {"Время интегрирования электрической энергии (te)", "0x0020", "4", "5000"},
      {"Активная энергия трехфазной системы прямое направление (Wp+)", "0x0022", "5", "5000"},
      {"Активная энергия трехфазной системы обратное направление (Wp-)", "0x0025", "5", "5000"},
      {"Реактивная энергия трехфазной системы прямое направление (Wq+)", "0x0028", "5", "5000"},
      {"Реактивная энергия трехфазной системы обратное направление (Wq-)", "0x002B", "5", "5000"},
  };
  EXPECT_EQ(own, expected);
  EXPECT_EQ(regs.templates[25].address, "0x0019");
}

// Model 6991 is used because its table has time, frequency and ordinary rows together.
TEST(RegisterTables, CoefficientsByRowKind) {
  const RegisterModel regs = BuiltModel(6991);
  // Running to the size of the list leaves out the tuning rows, which exist only at the end of the
  // templates.
  for (size_t i = 0; i < regs.list.size(); ++i) {
    const RegisterRow& t = regs.templates[i];
    const char* expected = IsTimeRow(t.name) ? "" : IsFrequencyRow(t.name) ? "50000" : "5000";
    EXPECT_EQ(t.coefficient, expected) << t.name;
  }
}

// Cyrillic letters take two bytes each in UTF-8, so a cut counted in bytes would split a letter or
// leave part of the phrase. The cases cover every rewritten phrase start, the change of "(Q'" to
// "(Qf", and names that must pass through unchanged, such as "(S'a)" and the averages.
TEST(RegisterNames, DisplayRewritesCutByCharacters) {
  struct Case {
    const char* stored;
    const char* shown;
  };
  const Case cases[] = {
      {"Действующее значение напряжения фазы A (Ua)", "Напряжение фазы A (Ua)"},
      {"Действующее значение напряжения нулевой последовательности (Uo)", "Напряжение нулевой последовательности (Uo)"},
      {"Действующее значение силы тока фазы C (Ic)", "Ток фазы C (Ic)"},
      {"Действующее значение силы тока нулевой последовательности (Io)", "Ток нулевой последовательности (Io)"},
      {"Действующее значение междуфазного напряжения (Uab)", "Междуфазное напряжение (Uab)"},
      {"Реактивная мощность фазы A (Q'a)", "Реактивная мощность фазы A (Qfa)"},
      {"Реактивная мощность трехфазной системы (Q')", "Реактивная мощность трехфазной системы (Qf)"},
      {"Полная мощность фазы A (S'a)", "Полная мощность фазы A (S'a)"},
      {"Среднее значение фазных напряжений (Uф.cp)", "Среднее значение фазных напряжений (Uф.cp)"},
      {"Частота (f)", "Частота (f)"},
      // Only the phrase itself: nothing is left behind it.
      {"Действующее значение силы тока", "Ток "},
  };
  for (const Case& c : cases) EXPECT_EQ(DisplayRegisterName(c.stored), c.shown) << c.stored;
}

// The mapped layout drops 20 rows from the list only: 30 table rows leave 10 shown, and 33 leave
// 13. List index and template index therefore differ, and code must convert between them.
TEST(MappedModels, ListHidesTwentyRowsThatStayInTheTemplates) {
  struct Case {
    unsigned model;
    size_t tableRows;
    std::vector<std::string> shown;
  };
  // The currents, powers and the average current are missing; voltages, frequency and voltage
  // averages remain in table order.
  const std::vector<std::string> base = {"Ua", "Ub", "Uc", "Uo", "Uab", "Ubc", "Uca", "f", "Uф.cp", "Ucp"};
  std::vector<std::string> withTime = base;
  withTime.insert(withTime.end(), {"tms", "thm", "ty"});
  // The cases pair models folding to 4990 and 4992, which have no time rows, with models folding
  // to 4991 and 4993, which do.
  const Case cases[] = {{4110, 30, base}, {4212, 30, base}, {4111, 33, withTime}, {4213, 33, withTime}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    RegisterModel regs;
    std::string file;
    ASSERT_TRUE(BuildRegisterTable(regs, c.model, true, file));
    // The mapped flag also changes the file name: the same folded code without the flag gives
    // VQD_4XX.dat.
    EXPECT_EQ(file, "VQD_1X0.dat");
    EXPECT_EQ(ListKeys(regs), c.shown);
    EXPECT_EQ(regs.templates.size(), c.tableRows + kTuningRowCount);
    // Hidden rows keep flag 0, like every table row.
    EXPECT_EQ(std::vector<uint8_t>(regs.hiddenFlags.begin(), regs.hiddenFlags.begin() + static_cast<long>(c.tableRows)),
              std::vector<uint8_t>(c.tableRows, 0));
    // The rows the list hides are exactly those of DefaultRegisterTable.
    const std::vector<RegisterRow>& defaults = DefaultRegisterTable();
    // The loop uses the same i for MappedHiddenTemplateRows, so the two lists must stay in step
    // entry by entry.
    ASSERT_EQ(defaults.size(), 20u);
    for (size_t i = 0; i < defaults.size(); ++i) {
      const int row = MappedHiddenTemplateRows()[i];
      EXPECT_EQ(DisplayRegisterName(defaults[i].name), regs.templates[static_cast<size_t>(row)].name);
      // A hidden template row has no place in the list, which is reported as -1, so callers must
      // test for it before indexing.
      EXPECT_EQ(MappedListRowOfTemplate(row), -1);
    }
  }
}

// These rows keep the stored wording, with the long phrases and "(Q'a)", so they match template
// names only after DisplayRegisterName.
TEST(MappedModels, DefaultRegisterTableHoldsTheFullNames) {
  const std::vector<RegisterRow>& rows = DefaultRegisterTable();
  ASSERT_EQ(rows.size(), 20u);
  EXPECT_EQ(rows.front(), (RegisterRow{"Действующее значение силы тока фазы A (Ia)", "0x0704", "2", "5000"}));
  EXPECT_EQ(rows[4].name, "Активная мощность фазы A (Pa)");
  EXPECT_EQ(rows[16].name, "Реактивная мощность фазы A (Q'a)");
  EXPECT_EQ(rows.back(), (RegisterRow{"Среднее значение силы фазных токов (Icp)", "0x0717", "2", "5000"}));
  // The 20 addresses run without a gap from 0x0704 to 0x0717, independent of the template rows the
  // entries belong to.
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].address, vqd::Format("0x%.4X", 0x0704u + static_cast<unsigned>(i)));
}

TEST(MappedModels, MappedFlagOnASmallTableDoesNotRunOffTheList) {
  // The caller sets the flag; a table shorter than the mapped layout must
  // still build without touching rows that do not exist.
  RegisterModel regs;
  std::string file;
  ASSERT_TRUE(BuildRegisterTable(regs, 100, true, file));
  // Of the 11 rows of model 100 only the four currents are hidden, which leaves seven.
  EXPECT_EQ(ListKeys(regs), (std::vector<std::string>{"Ua", "Ub", "Uc", "Uo", "Uab", "Ubc", "Uca"}));
  EXPECT_EQ(regs.templates.size(), 11 + kTuningRowCount);
}

// The eight mapped models and their device IDs must convert both ways, and each model must fold to
// 4990 plus its last digit, as 4213 does to 4993. Without that, the table built for a device would
// not match its ID.
TEST(DeviceIds, MappedModelsBothWays) {
  struct Case {
    uint16_t model, id;
  };
  const Case cases[] = {{4110, 0x5C90}, {4111, 0x9B75}, {4112, 0x2A92}, {4113, 0xC875},
                        {4210, 0x05D8}, {4211, 0xB677}, {4212, 0x1890}, {4213, 0xC677}};
  for (const Case& c : cases) {
    EXPECT_EQ(ModelFromDeviceId(c.id), c.model);
    EXPECT_EQ(DeviceIdFromModel(c.model), c.id);
    EXPECT_TRUE(IsKnownDeviceId(c.id));
    EXPECT_EQ(FoldModelNumber(c.model), 4990u + c.model % 10);
  }
  // 0 is the answer for an unknown ID. The values include model numbers passed as IDs and 0x5C91,
  // one off a known ID, so no near match is accepted.
  for (uint16_t id : {0, 1, 4110, 4990, 0x5C91, 0xFFFF}) {
    EXPECT_EQ(ModelFromDeviceId(id), 0) << id;
    EXPECT_FALSE(IsKnownDeviceId(id)) << id;
  }
  // The lookup takes the unfolded number: 4990 has no ID although 4110 folds to it. An ID passed
  // as a model gives 0 as well.
  for (unsigned model : {0u, 4990u, 4114u, 4310u, 0x5C90u}) EXPECT_EQ(DeviceIdFromModel(model), 0) << model;
}

}  // namespace
}  // namespace mirtal
