// The dialog without a device: its start, the series, screens and lines,
// the screen count and Enter.
#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include "common/gui/scripted_ui.h"
#include "panels/dorvane/gui/hexlu_dlg.h"
#include "tests/support/gui_test_util.h"
#include "tests/support/hexlu_lines.h"

namespace {

using namespace vqd::gui;

// Members are built in the order they are declared and destroyed in reverse. The scripted UI is
// therefore in place before the dialog exists and outlasts it, so a message box raised at any
// point of the dialog's life lands in ui.messages. Keep d last.
class HexluDlgTest : public ::testing::Test {
 protected:
  HexluDlgTest() { d.Create(); }

  std::vector<QString> Shown() { return vqd::test::LinesShown(d); }
  std::vector<bool> ScreensEnabled() {
    std::vector<bool> out;
    for (int id : kScreenRadioIds) out.push_back(d.IsWindowEnabled(id));
    return out;
  }
  // setText replaces the whole text in one change, so the dialog goes straight from the old count
  // to the new one, without the values between that the spin control steps through.
  void TypeCount(const char* text) { d.Edit(IDC_SCREEN_COUNT)->setText(QString::fromUtf8(text)); }

  ScriptedUi ui;
  ScopedUi scope{&ui};
  CHexluDlg d;
};

TEST_F(HexluDlgTest, StartsWithScreenOneOfTheVqd400) {
  EXPECT_EQ(d.IsDlgButtonChecked(IDC_SERIES4), 1);
  EXPECT_EQ(d.IsDlgButtonChecked(IDC_SERIES1), 0);
  EXPECT_EQ(d.IsDlgButtonChecked(IDC_SCREEN1), 1);
  EXPECT_EQ(Shown(), (std::vector<QString>{"Ua", "Ub", "Uc", "Uф.cp", "Ia", "Ib", "Ic", "Icp"}));
  EXPECT_EQ(d.GetDlgItemText(IDC_TIME), "1");
  EXPECT_EQ(d.GetDlgItemText(IDC_SCREEN_COUNT), "5");
  EXPECT_EQ(ScreensEnabled(), std::vector<bool>(5, true));
  EXPECT_EQ(d.GetDlgItemText(IDC_PORT), "НЕТ");
  // "НЕТ" and eight ports, so a list index is also the port number.
  EXPECT_EQ(d.Combo(IDC_PORT)->GetCount(), 9);
  EXPECT_EQ(d.Combo(IDC_PORT)->GetLBText(8), "COM8");
  EXPECT_EQ(d.GetDlgItemText(IDC_TEST), "Старт тест");
  EXPECT_EQ(d.m_nPortIndex, 0);
  EXPECT_EQ(d.m_bTestIdle, 1);
  EXPECT_EQ(d.m_nSeries, 3);
  EXPECT_EQ(d.m_nScreen, 0);
  EXPECT_EQ(d.m_nTime, 1);
  EXPECT_EQ(d.m_nScreenCount, 5);
  EXPECT_EQ(d.m_nPrevScreenCount, 5);
  for (int s = 0; s < 5; ++s) {
    for (int l = 0; l < 8; ++l) {
      const size_t k = static_cast<size_t>(8 * s + l);
      EXPECT_EQ(d.ScreenLineCodes[k], (std::vector<int>{0, 1, 2, 3, 5, 6, 7, 8})[static_cast<size_t>(l)]);
      EXPECT_EQ(d.ScreenLineIndices[k], (std::vector<int>{1, 2, 3, 4, 6, 7, 8, 9})[static_cast<size_t>(l)]);
    }
  }
  for (int id = IDC_LINE1; id <= IDC_LINE1 + 3; ++id) EXPECT_EQ(d.Combo(id)->GetCount(), 39);
  for (int id = IDC_LINE1 + 4; id <= IDC_LINE8; ++id) EXPECT_EQ(d.Combo(id)->GetCount(), 36);
  EXPECT_EQ(d.Spin(IDC_TIME_SPIN)->Lower(), 1);
  EXPECT_EQ(d.Spin(IDC_TIME_SPIN)->Upper(), 60);
  EXPECT_EQ(d.Spin(IDC_SCREEN_COUNT_SPIN)->Upper(), 5);
  EXPECT_FALSE(d.windowIcon().isNull());
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(HexluDlgTest, LinesEditOnlyTheCurrentScreen) {
  vqd::test::UserSelect(d.m_cbLine[5], 27);  // line 6: "f", code 29
  vqd::test::UserSelect(d.m_cbLine[0], 0);   // line 1: "пусто"
  EXPECT_EQ(d.ScreenLineCodes[5], 29);
  EXPECT_EQ(d.ScreenLineIndices[5], 27);
  EXPECT_EQ(d.ScreenLineCodes[0], 255);
  d.Button(IDC_SCREEN2)->click();
  EXPECT_EQ(d.m_nScreen, 1);
  EXPECT_EQ(Shown()[5], "Ib");
  vqd::test::UserSelect(d.m_cbLine[2], 37);  // line 3 of screen 2: "DPFc", code 36
  EXPECT_EQ(d.ScreenLineCodes[8 + 2], 36);
  d.Button(IDC_SCREEN1)->click();
  EXPECT_EQ(Shown(), (std::vector<QString>{"пусто", "Ub", "Uc", "Uф.cp", "Ia", "f", "Ic", "Icp"}));
  EXPECT_EQ(d.ScreenLineCodes[2], 2);
}

TEST_F(HexluDlgTest, ASeriesOffersLessButKeepsTheCodes) {
  vqd::test::UserSelect(d.m_cbLine[0], 15);  // Pa
  ASSERT_EQ(d.ScreenLineCodes[0], 14);
  d.Button(IDC_SERIES1)->click();            // VQD100: up to Ucp
  for (int id = IDC_LINE1; id <= IDC_LINE8; ++id) EXPECT_EQ(d.Combo(id)->GetCount(), 15);
  // Pa has index 15 and the 15 items end at 14, so nothing can be selected. The list shows no
  // selection instead of "пусто", and the stored code stays, which lets VQD200 with its 19 items
  // show Pa again below.
  EXPECT_EQ(d.Combo(IDC_LINE1)->GetCurSel(), -1);
  EXPECT_EQ(d.Combo(IDC_LINE1 + 1)->GetSelText(), "Ub");
  EXPECT_EQ(d.ScreenLineCodes[0], 14);
  d.Button(IDC_SERIES2)->click();            // VQD200: up to P
  EXPECT_EQ(d.Combo(IDC_LINE1)->GetCount(), 19);
  EXPECT_EQ(d.Combo(IDC_LINE1)->GetSelText(), "Pa");
  EXPECT_EQ(d.Combo(IDC_LINE1 + 6)->GetLBText(18), "P");
  d.Button(IDC_SERIES3)->click();
  EXPECT_EQ(d.Combo(IDC_LINE1)->GetCount(), 39);
  EXPECT_EQ(d.Combo(IDC_LINE8)->GetCount(), 36);
  EXPECT_EQ(d.m_nSeries, 2);  // the series chosen, though its radio shares the VQD400's lists
  d.Button(IDC_SERIES4)->click();
  EXPECT_EQ(d.m_nSeries, 3);
}

TEST_F(HexluDlgTest, QfOnALowerLineShowsEmptyAndStaysStored) {
  d.ScreenLineCodes[4] = 27;  // Qfb on line 5, as a unit may report it
  // Screen 1 is already current, but clicking its radio still fills the lines again from
  // ScreenLineCodes. That brings up a code that was stored without going through a list.
  d.Button(IDC_SCREEN1)->click();
  EXPECT_EQ(Shown()[4], "пусто");
  // A code missing from the full list falls back to index 0, unlike one that the series merely
  // cuts off, which leaves the list without a selection. Only the index is replaced; a write still
  // has the code 27 to send.
  EXPECT_EQ(d.ScreenLineIndices[4], 0);
  EXPECT_EQ(d.ScreenLineCodes[4], 27);
}

TEST_F(HexluDlgTest, SteppingTheCountMovesOneRadioAtATime) {
  UpDownCtrl* spin = d.Spin(IDC_SCREEN_COUNT_SPIN);
  const std::vector<std::vector<bool>> down = {
      {true, true, true, true, false}, {true, true, true, false, false}, {true, true, false, false, false},
      {true, false, false, false, false}};
  for (const auto& expected : down) {
    ASSERT_TRUE(spin->Step(-1));
    EXPECT_EQ(ScreensEnabled(), expected) << d.m_nScreenCount;
  }
  // At the lower limit of 1 the step is refused and the count stays as it is.
  EXPECT_FALSE(spin->Step(-1));
  EXPECT_EQ(d.m_nScreenCount, 1);
  EXPECT_EQ(d.GetFocusId(), IDC_SCREEN1);
  for (int n = 2; n <= 5; ++n) {
    ASSERT_TRUE(spin->Step(+1));
    std::vector<bool> expected(5, false);
    for (int s = 0; s < n; ++s) expected[static_cast<size_t>(s)] = true;
    EXPECT_EQ(ScreensEnabled(), expected) << n;
  }
  EXPECT_EQ(ScreensEnabled(), std::vector<bool>(5, true));
  EXPECT_EQ(d.m_nPrevScreenCount, 5);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(HexluDlgTest, ReplacingTheCountChangesOnlyTheBoundaryRadio) {
  TypeCount("3");
  // Going from 5 to 3 in one change touches only the radio just past the new count, that of screen
  // 4. The radio of screen 5 keeps the state it had.
  EXPECT_EQ(ScreensEnabled(), (std::vector<bool>{true, true, true, false, true}));
  EXPECT_EQ(d.m_nPrevScreenCount, 3);
}

TEST_F(HexluDlgTest, ACountOutOfRangePromptsAndIsHeldUntilReadAgain) {
  TypeCount("7");
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Введите целое число от 1 до 5.");
  EXPECT_EQ(ui.messages[0].caption, "Dorvane");
  EXPECT_EQ(ui.messages[0].Icon(), MB_ICONEXCLAMATION);
  // The member takes the number before the range is checked, so it holds 7 although the prompt was
  // shown.
  EXPECT_EQ(d.m_nScreenCount, 7);
  EXPECT_EQ(ScreensEnabled(), std::vector<bool>(5, true));
  // Further changes are ignored while the member holds 7 ...
  TypeCount("2");
  EXPECT_EQ(d.m_nScreenCount, 7);
  EXPECT_EQ(ScreensEnabled(), std::vector<bool>(5, true));
  EXPECT_EQ(ui.messages.size(), 1u);
  // ... until a reading of the fields (here Enter) sets it again.
  d.OnOK();
  EXPECT_EQ(d.m_nScreenCount, 2);
  TypeCount("1");
  // The count now goes from 2 to 1, which disables screen 2. Screens 3 to 5 are still enabled
  // because the earlier change to 2 was ignored.
  EXPECT_EQ(ScreensEnabled(), (std::vector<bool>{true, false, true, true, true}));
}

TEST_F(HexluDlgTest, TimeIsCheckedAgainstItsRange) {
  d.SetDlgItemText(IDC_TIME, "61");
  EXPECT_FALSE(d.UpdateData(true));
  ASSERT_EQ(ui.Texts().size(), 1u);
  EXPECT_EQ(ui.Texts()[0], "Введите целое число от 1 до 60.");
  // A failed UpdateData does not restore the old value: 61 is already in the member. Code that
  // goes on to use the fields has to look at the return value.
  EXPECT_EQ(d.m_nTime, 61);
  d.SetDlgItemText(IDC_TIME, "");
  EXPECT_FALSE(d.UpdateData(true));
  EXPECT_EQ(ui.Texts()[1], "Введите целое число.");
  // Text that is no number gives nothing to store, so the member keeps the 61 from before.
  EXPECT_EQ(d.m_nTime, 61);
}

TEST_F(HexluDlgTest, EnterReadsTheFieldsAndNeverCloses) {
  // Focus and key presses depend on an active window, so the dialog has to be shown first.
  ASSERT_TRUE(vqd::test::ShowActive(&d));
  d.SetDlgItemText(IDC_TIME, "12");
  d.SetItemFocus(IDC_TIME);
  QTest::keyClick(d.Edit(IDC_TIME), Qt::Key_Return);
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(d.m_nTime, 12);
  d.SetItemFocus(IDC_SCREEN2);
  QTest::keyClick(&d, Qt::Key_Return);  // a screen radio is no push button for Enter
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(d.IsDlgButtonChecked(IDC_SCREEN2), 0);
  // Escape is the key that closes the dialog; Enter ends in OnOK, which only reads the fields.
  QTest::keyClick(&d, Qt::Key_Escape);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.result(), IDCANCEL);
}

}  // namespace

#include "panels/dorvane/gui/hexlu_app.h"

namespace {

TEST(HexluApp, RunsTheDialogAsMainWindowAndEnds) {
  vqd::gui::ScriptedUi ui;
  vqd::gui::ScopedUi scope(&ui);
  // Runs in place of the modal loop, and its return value becomes the dialog's result. Its checks
  // count only if a dialog is really run, which the size of ui.modals confirms afterwards.
  ui.onModal = [](vqd::gui::Dialog& d) {
    EXPECT_EQ(d.TemplateId(), 102);
    EXPECT_EQ(theApp.m_pMainWnd, &d);
    EXPECT_TRUE(d.SystemMenu().empty());  // no about box
    return vqd::gui::IDCANCEL;
  };
  // False tells the framework to end the program instead of entering a message loop, since all the
  // work is done once the dialog closes.
  EXPECT_FALSE(theApp.InitInstance());
  EXPECT_EQ(ui.modals.size(), 1u);
  // The dialog is over by now, so the application must not go on pointing to it.
  EXPECT_EQ(theApp.m_pMainWnd, nullptr);
  EXPECT_EQ(theApp.ProgramName(), "Dorvane");
}

}  // namespace
