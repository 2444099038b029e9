// The main dialog's register list driven offscreen: the model's table in
// list 1027, the cell size, the wiring colours, the PF/DPF check, columns
// 5..9 with their records, short tables, the device-time rows and the
// double click.
#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidgetItem>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/gui/scripted_ui.h"
#include "mirtal/core/register_ops.h"
#include "mirtal/gui/mirtal_dlg.h"
#include "tests/support/gui_test_util.h"

namespace {

using namespace vqd::gui;

// The main dialog with the register properties dialog answered by the test.
class RegistersDlg : public CMirtalDlg {
 public:
  std::function<int(RegistersDlg&)> properties;
  int propertiesRuns = 0;

  int RunRegisterPropertiesDialog() override {
    ++propertiesRuns;
    return properties ? properties(*this) : CMirtalDlg::RunRegisterPropertiesDialog();
  }
};

const QColor kBlack(0, 0, 0);
const QColor kRed(255, 0, 0);

class RegistersTest : public ::testing::Test {
 protected:
  RegistersTest() : env_("XDG_CONFIG_HOME", home_.Path()) {}

  // The dialog after its initialisation, with the model's table built when
  // a model is given.
  RegistersDlg& Open(unsigned model = 0, bool mapped = false) {
    dlg_ = std::make_unique<RegistersDlg>();
    dlg_->Create();
    dlg_->m_bMappedModel = mapped;
    if (model != 0) {
      EXPECT_TRUE(dlg_->BuildRegisterTable(model)) << model;
    }
    return *dlg_;
  }

  // The extended protocol with port 1 on "ExtDev" (or on MODBUS RTU).
  void UseExtendedProtocol(bool extDevOnPort1) {
    RegistersDlg& d = *dlg_;
    d.m_bExtendedProtocol = true;
    d.m_bEthernet = true;
    d.m_nProtocol1 = extDevOnPort1 ? 4 : 0;
    d.m_nProtocol2 = 0;
    d.FillProtocolCombos();
    ASSERT_EQ(d.Combo(1029)->GetSelText(), extDevOnPort1 ? "ExtDev" : "MODBUS RTU");
  }

  // Arrays for n non-time registers: zero records and setpoints.
  void GiveArrays(size_t records, size_t setpointPairs) {
    dlg_->ScaleRecords.assign(4 * records, 0);
    dlg_->SetpointWords.assign(2 * setpointPairs, 0);
    dlg_->ReverseFlags.assign(records, 0);
  }

  void SetRecord(int index, uint32_t scale, uint8_t flags) {
    std::vector<uint8_t>& r = dlg_->ScaleRecords;
    const size_t p = 4 * static_cast<size_t>(index);
    r.at(p) = static_cast<uint8_t>(scale >> 16);
    r.at(p + 1) = static_cast<uint8_t>(scale >> 8);
    r.at(p + 2) = static_cast<uint8_t>(scale);
    r.at(p + 3) = flags;
  }

  ListView* List() const { return dlg_->List(1027); }
  std::string Cell(int row, int column) const { return List()->GetItemText(row, column).toStdString(); }
  std::vector<std::string> ValueCells(int row) const {
    std::vector<std::string> texts;
    for (int c = 5; c <= 9; ++c) texts.push_back(Cell(row, c));
    return texts;
  }
  std::string Text(int id) const { return dlg_->GetDlgItemText(id).toStdString(); }
  void TypeCellSize(const char* text) { dlg_->SetDlgItemText(1004, text); }

