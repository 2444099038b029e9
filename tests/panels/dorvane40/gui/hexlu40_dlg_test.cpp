// Dorvane's dialog with the QMX40 series, without a device: template,
// start, series, screens, lines and screen count, and the application
// object.
#include <QAbstractButton>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "common/gui/scripted_ui.h"
#include "panels/dorvane/gui/hexlu_app.h"
#include "panels/dorvane/gui/hexlu_dlg.h"
#include "panels/dorvane40/core/qmx40_profile.h"
#include "tests/support/gui_test_util.h"
#include "tests/support/hexlu_lines.h"

namespace {

using namespace vqd::gui;

const dorvane::DisplayProfile& Qmx40() { return dorvane40::Qmx40DisplayProfile(); }

TEST(Hexlu40Template, DiffersFromDorvanesWhereTheSeriesDoes) {
  const DialogTemplate t = HexluTemplate(Qmx40());
  const DialogTemplate vqd = HexluTemplate(dorvane::VqdDisplayProfile());
  EXPECT_EQ(t.id, 102);
  EXPECT_EQ(t.caption, "Dorvane40");
  EXPECT_EQ(t.fontName, "Times New Roman");
  EXPECT_TRUE(t.minimizeBox);
  EXPECT_LT(t.cy, vqd.cy);  // lower: the screen radios take one line
  // Returns null for an id the template lacks, which is how the absence of IDC_SCREEN5 is checked
  // below.
  auto find = [&](int id) -> const ControlEntry* {
    for (const ControlEntry& c : t.controls)
      if (c.id == id) return &c;
    return nullptr;
  };
  EXPECT_EQ(find(IDC_SERIES_GROUP)->text, "Серия QMX40");
  const char* series[] = {"QMX40/1-4", "QMX40/1-3", "QMX40/2-4", "QMX40/2-3"};
  // Relies on the four series ids being consecutive, in the order of the profile's series.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(find(IDC_SERIES1 + i)->text, series[i]);
  EXPECT_TRUE(find(IDC_SERIES1)->Has(kGroup));
  for (int id : {IDC_SCREEN1, IDC_SCREEN2, IDC_SCREEN3}) EXPECT_FALSE(find(id)->Has(kHidden)) << id;
  // Screen 4 is in the template but hidden, so its control exists and can be asked for its state,
  // while screen 5 is left out altogether. Fatal, since the next lines dereference the result.
  ASSERT_NE(find(IDC_SCREEN4), nullptr);
  EXPECT_TRUE(find(IDC_SCREEN4)->Has(kHidden));
  EXPECT_EQ(find(IDC_SCREEN4)->text, "Экран 4");
  EXPECT_EQ(find(IDC_SCREEN5), nullptr);
  EXPECT_TRUE(find(IDC_READ)->Has(kHidden));
  EXPECT_FALSE(find(IDC_WRITE)->Has(kHidden));
  EXPECT_LT(find(IDC_SCREEN1)->cy, 18);
  // Everything inside the dialog.
  for (const ControlEntry& c : t.controls) {
    // A drop list's height in a dialog template includes its opened list, so it may reach past the
    // lower edge.
    if (c.kind == ControlKind::DropList) continue;
    EXPECT_LE(c.y + c.cy, t.cy) << c.id;
  }
}

class Hexlu40DlgTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, so the scripted UI is in place before the
  // dialog is constructed and created, and it outlives the dialog.
  Hexlu40DlgTest() { d.Create(); }

  std::vector<QString> Shown() { return vqd::test::LinesShown(d); }
  std::vector<bool> ScreensEnabled() {
    std::vector<bool> out;
    for (int id : {IDC_SCREEN1, IDC_SCREEN2, IDC_SCREEN3, IDC_SCREEN4}) out.push_back(d.IsWindowEnabled(id));
    return out;
  }

  ScriptedUi ui;
  ScopedUi scope{&ui};
  CHexluDlg d{Qmx40()};
};

TEST_F(Hexlu40DlgTest, StartsWithEveryLineEmptyOnTheQmx40_2_3) {
  EXPECT_EQ(d.windowTitle(), "Dorvane40");
  EXPECT_EQ(d.IsDlgButtonChecked(IDC_SERIES4), 1);
  EXPECT_EQ(d.m_nSeries, 3);
  EXPECT_EQ(d.IsDlgButtonChecked(IDC_SCREEN1), 1);
  EXPECT_EQ(Shown(), std::vector<QString>(8, "пусто"));
  for (int id = IDC_LINE1; id <= IDC_LINE8; ++id) EXPECT_EQ(d.Combo(id)->GetCount(), 23);
  EXPECT_EQ(d.ScreenLineCodes, std::vector<uint8_t>(24, 255));
  // Indices run parallel to the codes: list index 0, the empty line, goes with code 255. Both
  // arrays hold 3 screens of 8 lines.
  EXPECT_EQ(d.ScreenLineIndices, std::vector<int8_t>(24, 0));
  EXPECT_EQ(d.GetDlgItemText(IDC_TIME), "1");
  EXPECT_EQ(d.GetDlgItemText(IDC_SCREEN_COUNT), "3");
  EXPECT_EQ(d.m_nPrevScreenCount, 3);
  EXPECT_EQ(d.Spin(IDC_SCREEN_COUNT_SPIN)->Upper(), 3);
  EXPECT_EQ(d.Spin(IDC_TIME_SPIN)->Upper(), 60);
  EXPECT_FALSE(d.IsWindowVisible(IDC_READ));
  EXPECT_FALSE(d.IsWindowVisible(IDC_SCREEN4));
  EXPECT_EQ(d.Item(IDC_SCREEN5), nullptr);
  EXPECT_EQ(d.GetDlgItemText(IDC_PORT), "НЕТ");
  EXPECT_EQ(d.GetDlgItemText(IDC_TEST), "Старт тест");
  EXPECT_FALSE(d.windowIcon().isNull());
  EXPECT_TRUE(ui.messages.empty());
}

