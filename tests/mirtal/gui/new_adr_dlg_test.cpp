// The register properties dialog, opened by a double click on the main
// dialog's register list and driven offscreen: what it shows for a row,
// which of its controls can be edited, the address spin and Enter, and what
// OK writes back, with the overlap question, the range warnings and the
// edits they abandon.
#include <QLineEdit>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "mirtal/core/register_ops.h"
#include "mirtal/gui/new_adr_dlg.h"
#include "tests/mirtal/gui/file_dialog_fixture.h"

namespace {

using namespace vqd::gui;
using mirtal::test::DeviceKind;

class NewAdrTest : public mirtal::test::FileDialogFixture {
 protected:
  // The main dialog with a model's table (port 1 MODBUS) or a file's
  // configuration.
  CMirtalDlg& WithTable(unsigned model) {
    EXPECT_TRUE(dlg_->BuildRegisterTable(model));
    dlg_->m_nModel = static_cast<int>(model);
    return *dlg_;
  }
  CMirtalDlg& WithFile(DeviceKind kind) {
    OpenBytes(mirtal::test::FileOf(kind));
    EXPECT_TRUE(ui.messages.empty());
    return *dlg_;
  }

  // Double-clicks row `row` and lets `drive` work the properties dialog;
  // the dialog's result.
  int Edit(int row, const std::function<void(CNewAdrDlg&)>& drive) {
    for (size_t i = 0; i < dlg_->Registers.list.size(); ++i) dlg_->Registers.list[i].selected = static_cast<int>(i) == row;
    dlg_->ShowRegisterList();
    ui.onModal = [&](Dialog& d) {
      auto& props = static_cast<CNewAdrDlg&>(d);
      drive(props);
      return props.result();
    };
    Notification n;
    n.id = IDC_REGISTER_LIST;
    n.code = NM_DBLCLK;
    n.item = row;
    dlg_->SendNotify(n);
    EXPECT_FALSE(ui.modals.empty());
    return ui.modals.empty() ? 0 : ui.modals.back().result;
  }

  static void Type(CNewAdrDlg& d, int id, const std::string& text) { d.SetDlgItemText(id, text); }
  static void Ok(CNewAdrDlg& d) { d.SendCommand(IDOK, BN_CLICKED); }
  static std::string Text(const CNewAdrDlg& d, int id) { return d.GetDlgItemText(id).toStdString(); }
  static bool ReadOnly(const CNewAdrDlg& d, int id) { return d.Edit(id)->isReadOnly(); }

