#include <QAccessible>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "common/gui/controls.h"
#include "common/gui/scripted_ui.h"
#include "tests/common/gui/test_dialog.h"

namespace vqd::gui::test {
namespace {

TEST(UpDownCtrl, StepsItsBuddyWithinTheRangeAfterAsking) {
  ScriptedUi ui;
  ScopedUi scope(&ui);
  TestDlg dlg;
  dlg.Create();
  UpDownCtrl* spin = dlg.Spin(kSpin);
  spin->SetRange(0, 9);
  dlg.SetDlgItemText(kByte, "8");

  spin->UpButton()->click();
  EXPECT_EQ(dlg.GetDlgItemText(kByte), "9");
  // At the top the step is still announced, but nothing changes.
  EXPECT_FALSE(spin->Step(+1));
  EXPECT_EQ(dlg.GetDlgItemText(kByte), "9");
  spin->DownButton()->click();
  EXPECT_EQ(dlg.GetDlgItemText(kByte), "8");
  EXPECT_EQ(dlg.spinSteps, (std::vector<std::pair<int, int>>{{8, 1}, {9, 1}, {9, -1}}));

  // A vetoed step changes nothing.
  dlg.vetoSpin = true;
  EXPECT_FALSE(spin->Step(-1));
  EXPECT_EQ(dlg.GetDlgItemText(kByte), "8");
  dlg.vetoSpin = false;

  // The arrow keys in the buddy step too.
  QTest::keyClick(dlg.Edit(kByte), Qt::Key_Down);
  EXPECT_EQ(dlg.GetDlgItemText(kByte), "7");

  // A buddy text that is no number within the range: the last position.
  dlg.SetDlgItemText(kByte, "x");
  EXPECT_TRUE(spin->Step(+1));
  EXPECT_EQ(dlg.GetDlgItemText(kByte), "8");
  EXPECT_EQ(dlg.spinSteps.back(), std::make_pair(7, 1));

  // A range given from high to low steps the other way.
  spin->SetRange(9, 0);
  spin->SetPos(5);
  spin->Step(+1);
  EXPECT_EQ(spin->GetPos(), 4);
  EXPECT_EQ(dlg.spinSteps.back(), std::make_pair(5, -1));

  // A disabled spin does not step.
  spin->setEnabled(false);
  EXPECT_FALSE(spin->Step(+1));
}

TEST(IpAddressCtrl, ValueAndOctets) {
  IpAddressCtrl ip;
  EXPECT_TRUE(ip.IsBlank());
  uint32_t v = 1;
  EXPECT_EQ(ip.GetAddress(v), 0);
  EXPECT_EQ(v, 0u);

  ip.SetAddress(0xC0A80A01);  // first octet most significant
  EXPECT_EQ(ip.Text(), "192.168.10.1");
  EXPECT_EQ(ip.GetAddress(v), 4);
  EXPECT_EQ(v, 0xC0A80A01u);
  ip.SetAddress(255, 255, 255, 0);
  ip.GetAddress(v);
  EXPECT_EQ(v, 0xFFFFFF00u);

  ip.ClearAddress();
  EXPECT_TRUE(ip.IsBlank());
  ip.Field(0)->setText(QStringLiteral("10"));
  ip.Field(3)->setText(QStringLiteral("7"));
  EXPECT_EQ(ip.GetAddress(v), 2);
  EXPECT_EQ(v, 0x0A000007u);

  // Typing: a field above 255 becomes 255; three digits move on.
  ip.ClearAddress();
  QTest::keyClicks(ip.Field(1), QStringLiteral("300"));
  EXPECT_EQ(ip.Field(1)->text(), "255");
  ip.setEnabled(false);
  EXPECT_FALSE(ip.Field(2)->isEnabled());
}

TEST(ComboBox, SelectionRulesOfThePlatform) {
  ComboBox c;
  EXPECT_EQ(c.GetCurSel(), CB_ERR);
  for (const char* s : {"COM1", "COM2", "Com10", "НЕТ", "НЕЧЕТ"}) c.AddString(QString::fromUtf8(s));
  EXPECT_EQ(c.GetCurSel(), -1);  // adding selects nothing
  EXPECT_EQ(c.GetSelText(), "");

  // The first item that begins with the text, ignoring case.
  EXPECT_EQ(c.SelectString(-1, QStringLiteral("com1")), 0);
  EXPECT_EQ(c.SelectString(0, QStringLiteral("COM1")), 2);  // after index 0: "Com10"
  EXPECT_EQ(c.SelectString(2, QStringLiteral("COM1")), 0);  // wraps round
  EXPECT_EQ(c.SelectString(-1, QStringLiteral("не")), 3);
  EXPECT_EQ(c.SelectString(-1, QStringLiteral("НЕЧ")), 4);
  // No match and the empty text keep the selection.
  EXPECT_EQ(c.SelectString(-1, QStringLiteral("COM12")), CB_ERR);
  EXPECT_EQ(c.SelectString(-1, QString()), CB_ERR);
  EXPECT_EQ(c.GetCurSel(), 4);
  EXPECT_EQ(c.FindStringExact(-1, QStringLiteral("com10")), 2);

  EXPECT_EQ(c.SetCurSel(9), CB_ERR);
  EXPECT_EQ(c.GetCurSel(), -1);
  c.SetCurSel(2);
  EXPECT_EQ(c.DeleteString(0), 4);
  EXPECT_EQ(c.GetCurSel(), 1);  // follows its item
  EXPECT_EQ(c.DeleteString(1), 3);
  EXPECT_EQ(c.GetCurSel(), -1);  // the selected item went
  EXPECT_EQ(c.DeleteString(7), CB_ERR);
  EXPECT_EQ(c.InsertString(0, QStringLiteral("A")), 0);
  EXPECT_EQ(c.GetLBText(0), "A");
  EXPECT_EQ(c.GetLBText(-1), "");
  c.ResetContent();
  EXPECT_EQ(c.GetCount(), 0);
  EXPECT_EQ(c.GetCurSel(), -1);
}

TEST(ListView, ColumnsRowsDataAndRowColour) {
  ListView l;
  EXPECT_EQ(l.GetColumnCount(), 0);
  l.InsertColumn(0, QStringLiteral("Имя регистра"), Qt::AlignLeft, 276);
  l.InsertColumn(1, QStringLiteral("Адрес"), Qt::AlignLeft, 65);
  EXPECT_EQ(l.GetColumnCount(), 2);
  EXPECT_EQ(l.GetColumnHeading(1), "Адрес");
  EXPECT_EQ(l.GetColumnWidth(0), 276);
  // In a dialog the platform's pixels grow with its font, here a font of
  // letters 7.4 pixels wide against the platform's 6.
  ListView inDialog;
  inDialog.SetUnits(DialogUnits{385, 14});
  inDialog.InsertColumn(0, QStringLiteral("Имя регистра"), Qt::AlignLeft, 276);
  EXPECT_EQ(inDialog.GetColumnWidth(0), 341);

  EXPECT_EQ(l.InsertItem(0, QStringLiteral("b")), 0);
  EXPECT_EQ(l.InsertItem(0, QStringLiteral("a")), 0);
  EXPECT_EQ(l.InsertItem(99, QStringLiteral("c")), 2);
  EXPECT_TRUE(l.SetItemText(1, 1, QStringLiteral("0x0010 ")));
  EXPECT_FALSE(l.SetItemText(5, 1, QStringLiteral("x")));
  EXPECT_EQ(l.GetItemText(1, 0), "b");
  EXPECT_EQ(l.GetItemText(1, 1), "0x0010 ");
  EXPECT_EQ(l.GetItemText(7, 0), "");
  l.SetItemData(2, 1);
  EXPECT_EQ(l.GetItemData(2), 1u);
  EXPECT_EQ(l.GetItemData(0), 0u);

  EXPECT_EQ(l.GetFirstSelected(), -1);
  l.SetRowSelected(2, true);
  EXPECT_EQ(l.GetFirstSelected(), 2);

  EXPECT_FALSE(l.RowTextColor(0).isValid());
  l.SetRowTextColor([&l](int row) { return l.GetItemData(row) == 1 ? QColor(255, 0, 0) : QColor(); });
  EXPECT_EQ(l.RowTextColor(2), QColor(255, 0, 0));
  EXPECT_FALSE(l.RowTextColor(0).isValid());

  EXPECT_TRUE(l.DeleteItem(0));
  EXPECT_EQ(l.GetItemCount(), 2);
  l.DeleteAllItems();
  EXPECT_EQ(l.GetItemCount(), 0);
}

TEST(ProgressCtrl, ClampsAndSteps) {
  ProgressCtrl p;
  p.SetRange(0, 700);
  EXPECT_EQ(p.SetPos(710), 0);
  EXPECT_EQ(p.GetPos(), 700);
  p.SetPos(690);
  p.SetStep(10);
  p.StepIt();
  EXPECT_EQ(p.GetPos(), 700);
  p.StepIt();
  EXPECT_EQ(p.GetPos(), 0);  // past the top: back to the bottom
  int lo = -1, hi = -1;
  p.GetRange(lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 700);
}

TEST(RadioButton, ReadsAsARadioButtonToAssistiveTechnology) {
  ScriptedUi ui;
  ScopedUi scope(&ui);
  TestDlg dlg;
  dlg.Create();
  dlg.CheckDlgButton(kRadioA, 1);
  dlg.Button(kRadioB)->setText("B && &b");
  QAccessibleInterface* a = QAccessible::queryAccessibleInterface(dlg.Button(kRadioA));
  QAccessibleInterface* b = QAccessible::queryAccessibleInterface(dlg.Button(kRadioB));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->role(), QAccessible::RadioButton);
  EXPECT_EQ(b->role(), QAccessible::RadioButton);
  EXPECT_TRUE(a->state().checkable);
  EXPECT_TRUE(a->state().checked);
  EXPECT_FALSE(b->state().checked);
  EXPECT_EQ(a->text(QAccessible::Name), "A");
  EXPECT_EQ(b->text(QAccessible::Name), "B & b");

  // Activated through the interface, a radio is clicked a moment later, as
  // Qt's buttons are: the dialog keeps its group as for a click with the
  // mouse.
  QAccessibleActionInterface* action = b->actionInterface();
  ASSERT_NE(action, nullptr);
  ASSERT_FALSE(action->actionNames().isEmpty());
  action->doAction(action->actionNames().first());
  EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.IsDlgButtonChecked(kRadioB) == 1; }, 2000));
  EXPECT_EQ(dlg.IsDlgButtonChecked(kRadioA), 0);
  EXPECT_EQ(dlg.IsDlgButtonChecked(kRadioB), 1);
  EXPECT_TRUE(b->state().checked);
  EXPECT_FALSE(a->state().checked);
}

}  // namespace
}  // namespace vqd::gui::test