// In the starting list index 13 is P with code 12 and index 22 is f with code 21; the second lands
// at 2 * 8 + 7 = 23 because screen 3 is shown. A new series brings another list, in which the old
// indices would mean other quantities, so codes and indices go back to empty on all screens, not
// just the one shown. The chosen screen stays.
TEST_F(Hexlu40DlgTest, ChoosingASeriesEmptiesEveryScreen) {
  vqd::test::UserSelect(d.m_cbLine[0], 13);  // P
  d.Button(IDC_SCREEN3)->click();
  vqd::test::UserSelect(d.m_cbLine[7], 22);  // f
  EXPECT_EQ(d.ScreenLineCodes[0], 12);
  EXPECT_EQ(d.ScreenLineCodes[23], 21);
  EXPECT_EQ(d.ScreenLineIndices[23], 22);

  d.Button(IDC_SERIES1)->click();  // QMX40/1-4: пусто, Uab, Ubc, f
  for (int id = IDC_LINE1; id <= IDC_LINE8; ++id) EXPECT_EQ(d.Combo(id)->GetCount(), 4);
  EXPECT_EQ(d.Combo(IDC_LINE1)->GetLBText(2), "Ubc");
  EXPECT_EQ(d.ScreenLineCodes, std::vector<uint8_t>(24, 255));
  EXPECT_EQ(d.ScreenLineIndices, std::vector<int8_t>(24, 0));
  EXPECT_EQ(d.m_nScreen, 2);
  EXPECT_EQ(Shown(), std::vector<QString>(8, "пусто"));

  // Each radio has its own handler: the third is the 2-4 series.
  d.Button(IDC_SERIES3)->click();
  EXPECT_EQ(d.Combo(IDC_LINE1)->GetCount(), 9);
  EXPECT_EQ(d.Combo(IDC_LINE1)->GetLBText(1), "Ia");
  vqd::test::UserSelect(d.m_cbLine[1], 2);  // Ic
  EXPECT_EQ(d.ScreenLineCodes[16 + 1], 8);
}

TEST_F(Hexlu40DlgTest, ScreenFourDoesNothing) {
  vqd::test::UserSelect(d.m_cbLine[0], 1);
  d.Button(IDC_SCREEN2)->click();
  // Called directly, since the radio is hidden. Screen 2 stays shown with its empty first line,
  // and screen 1 keeps its Ua.
  d.OnBnClickedScreen4();
  EXPECT_EQ(d.m_nScreen, 1);
  EXPECT_EQ(Shown()[0], "пусто");
  d.Button(IDC_SCREEN1)->click();
  EXPECT_EQ(Shown()[0], "Ua");
}

TEST_F(Hexlu40DlgTest, ScreenCountRunsOverFourRadiosButTakesOneToThree) {
  d.Edit(IDC_SCREEN_COUNT)->setText("2");
  EXPECT_EQ(ScreensEnabled(), (std::vector<bool>{true, true, false, true}));
  d.Edit(IDC_SCREEN_COUNT)->setText("1");
  EXPECT_EQ(ScreensEnabled(), (std::vector<bool>{true, false, false, true}));
  d.Edit(IDC_SCREEN_COUNT)->setText("3");
  EXPECT_EQ(ScreensEnabled(), (std::vector<bool>{true, false, true, true}));
  EXPECT_TRUE(ui.messages.empty());
  d.Edit(IDC_SCREEN_COUNT)->setText("4");
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Введите целое число от 1 до 3.");
  EXPECT_EQ(ui.messages[0].caption, "Dorvane40");
  // The refused number is stored all the same, so after the message this member can lie outside 1
  // to 3.
  EXPECT_EQ(d.m_nScreenCount, 4);
}

TEST(Hexlu40App, RunsTheQmx40DialogAsMainWindowAndEnds) {
  ScriptedUi ui;
  ScopedUi scope(&ui);
  // Runs in place of the modal loop, while InitInstance is still under way: the main window
  // pointer is set here and is null again once InitInstance has returned. The returned IDCANCEL
  // serves as the dialog's result.
  ui.onModal = [](Dialog& d) {
    EXPECT_EQ(d.TemplateId(), 102);
    EXPECT_EQ(d.windowTitle(), "Dorvane40");
    EXPECT_EQ(theApp.m_pMainWnd, &d);
    EXPECT_TRUE(d.SystemMenu().empty());  // no about box
    return IDCANCEL;
  };
  EXPECT_FALSE(theApp.InitInstance());
  EXPECT_EQ(ui.modals.size(), 1u);
  EXPECT_EQ(theApp.m_pMainWnd, nullptr);
  EXPECT_EQ(theApp.ProgramName(), "Dorvane40");
  // Compares addresses: the application uses the one shared profile object, not an equal copy.
  EXPECT_EQ(&theApp.Profile(), &Qmx40());
}

}  // namespace