  const mirtal::ListRow& Row(int i) const { return dlg_->Registers.list[static_cast<size_t>(i)]; }
  std::string Address(int i) const { return Row(i).columns[mirtal::kColAddress]; }
};

TEST_F(NewAdrTest, ShowsTheSelectedRow) {
  WithTable(4001);
  const int f = mirtal::FindListRow(dlg_->Registers, "Частота (f)");
  dlg_->Registers.list[static_cast<size_t>(f)].columns[mirtal::kColGroup] = "3";
  const int result = Edit(f, [](CNewAdrDlg& d) {
    EXPECT_EQ(d.TemplateId(), 129);
    EXPECT_EQ(d.windowTitle(), "Свойства: Частота (f)");
    EXPECT_EQ(Text(d, IDC_NA_ADDRESS), "0x001A");
    EXPECT_EQ(Text(d, IDC_NA_SIZE), "2");
    EXPECT_EQ(Text(d, IDC_NA_COEFFICIENT), "50000");
    EXPECT_EQ(d.m_cbGroup->GetSelText(), "3");
    // MODBUS on port 1, no extended protocol: the size can be edited, the
    // group and the setpoints not.
    EXPECT_FALSE(ReadOnly(d, IDC_NA_SIZE));
    EXPECT_TRUE(d.IsWindowEnabled(IDC_NA_SIZE_SPIN));
    EXPECT_FALSE(d.IsWindowEnabled(IDC_NA_GROUP));
    EXPECT_EQ(d.LastEnableChange(IDC_NA_GROUP), EnableSource::Style);
    EXPECT_TRUE(ReadOnly(d, IDC_NA_SETPOINT_LOW));
    EXPECT_FALSE(d.IsWindowEnabled(IDC_NA_REVERSE));
    EXPECT_EQ(Text(d, IDC_NA_SETPOINT_LOW_LABEL), "Уставка <");
    d.SendCommand(IDCANCEL, BN_CLICKED);
  });
  EXPECT_EQ(result, IDCANCEL);

  // A time register: no coefficient, no group; IEC 60870-5-101 on port 1.
  WithTable(4001);
  dlg_->m_nProtocol1 = 1;
  Edit(mirtal::FindListRow(dlg_->Registers, "Время (tms)"), [](CNewAdrDlg& d) {
    EXPECT_TRUE(ReadOnly(d, IDC_NA_COEFFICIENT));
    EXPECT_FALSE(d.IsWindowEnabled(IDC_NA_GROUP));
    EXPECT_TRUE(ReadOnly(d, IDC_NA_SIZE));
    EXPECT_EQ(d.m_cbGroup->GetCurSel(), -1);
    Ok(d);
  });
  EXPECT_EQ(Row(mirtal::FindListRow(dlg_->Registers, "Время (tms)")).columns[mirtal::kColCoefficient], "");
}

TEST_F(NewAdrTest, TheAddressSpinAndEnter) {
  WithTable(300);
  dlg_->m_bLegacyDevice = true;
  Edit(3, [](CNewAdrDlg& d) {
    EXPECT_EQ(d.m_spinAddress->Upper(), 0xFFFF);
    d.m_spinAddress->Step(+1);
    EXPECT_EQ(Text(d, IDC_NA_ADDRESS), "0x0004 ");
    d.m_spinAddress->Step(+1);
    EXPECT_EQ(Text(d, IDC_NA_ADDRESS), "0x0005 ");
    d.m_spinAddress->Step(-1);
    d.m_spinAddress->Step(-1);
    d.m_spinAddress->Step(-1);
    d.m_spinAddress->Step(-1);
    d.m_spinAddress->Step(-1);
    EXPECT_EQ(Text(d, IDC_NA_ADDRESS), "0x0000 ");  // not below 0
    // Enter tidies the texts and keeps the dialog open.
    Type(d, IDC_NA_ADDRESS, "2a");
    Type(d, IDC_NA_COEFFICIENT, "4321.7");
    d.SendCommand(IDC_NA_DEFAULT, BN_CLICKED);
    EXPECT_EQ(Text(d, IDC_NA_ADDRESS), "0x002A ");
    EXPECT_EQ(Text(d, IDC_NA_COEFFICIENT), "4321");
    EXPECT_EQ(d.result(), 0);
    Ok(d);
  });
  EXPECT_EQ(Address(3), "0x002A ");
  EXPECT_EQ(dlg_->Registers.templates[3].address, "0x002A ");
  EXPECT_EQ(Row(3).columns[mirtal::kColCoefficient], "4321");
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(NewAdrTest, OkWritesTheRowAndItsTemplate) {
  WithTable(300);
  dlg_->m_nProtocol1 = 1;  // IEC: the group can be chosen
  const int result = Edit(2, [](CNewAdrDlg& d) {
    Type(d, IDC_NA_SIZE, "0");
    Type(d, IDC_NA_COEFFICIENT, "4000");
    d.m_cbGroup->SetCurSel(2);
    Ok(d);
  });
  EXPECT_EQ(result, IDOK);
  EXPECT_EQ(Row(2).columns[mirtal::kColSize], "2");  // 0 becomes 2
  EXPECT_EQ(Row(2).columns[mirtal::kColCoefficient], "4000");
  EXPECT_EQ(Row(2).columns[mirtal::kColGroup], "3");
  EXPECT_EQ(Row(2).columns[mirtal::kColAddress], "0x000002 ");
  EXPECT_EQ(dlg_->Registers.templates[2].coefficient, "4000");
  EXPECT_EQ(dlg_->List(IDC_REGISTER_LIST)->GetItemText(2, mirtal::kColCoefficient), "4000");

  // No group chosen: the column is emptied.
  Edit(2, [](CNewAdrDlg& d) {
    d.m_cbGroup->SetCurSel(-1);
    Ok(d);
  });
  EXPECT_EQ(Row(2).columns[mirtal::kColGroup], "");

  // A size the byte cannot hold is refused by the exchange; the dialog stays.
  Edit(2, [](CNewAdrDlg& d) {
    Type(d, IDC_NA_SIZE, "300");
    Ok(d);
    EXPECT_EQ(d.result(), 0);
    d.SendCommand(IDCANCEL, BN_CLICKED);
  });
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(Row(2).columns[mirtal::kColSize], "2");
}

TEST_F(NewAdrTest, AnOverlapMovesTheFollowingRegistersOrAbandonsTheEdit) {
  WithTable(300);
  dlg_->m_nCellSize = 2;
  dlg_->m_nProtocol1 = 1;
  // "Да": row 6 follows the enlarged row 5, the later rows follow it.
  ui.answers = {IDYES};
  EXPECT_EQ(Edit(5, [](CNewAdrDlg& d) {
              Type(d, IDC_NA_SIZE, "4");
              Ok(d);
            }),
            IDOK);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Данный адрес используется другим регистром. Сдвинуть регистры?");
  EXPECT_EQ(ui.messages[0].caption, "Ошибка");
  EXPECT_EQ(ui.messages[0].Buttons(), MB_YESNO);
  EXPECT_EQ(Address(5), "0x000005 ");
  EXPECT_EQ(Row(5).columns[mirtal::kColSize], "4");
  EXPECT_EQ(Address(6), "0x000007 ");
  EXPECT_EQ(Address(25), "0x00001A ");
  EXPECT_EQ(dlg_->Registers.templates[6].address, "0x000007 ");

  // "Нет": nothing of the edit is applied, neither the group chosen nor the
  // size; the dialog stays open.
  ui.Clear();
  ui.answers = {IDNO};
  const mirtal::RegisterModel before = dlg_->Registers;
  EXPECT_EQ(Edit(10, [](CNewAdrDlg& d) {
              Type(d, IDC_NA_SIZE, "6");
              d.m_cbGroup->SetCurSel(4);
              Ok(d);
              EXPECT_EQ(d.result(), 0);
              d.SendCommand(IDCANCEL, BN_CLICKED);
            }),
            IDCANCEL);
  EXPECT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(dlg_->Registers.templates, before.templates);
  for (size_t i = 0; i < before.list.size(); ++i) EXPECT_EQ(dlg_->Registers.list[i].columns, before.list[i].columns) << i;
}

TEST_F(NewAdrTest, ACancelledRangeWarningAbandonsTheWholeEdit) {
  WithFile(DeviceKind::kExtended);  // port 2 on "ExtDev": setpoints can be edited
  const std::vector<uint16_t> setpoints = dlg_->SetpointWords;
  const std::vector<uint8_t> reverse = dlg_->ReverseFlags;
  ui.answers = {IDCANCEL};
  EXPECT_EQ(Edit(0, [](CNewAdrDlg& d) {
              EXPECT_FALSE(ReadOnly(d, IDC_NA_SETPOINT_LOW));
              Type(d, IDC_NA_COEFFICIENT, "6000");
              Type(d, IDC_NA_SETPOINT_LOW, "10");
              Type(d, IDC_NA_SETPOINT_HIGH, "20");
              d.m_cbGroup->SetCurSel(7);
              Ok(d);
            }),
            IDCANCEL);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Вы выходите за разрешенный диапазон\n2500 < К1 < 5000");
  EXPECT_EQ(ui.messages[0].caption, "Предупреждение");
  EXPECT_EQ(ui.messages[0].Buttons(), MB_OKCANCEL);
  EXPECT_EQ(ui.messages[0].Icon(), MB_ICONEXCLAMATION);
  EXPECT_EQ(dlg_->SetpointWords, setpoints);
  EXPECT_EQ(dlg_->ReverseFlags, reverse);
  EXPECT_EQ(Row(0).columns[mirtal::kColGroup], "1");
  EXPECT_EQ(Row(0).columns[mirtal::kColCoefficient], "5000");

  // OK in the warning goes on and writes everything.
  ui.Clear();
  ui.answers = {IDOK};
  EXPECT_EQ(Edit(0, [](CNewAdrDlg& d) {
              Type(d, IDC_NA_COEFFICIENT, "6000");
              Ok(d);
            }),
            IDOK);
  EXPECT_EQ(Row(0).columns[mirtal::kColCoefficient], "6000");
}

TEST_F(NewAdrTest, SetpointsAndTheReverseFlag) {
  WithFile(DeviceKind::kExtended);
  const int pa = mirtal::FindListRow(dlg_->Registers, "(Pa)");
  const int k = mirtal::RecordIndexOfName(dlg_->Registers.templates, Row(pa).name());
  ASSERT_GE(k, 0);
  Edit(pa, [](CNewAdrDlg& d) {
    // Units in the labels; powers can be reversed.
    EXPECT_NE(Text(d, IDC_NA_SETPOINT_LOW_LABEL).rfind("Уставка <, ", 0), std::string::npos);
    EXPECT_TRUE(d.IsWindowEnabled(IDC_NA_REVERSE));
    Type(d, IDC_NA_COEFFICIENT, "2000");
    Type(d, IDC_NA_SETPOINT_LOW, "-1000000000");  // far above full scale, the minus dropped
    Type(d, IDC_NA_SETPOINT_HIGH, "0");
    d.m_cbReverse->SetCurSel(1);
    Ok(d);
  });
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(dlg_->SetpointWords[2 * static_cast<size_t>(k)], 7500);
  EXPECT_EQ(dlg_->SetpointWords[2 * static_cast<size_t>(k) + 1], 7505);
  EXPECT_EQ(dlg_->ReverseFlags[static_cast<size_t>(k)], 1);
  // The refresh after OK shows the reverse flag of the recomputed record.
  EXPECT_EQ(Row(pa).columns[mirtal::kColReverse], "Да");
}

// A mapped model's list rows are not its records: row 5 shows template row
// 9, whose record is 9. The dialog shows that record's reverse flag, and OK
// keeps it.
TEST_F(NewAdrTest, AMappedRowShowsAndKeepsTheReverseFlagOfItsRecord) {
  WithFile(DeviceKind::kMapped);
  const int row = 5;
  const int k = mirtal::RecordIndexOfName(dlg_->Registers.templates, Row(row).name());
  ASSERT_GT(k, row);
  ASSERT_EQ(dlg_->ReverseFlags[static_cast<size_t>(k)], 1);
  ASSERT_EQ(dlg_->ReverseFlags[static_cast<size_t>(row)], 0);
  Edit(row, [](CNewAdrDlg& d) {
    EXPECT_EQ(d.m_cbReverse->GetCurSel(), 1);
    Ok(d);
  });
  EXPECT_EQ(dlg_->ReverseFlags[static_cast<size_t>(k)], 1);
}

}  // namespace