  vqd::test::TempDir home_;
  vqd::test::ScopedEnv env_;
  ScriptedUi ui;
  ScopedUi scope{&ui};
  std::unique_ptr<RegistersDlg> dlg_;
};

const std::vector<std::string> kEmptyValues(5, "");

// ---- building the table --------------------------------------------------------

TEST_F(RegistersTest, BuildingAModelsTableFillsTheList) {
  const struct {
    unsigned model;
    bool mapped;
    int rows;
    const char* last;
    const char* lastAddress;
    const char* lastSize;
    const char* fileName;
  } cases[] = {
      {100, false, 11, "Междуфазное напряжение (Uca)", "0x000A", "2", "VQD_1XX.dat"},
      {401, false, 37, "Реактивная энергия трехфазной системы обратное направление (Wq-)", "0x002B", "5", "VQD_4XX.dat"},
      {6991, false, 41, "Время (ty)", "0x0028", "3", "VQD_4XX.dat"},
      {4111, true, 13, "Время (ty)", "0x0020", "3", "VQD_1X0.dat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    RegistersDlg& d = Open(c.model, c.mapped);
    ListView* list = List();
    ASSERT_EQ(list->GetItemCount(), c.rows);
    EXPECT_EQ(Cell(0, 0), "Напряжение фазы A (Ua)");
    EXPECT_EQ(Cell(0, 1), "0x0000");
    EXPECT_EQ(Cell(0, 2), "2");
    EXPECT_EQ(Cell(0, 3), "5000");
    EXPECT_EQ(Cell(c.rows - 1, 0), c.last);
    EXPECT_EQ(Cell(c.rows - 1, 1), c.lastAddress);
    EXPECT_EQ(Cell(c.rows - 1, 2), c.lastSize);
    EXPECT_EQ(Text(1028), c.fileName);
    EXPECT_EQ(d.m_strConfigFileName, c.fileName);
    for (int i = 0; i < c.rows; ++i) {
      EXPECT_TRUE(list->topLevelItem(i)->isSelected()) << i;
      for (int col = 4; col <= 9; ++col) EXPECT_EQ(Cell(i, col), "") << i << "/" << col;
    }
    // Phase voltages exist only in a four-wire network, line voltages in both.
    EXPECT_EQ(list->GetItemData(0), 1u);
    const int uab = c.mapped ? 4 : 8;
    EXPECT_EQ(Cell(uab, 0), "Междуфазное напряжение (Uab)");
    EXPECT_EQ(list->GetItemData(uab), 0u);
    // The templates hold every table row and the nine tuning rows.
    const size_t tableRows = c.mapped ? 33 : static_cast<size_t>(c.rows);
    EXPECT_EQ(d.Registers.templates.size(), tableRows + 9);
    EXPECT_EQ(d.Registers.hiddenFlags.size(), tableRows + 9);
    EXPECT_TRUE(ui.messages.empty());
  }
}

TEST_F(RegistersTest, TheFrequencyAndTimeRowsShowTheirCoefficients) {
  Open(6991);
  EXPECT_EQ(Cell(26, 0), "Частота (f)");
  EXPECT_EQ(Cell(26, 3), "50000");
  EXPECT_EQ(Cell(38, 0), "Время (tms)");
  EXPECT_EQ(Cell(38, 3), "");
  EXPECT_EQ(Cell(23, 0), "Реактивная мощность фазы A (Qfa)");
}

TEST_F(RegistersTest, AnUnknownModelLeavesAnEmptyListAndTheOldFileName) {
  RegistersDlg& d = Open(3000);
  ASSERT_EQ(List()->GetItemCount(), 26);
  EXPECT_FALSE(d.BuildRegisterTable(1238));
  EXPECT_EQ(List()->GetItemCount(), 0);
  EXPECT_TRUE(d.Registers.templates.empty());
  EXPECT_TRUE(d.Registers.hiddenFlags.empty());
  EXPECT_TRUE(d.Registers.list.empty());
  EXPECT_EQ(Text(1028), "VQD_3XX.dat");
  EXPECT_EQ(d.m_strConfigFileName, "VQD_3XX.dat");
  EXPECT_TRUE(ui.messages.empty());
}

// ---- cell size -----------------------------------------------------------------

TEST_F(RegistersTest, ACellSizeChangeRenumbersTheList) {
  RegistersDlg& d = Open(300);
  TypeCellSize("1");
  EXPECT_EQ(d.m_nCellSize, 1);
  EXPECT_EQ(Cell(0, 1), "0x0000");  // the first row keeps its text
  EXPECT_EQ(Cell(1, 1), "0x000002 ");
  EXPECT_EQ(Cell(25, 1), "0x000032 ");
  EXPECT_EQ(d.Registers.templates[25].address, "0x000032 ");

  TypeCellSize("7");
  EXPECT_EQ(d.m_nCellSize, 4);
  EXPECT_EQ(Text(1004), "4");
  EXPECT_EQ(Cell(1, 1), "0x000001 ");
  EXPECT_EQ(Cell(25, 1), "0x000019 ");

  d.m_bLegacyDevice = true;
  TypeCellSize("2");
  EXPECT_EQ(Cell(1, 1), "0x0001 ");
  EXPECT_EQ(Cell(25, 1), "0x0019 ");
  EXPECT_EQ(d.Registers.templates[25].address, "0x0019 ");
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(RegistersTest, TheEnergyTablesLongRowsStepByTheirCells) {
  Open(401);
  TypeCellSize("1");
  // Rows of 2 bytes take two addresses, the reset row one, the integration
  // time four, the 5-byte energy rows five.
  EXPECT_EQ(Cell(31, 1), "0x00003E ");
  EXPECT_EQ(Cell(32, 1), "0x00003F ");
  EXPECT_EQ(Cell(33, 1), "0x000043 ");
  EXPECT_EQ(Cell(34, 1), "0x000048 ");
  EXPECT_EQ(Cell(36, 1), "0x000052 ");
  TypeCellSize("2");
  EXPECT_EQ(Cell(33, 1), "0x000022 ");
  EXPECT_EQ(Cell(34, 1), "0x000025 ");
  EXPECT_EQ(Cell(36, 1), "0x00002B ");
}

TEST_F(RegistersTest, WithoutATableTheCellSizeIsOnlyClamped) {
  RegistersDlg& d = Open();
  const struct {
    const char* typed;
    const char* shown;
  } cases[] = {{"0", "1"}, {"7", "4"}, {"260", "4"}, {"256", "1"}, {"3", "3"}};
  for (const auto& c : cases) {
    TypeCellSize(c.typed);
    EXPECT_EQ(Text(1004), c.shown) << c.typed;
  }
  // Before the initialisation has ended the member is corrected, the edit
  // is left as typed.
  d.m_bInitDone = false;
  TypeCellSize("9");
  EXPECT_EQ(d.m_nCellSize, 4);
  EXPECT_EQ(Text(1004), "9");
  EXPECT_EQ(List()->GetItemCount(), 0);
  EXPECT_TRUE(ui.messages.empty());
}

// ---- wiring colours --------------------------------------------------------------

TEST_F(RegistersTest, TheThreeWireRadioDrawsFourWireOnlyRowsRed) {
  RegistersDlg& d = Open(300);
  ListView* list = List();
  for (int i = 0; i < list->GetItemCount(); ++i) EXPECT_EQ(list->RowTextColor(i), kBlack) << i;

  d.Button(1037)->click();
  ASSERT_EQ(d.m_nWiring, 32);
  EXPECT_EQ(list->RowTextColor(0), kRed);    // Ua
  EXPECT_EQ(list->RowTextColor(3), kRed);    // Uo
  EXPECT_EQ(list->RowTextColor(4), kBlack);  // Ia
  EXPECT_EQ(list->RowTextColor(7), kRed);    // Io
  EXPECT_EQ(list->RowTextColor(8), kBlack);  // Uab
  EXPECT_EQ(list->RowTextColor(11), kRed);   // Pa
  EXPECT_EQ(list->RowTextColor(14), kBlack); // P
  EXPECT_EQ(list->RowTextColor(23), kRed);   // Qfa

  d.Button(1038)->click();
  ASSERT_EQ(d.m_nWiring, 16);
  for (int i = 0; i < list->GetItemCount(); ++i) EXPECT_EQ(list->RowTextColor(i), kBlack) << i;
}

// ---- check 1081 --------------------------------------------------------------------

TEST_F(RegistersTest, ThePfDpfCheckExcludesAndIncludesTheEightRows) {
  RegistersDlg& d = Open(5991);
  ASSERT_EQ(Cell(29, 0), "Коэффициент мощности фазы A (PFa)");
  QAbstractButton* check = d.Button(1081);
  check->click();
  EXPECT_TRUE(d.m_bExcludePfDpf);
  EXPECT_EQ(d.IsDlgButtonChecked(1081), 1);
  for (int i = 29; i <= 36; ++i) {
    EXPECT_EQ(Cell(i, 2), "0") << i;
    EXPECT_EQ(d.Registers.templates[static_cast<size_t>(i)].size, "0") << i;
  }
  EXPECT_EQ(Cell(28, 2), "2");
  EXPECT_EQ(Cell(37, 2), "2");

  // A loaded table with the rows excluded sets the check.
  d.CheckDlgButton(1081, 0);
  d.UpdateExcludePfCheck();
  EXPECT_EQ(d.IsDlgButtonChecked(1081), 1);

  check->click();
  EXPECT_FALSE(d.m_bExcludePfDpf);
  EXPECT_EQ(d.IsDlgButtonChecked(1081), 0);
  for (int i = 29; i <= 36; ++i) {
    EXPECT_EQ(Cell(i, 2), "2") << i;
    EXPECT_EQ(d.Registers.templates[static_cast<size_t>(i)].size, "2") << i;
  }
  d.UpdateExcludePfCheck();
  EXPECT_EQ(d.IsDlgButtonChecked(1081), 0);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(RegistersTest, WithoutPfRowsTheCheckClearsItself) {
  RegistersDlg& d = Open(300);
  d.Button(1081)->click();
  EXPECT_FALSE(d.m_bExcludePfDpf);
  EXPECT_EQ(d.IsDlgButtonChecked(1081), 0);
  for (int i = 0; i < List()->GetItemCount(); ++i) EXPECT_EQ(Cell(i, 2), "2") << i;
}

// A control bound before the check fails the exchange: the framework's
// message, and the click is undone, check and rows alike.
TEST_F(RegistersTest, APfDpfClickThatTheExchangeRefusesLeavesTheCheckAsItWas) {
  const struct {
    bool excludedBefore;
    const char* size;  // of the eight rows afterwards
  } cases[] = {{false, "2"}, {true, "0"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.excludedBefore ? "excluded before" : "included before");
    RegistersDlg& d = Open(5991);
    if (c.excludedBefore) d.Button(1081)->click();
    ASSERT_EQ(d.m_bExcludePfDpf, c.excludedBefore);
    d.EnableIpControls(true);
    d.SetDlgItemText(1078, "x");  // the TCP port, bound before the check

    d.Button(1081)->click();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Введите положительное целое число.");
    EXPECT_EQ(d.m_bExcludePfDpf, c.excludedBefore);
    EXPECT_EQ(d.IsDlgButtonChecked(1081), c.excludedBefore ? 1 : 0);
    for (int i = 29; i <= 36; ++i) EXPECT_EQ(Cell(i, 2), c.size) << i;
    ui.Clear();
  }
}

// ---- columns 5..9 ------------------------------------------------------------------

// Records as a device gave them: the table has fewer records than non-time
// rows, so they are not recomputed and the rows that have one show it.
TEST_F(RegistersTest, ValueColumnsShowTheRecordsInPhysicalUnits) {
  RegistersDlg& d = Open(5991);
  UseExtendedProtocol(true);
  GiveArrays(31, 31);
  SetRecord(0, 40960, 0x11);  // decimals code 1, kilo
  d.SetpointWords[0] = 600;
  d.SetpointWords[1] = 5600;
  SetRecord(29, 43690, 0x08);  // PFa: no decimals, no prefix
  d.SetpointWords[58] = 100;
  d.SetpointWords[59] = 1000;
  d.RefreshSetpointColumns();

  EXPECT_EQ(ValueCells(0), (std::vector<std::string>{"0.375", "3.500", "3.125", "kV", "Нет"}));
  EXPECT_EQ(ValueCells(29), (std::vector<std::string>{"67", "667", "667", "", "Нет"}));
  EXPECT_EQ(d.GetRowUnitText(0), "kV");
  EXPECT_EQ(d.GetRowUnitText(29), "");
  for (int i = 31; i < 40; ++i) EXPECT_EQ(ValueCells(i), kEmptyValues) << i;
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(RegistersTest, RecomputedRecordsShowFrequencyReverseAndRatios) {
  RegistersDlg& d = Open(4000);
  UseExtendedProtocol(true);
  GiveArrays(27, 27);
  d.ReverseFlags[0] = 1;
  d.SetpointWords[52] = 45000;
  d.SetpointWords[53] = 55000;
  d.RefreshSetpointColumns();

  // Preset 0 at ratio 1: phase voltage 57.74 V, frequency 50.00 Hz (ten
  // times the nominal code).
  EXPECT_EQ(ValueCells(0), (std::vector<std::string>{"0.00", "0.00", "57.74", "V", "Да"}));
  EXPECT_EQ(ValueCells(1)[4], "Нет");
  EXPECT_EQ(Cell(26, 0), "Частота (f)");
  EXPECT_EQ(ValueCells(26), (std::vector<std::string>{"45.00", "55.00", "50.00", "Hz", "Нет"}));

  // Voltage ratio 100: the phase voltage in kV.
  d.RatioBlock = {0, 0, 100, 0, 0, 100, 0, 0, 100, 0, 0, 1, 0, 0, 1, 0, 0, 1};
  d.RefreshSetpointColumns();
  EXPECT_EQ(ValueCells(0), (std::vector<std::string>{"0.000", "0.000", "5.774", "kV", "Да"}));
  EXPECT_EQ(Text(1046), "100");
  EXPECT_EQ(Text(1048), "100");
  EXPECT_EQ(Text(1049), "1");
  EXPECT_TRUE(d.IsWindowEnabled(1046));
  EXPECT_TRUE(d.IsWindowEnabled(1049));
  EXPECT_EQ(d.LastEnableChange(1046), EnableSource::Window);
  EXPECT_TRUE(d.IsWindowEnabled(1062));
  EXPECT_EQ(d.LastEnableChange(1062), EnableSource::Style);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(RegistersTest, AMappedModelShowsTheRecordOfEachQuantity) {
  RegistersDlg& d = Open(4110, true);
  UseExtendedProtocol(true);
  GiveArrays(30, 30);
  d.RefreshSetpointColumns();
  // List row 4 shows Uab, whose record is the eighth, not the fourth.
  EXPECT_EQ(ValueCells(0), (std::vector<std::string>{"0.00", "0.00", "57.74", "V", "Нет"}));
  EXPECT_EQ(Cell(4, 0), "Междуфазное напряжение (Uab)");
  EXPECT_EQ(ValueCells(4), (std::vector<std::string>{"0.0", "0.0", "100.0", "V", "Нет"}));
  EXPECT_EQ(Cell(7, 0), "Частота (f)");
  EXPECT_EQ(ValueCells(7)[2], "50.00");
  EXPECT_EQ(ValueCells(7)[3], "Hz");
  EXPECT_EQ(ValueCells(9)[2], "100.0");  // Ucp
  // The current ratio does not apply to the mapped models.
  EXPECT_TRUE(d.IsWindowEnabled(1046));
  EXPECT_FALSE(d.IsWindowEnabled(1049));
  EXPECT_FALSE(d.IsWindowEnabled(1063));
  EXPECT_EQ(d.LastEnableChange(1063), EnableSource::Style);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(RegistersTest, TheRangeMessageIsShownOnceForAllFailedRows) {
  RegistersDlg& d = Open(300);
  UseExtendedProtocol(true);
  GiveArrays(26, 26);
  d.RatioBlock.clear();
  for (int i = 0; i < 6; ++i) d.RatioBlock.insert(d.RatioBlock.end(), {0x01, 0x86, 0xA0});  // 100000
  d.RefreshSetpointColumns();
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Значение переменной вышло за разрешенный диапазон");
  EXPECT_EQ(ui.messages[0].caption, "Ошибка");
  EXPECT_EQ(ui.messages[0].Buttons(), MB_OK);
  // The total power failed and kept its old (zero) record; Ua fitted.
  EXPECT_EQ(Cell(14, 0), "Активная мощность трехфазной системы (P)");
  EXPECT_EQ(std::vector<uint8_t>(d.ScaleRecords.begin() + 56, d.ScaleRecords.begin() + 60),
            (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_NE(d.ScaleRecords[3], 0);
  EXPECT_EQ(Text(1046), "100000");
}

TEST_F(RegistersTest, ShortArraysLeaveEveryRowConsistent) {
  RegistersDlg& d = Open(300);
  UseExtendedProtocol(true);
  GiveArrays(26, 26);
  d.RefreshSetpointColumns();
  for (int i = 0; i < 26; ++i) EXPECT_NE(ValueCells(i)[2], "") << i;

  // A table from a file or a device that carries fewer records and
  // setpoints, and a cut ratio block: rows without both show nothing.
  d.ScaleRecords.resize(4 * 10);
  d.SetpointWords.resize(2 * 6 + 1);
  d.RatioBlock = {0, 0, 7, 0, 0};
  d.RefreshSetpointColumns();
  for (int i = 0; i < 26; ++i) {
    const std::vector<std::string> cells = ValueCells(i);
    if (i < 6) {
      for (const std::string& c : cells) EXPECT_NE(c, "") << i;
    } else {
      EXPECT_EQ(cells, kEmptyValues) << i;
    }
  }
  EXPECT_EQ(d.GetRowUnitText(5), "A");   // Ic
  EXPECT_EQ(d.GetRowUnitText(12), "");   // its record is missing
  EXPECT_EQ(d.GetRowUnitText(99), "");
  // The ratio the cut block holds in full, 1 for the others.
  EXPECT_EQ(Text(1046), "7");
  for (int id = 1047; id <= 1051; ++id) EXPECT_EQ(Text(id), "1") << id;
  EXPECT_EQ(List()->GetItemCount(), 26);
  EXPECT_TRUE(ui.messages.empty());

  // Nothing at all.
  d.ScaleRecords.clear();
  d.SetpointWords.clear();
  d.RefreshSetpointColumns();
  for (int i = 0; i < 26; ++i) EXPECT_EQ(ValueCells(i), kEmptyValues) << i;
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(RegistersTest, ColumnsStayEmptyWithoutExtDevOrTheExtendedProtocol) {
  RegistersDlg& d = Open(300);
  GiveArrays(26, 26);

  // Port 1 on "ExtDev" without the extended protocol: the ratio edits
  // apply, the columns stay empty and the records are not recomputed.
  UseExtendedProtocol(true);
  d.m_bExtendedProtocol = false;
  d.RefreshSetpointColumns();
  for (int i = 0; i < 26; ++i) EXPECT_EQ(ValueCells(i), kEmptyValues) << i;
  EXPECT_TRUE(d.IsWindowEnabled(1046));
  EXPECT_EQ(d.ScaleRecords, std::vector<uint8_t>(4 * 26, 0));

  // The extended protocol without "ExtDev": records recomputed, columns
  // empty, ratio edits disabled.
  RegistersDlg& e = Open(300);
  GiveArrays(26, 26);
  UseExtendedProtocol(false);
  e.RefreshSetpointColumns();
  for (int i = 0; i < 26; ++i) EXPECT_EQ(ValueCells(i), kEmptyValues) << i;
  EXPECT_NE(e.ScaleRecords, std::vector<uint8_t>(4 * 26, 0));
  EXPECT_FALSE(e.IsWindowEnabled(1046));
  EXPECT_FALSE(e.IsWindowEnabled(1049));
  EXPECT_FALSE(e.IsWindowEnabled(1062));
  EXPECT_EQ(e.LastEnableChange(1062), EnableSource::Style);

  // Protocol combos without a selection read as empty texts.
  e.Combo(1029)->SetCurSel(-1);
  e.Combo(1055)->SetCurSel(-1);
  e.RefreshSetpointColumns();
  EXPECT_FALSE(e.IsWindowEnabled(1046));
  EXPECT_TRUE(ui.messages.empty());
}

// ---- the device-time rows ---------------------------------------------------------

TEST_F(RegistersTest, TheRefreshAddsTheTmdRowForATwoByteTyRegister) {
  RegistersDlg& d = Open(1001);  // B T: 11 rows and three time rows
  d.m_bExtendedProtocol = true;
  d.RefreshSetpointColumns();
  EXPECT_EQ(List()->GetItemCount(), 14);  // ty has 3 bytes

  d.Registers.list[13].columns[2] = "2";
  d.Registers.templates[13].size = "2";
  d.RefreshSetpointColumns();
  ASSERT_EQ(List()->GetItemCount(), 15);
  EXPECT_EQ(Cell(13, 0), "Время (tmd)");
  EXPECT_EQ(Cell(13, 1), "0x000D");
  EXPECT_EQ(Cell(14, 0), "Время (ty)");
  EXPECT_EQ(Cell(14, 1), "0x00000E");
  // The next refresh takes the row out and puts it back: still one, the ty
  // row's address reprinted on the way.
  d.RefreshSetpointColumns();
  ASSERT_EQ(List()->GetItemCount(), 15);
  EXPECT_EQ(Cell(13, 0), "Время (tmd)");
  EXPECT_EQ(Cell(13, 1), "0x00000D");
  EXPECT_EQ(Cell(14, 1), "0x00000E");
  EXPECT_EQ(d.Registers.templates.size(), 24u);

  EXPECT_TRUE(d.RemoveTmdRow());
  ASSERT_EQ(List()->GetItemCount(), 14);
  EXPECT_EQ(Cell(13, 0), "Время (ty)");
  EXPECT_EQ(Cell(13, 1), "0x00000D");
  EXPECT_FALSE(d.RemoveTmdRow());
}

TEST_F(RegistersTest, RestoringTheTemplateRowsBringsTheTimeRowsBack) {
  RegistersDlg& d = Open(1001);
  d.Registers.list.resize(11);
  d.ShowRegisterList();
  ASSERT_EQ(List()->GetItemCount(), 11);
  d.m_nAddress1 = 0x1234;
  d.Spin(1011)->SetRange(0, 65534);

  d.RestoreTemplateRows(false);
  ASSERT_EQ(List()->GetItemCount(), 14);
  EXPECT_EQ(Cell(11, 0), "Время (tms)");
  EXPECT_EQ(Cell(13, 0), "Время (ty)");
  EXPECT_EQ(Cell(13, 2), "3");
  EXPECT_EQ(d.Spin(1011)->Upper(), 247);
  EXPECT_EQ(d.m_nAddress1, 0x1234u);
  EXPECT_EQ(Text(1012), "4660");

  d.RestoreTemplateRows(false);  // already there
  EXPECT_EQ(List()->GetItemCount(), 14);
}

// ---- selection and double click -----------------------------------------------------

QPoint RowCentre(ListView* list, int row) { return list->visualItemRect(list->topLevelItem(row)).center(); }

TEST_F(RegistersTest, TheUsersSelectionSurvivesARefresh) {
  RegistersDlg& d = Open(300);
  ASSERT_TRUE(vqd::test::ShowActive(&d));
  QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, RowCentre(List(), 5));
  EXPECT_EQ(mirtal::GetSelectedRow(d.Registers.list), 5);
  d.RefreshSetpointColumns();
  TypeCellSize("1");
  for (int i = 0; i < 26; ++i) EXPECT_EQ(List()->topLevelItem(i)->isSelected(), i == 5) << i;
}

TEST_F(RegistersTest, ADoubleClickRunsThePropertiesOfTheSelectedRow) {
  RegistersDlg& d = Open(300);
  ASSERT_TRUE(vqd::test::ShowActive(&d));
  d.Registers.list[5].columns[7] = "old";
  d.ShowRegisterList();

  int seenRow = -1;
  d.properties = [&](RegistersDlg& dlg) {
    seenRow = mirtal::GetSelectedRow(dlg.Registers.list);
    dlg.Registers.templates[0].coefficient = "4321.6";
    return IDOK;
  };
  QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, RowCentre(List(), 3));
  EXPECT_EQ(d.propertiesRuns, 1);
  EXPECT_EQ(seenRow, 3);
  // The first row shows its template coefficient as a whole number, and
  // the columns were refreshed.
  EXPECT_EQ(Cell(0, 3), "4322");
  EXPECT_EQ(Cell(3, 3), "5000");
  EXPECT_EQ(Cell(5, 7), "");

  // Cancelled: nothing changes.
  d.properties = [](RegistersDlg& dlg) {
    dlg.Registers.templates[0].coefficient = "1";
    return IDCANCEL;
  };
  QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, RowCentre(List(), 2));
  EXPECT_EQ(d.propertiesRuns, 2);
  EXPECT_EQ(Cell(0, 3), "4322");
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(RegistersTest, ADoubleClickWithoutASelectedRowDoesNothing) {
  RegistersDlg& d = Open(300);
  d.properties = [](RegistersDlg&) { return IDOK; };
  List()->clearSelection();
  Notification n;
  n.id = 1027;
  n.code = NM_DBLCLK;
  n.item = -1;
  EXPECT_EQ(d.SendNotify(n), 0);
  EXPECT_EQ(d.propertiesRuns, 0);

  // An empty list neither.
  d.BuildRegisterTable(1238);
  d.SendNotify(n);
  EXPECT_EQ(d.propertiesRuns, 0);

  // The register properties dialog itself, cancelled.
  Open(300);
  dlg_->properties = nullptr;
  dlg_->SendNotify(n);
  EXPECT_EQ(dlg_->propertiesRuns, 1);
  ASSERT_EQ(ui.modals.size(), 1u);
  EXPECT_EQ(ui.modals[0].templateId, 129);
  EXPECT_EQ(ui.modals[0].result, IDCANCEL);
  EXPECT_EQ(Cell(0, 3), "5000");
  EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
