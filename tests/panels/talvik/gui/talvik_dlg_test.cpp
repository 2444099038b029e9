// Talvik's dialog without a device: template, start, the remembered port,
// the line lists, Enter, the about box and the application object.
#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/core/registry.h"
#include "common/gui/scripted_ui.h"
#include "panels/talvik/gui/talvik_app.h"
#include "panels/talvik/gui/talvik_dlg.h"
#include "tests/panels/talvik/gui/talvik_test_util.h"
#include "tests/support/gui_test_util.h"
#include "tests/support/template_rows.h"

namespace {

using namespace vqd::gui;
namespace fs = std::filesystem;

using Row = vqd::test::TemplateRow;

// Drives the dialog through its own controls with no line attached, and checks both its template
// and its behaviour. The dialog tests run on a registry in a temporary folder and with a scripted
// interface that records message boxes and modal dialogs. A test may first store a port, calls
// Create before it touches a control, then acts as the user would and reads back the dialog's
// members, its controls and the stored value. Starting a second dialog on the same registry shows
// what is remembered.
TEST(TalvikTemplate, ControlsInTemplateOrder) {
  const DialogTemplate t = TalvikTemplate();
  EXPECT_EQ(t.id, 102);
  EXPECT_EQ(t.caption, "Talvik 4");
  EXPECT_EQ(t.fontName, "MS Shell Dlg");
  const Row rows[] = {
      {-1, ControlKind::Label, "Строка 1", 0},
      {1012, ControlKind::DropList, "", 0},
      {-1, ControlKind::Label, "Строка 2", 0},
      {1013, ControlKind::DropList, "", 0},
      {-1, ControlKind::Label, "Строка 3", 0},
      {1014, ControlKind::DropList, "", 0},
      {1020, ControlKind::Check, "   VQD110, VQD120", 0},
      {-1, ControlKind::Label, "Порт", 0},
      {1000, ControlKind::DropList, "", 0},
      {-1, ControlKind::Label, "Имя индикатора", 0},
      {1006, ControlKind::Edit, "", 0},
      {1008, ControlKind::PushButton, "Чтение", 0},
      {1009, ControlKind::PushButton, "Проверка", 0},
      {1010, ControlKind::PushButton, "Запись", 0},
      {1001, ControlKind::Edit, "", kHidden},
      {1002, ControlKind::Spin, "", kHidden | kAutoBuddy},
      {1003, ControlKind::Edit, "", kHidden},
      {1004, ControlKind::Spin, "", kHidden | kAutoBuddy},
      {1005, ControlKind::DefPushButton, "Button1", kHidden},
      {1015, ControlKind::Radio, "Индикатор", kHidden | kGroup},
      {1016, ControlKind::Radio, "Выход A", kHidden},
      {1017, ControlKind::Radio, "Выход B", kHidden},
      {1018, ControlKind::Radio, "Выход C", kHidden},
  };
  ASSERT_NO_FATAL_FAILURE(vqd::test::ExpectTemplateRows(t, rows));
  // The initial data: the port names and the full list with the Latin
  // "Uф.cp".
  EXPECT_EQ(t.controls[8].items, (QStringList{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "НЕТ"}));
  EXPECT_EQ(t.controls[1].items.size(), 39);
  EXPECT_EQ(t.controls[1].items[3], "Uф.cp");
  EXPECT_EQ(t.controls[1].items[38], "----");
}

// Each test gets a machine registry of its own.
class TalvikDlgTest : public ::testing::Test {
 protected:
  fs::path KeyFile() const { return fs::path(registry_.Path()) / "Software" / "ConfVQD_LED.reg"; }
  // Overwrites the whole key file, so the key then holds this one value; it has to run before the
  // dialog under test starts.
  void StoreValue(const std::string& line) {
    fs::create_directories(KeyFile().parent_path());
    std::ofstream(KeyFile()) << line << "\n";
  }
  // Tells a key that cannot be created from one without the value, so a failed expectation shows
  // which of the two happened.
  std::string StoredPort() {
    vqd::RegistryKey key;
    std::string value;
    if (!key.Create(vqd::RegistryHive::LocalMachine, kPortRegistryKey)) return "<no key>";
    return key.QueryString(kPortRegistryValue, value, 100) ? value : "<none>";
  }
  std::vector<QString> Lines() { return LinesShown(d); }

  // The order of these members matters: the folder exists before the variable points to it, and
  // the dialog comes last, so it is built after and destroyed before the registry and the
  // interface it uses.
  vqd::test::TempDir registry_;
  vqd::test::ScopedEnv env_{vqd::kMachineRegistryVariable, registry_.Path()};
  ScriptedUi ui;
  ScopedUi scope{&ui};
  CTalvikDlg d;
};

TEST_F(TalvikDlgTest, FirstStartShowsUaUbUcOnCom1AndRemembersIt) {
  d.Create();
  EXPECT_EQ(d.windowTitle(), "Talvik 4");
  EXPECT_EQ(Lines(), (std::vector<QString>{"Ua", "Ub", "Uc"}));
  for (int id = IDC_LINE1; id <= IDC_LINE3; ++id) EXPECT_EQ(d.Combo(id)->GetCount(), 39);
  EXPECT_EQ(d.Combo(IDC_LINE1)->GetLBText(3), "Uф.cp");
  EXPECT_EQ(d.GetDlgItemText(IDC_PORT), "COM1");
  EXPECT_EQ(d.m_strPort, "COM1");
  // The default is written back at once, without the user choosing a port.
  EXPECT_EQ(StoredPort(), "COM1");
  EXPECT_EQ(d.GetDlgItemText(IDC_NAME), "None");
  EXPECT_EQ(d.m_nOutput, 0);
  EXPECT_EQ(d.IsDlgButtonChecked(IDC_OUTPUT_INDICATOR), 1);
  EXPECT_EQ(d.IsDlgButtonChecked(IDC_REDUCED_LIST), 0);
  EXPECT_FALSE(d.m_bCheckMode);
  EXPECT_EQ(d.Spin(IDC_ADDRESS_SPIN)->Upper(), 247);
  EXPECT_EQ(d.Spin(IDC_HEX_SPIN)->Upper(), 0xFFFF);
  // The address field stands right before this spin in the template, and auto-buddy pairs a spin
  // with the control ahead of it; a control put between them would break the pair.
  EXPECT_EQ(d.Spin(IDC_ADDRESS_SPIN)->GetBuddy(), d.Edit(IDC_ADDRESS));
  EXPECT_FALSE(d.IsWindowVisible(IDC_ADDRESS));
  EXPECT_FALSE(d.IsWindowVisible(IDC_OUTPUT_B));
  EXPECT_FALSE(d.windowIcon().isNull());
  ASSERT_EQ(d.SystemMenu().size(), 2u);
  EXPECT_EQ(d.SystemMenu()[1].command, IDM_ABOUTBOX);
  EXPECT_EQ(d.SystemMenu()[1].text, "&About Talvik...");
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(TalvikDlgTest, RememberedPortCases) {
  struct Case {
    const char* stored;  // the key file's line; nullptr: no file
    const char* port;
    const char* shown;
    const char* storedAfter;
  };
  // The length limit does not count UTF-8 bytes: COM10 with five is too long, while НЕТ takes six
  // bytes for its three characters and is kept. A value of the wrong type is treated like a
  // missing one and replaced by COM1.
  const Case cases[] = {
      {"\"COM port\"=sz:\"COM4\"", "COM4", "COM4", "COM4"},
      {"\"COM port\"=sz:\"com3\"", "com3", "COM3", "com3"},   // the item is found ignoring case
      {"\"COM port\"=sz:\"COM9\"", "COM9", "", "COM9"},       // used, but no item shows it
      {"\"COM port\"=sz:\"COM10\"", "COM1", "COM1", "COM1"},  // too long: replaced
      {"\"COM port\"=dword:00000003", "COM1", "COM1", "COM1"},
      {"\"COM port\"=sz:\"НЕТ\"", "НЕТ", "НЕТ", "НЕТ"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    StoreValue(c.stored);
    CTalvikDlg dlg;
    dlg.Create();
    EXPECT_EQ(dlg.m_strPort, c.port);
    EXPECT_EQ(dlg.GetDlgItemText(IDC_PORT), c.shown);
    EXPECT_EQ(StoredPort(), c.storedAfter);
  }
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(TalvikDlgTest, PortChoiceIsRemembered) {
  d.Create();
  vqd::test::UserSelect(d.m_cbPort, 5);
  EXPECT_EQ(d.m_strPort, "COM6");
  EXPECT_EQ(StoredPort(), "COM6");
  vqd::test::UserSelect(d.m_cbPort, 8);
  EXPECT_EQ(d.m_strPort, "НЕТ");
  EXPECT_EQ(StoredPort(), "НЕТ");
  CTalvikDlg again;
  again.Create();
  EXPECT_EQ(again.GetDlgItemText(IDC_PORT), "НЕТ");
}

// Without the rights to the machine's registry the program starts with
// COM1 and remembers nothing, silently.
TEST_F(TalvikDlgTest, WithoutRegistryRightsComOneAndNothingRemembered) {
  // A plain file in place of the folder makes creating the key beneath it fail, which stands in
  // for missing rights.
  fs::remove_all(registry_.Path());
  std::ofstream(registry_.Path()) << "no folder";
  d.Create();
  EXPECT_EQ(d.m_strPort, "COM1");
  EXPECT_EQ(d.GetDlgItemText(IDC_PORT), "COM1");
  vqd::test::UserSelect(d.m_cbPort, 2);
  EXPECT_EQ(d.m_strPort, "COM3");
  CTalvikDlg again;
  again.Create();
  // COM3 was in use for the first dialog but not stored, so the next start falls back to COM1.
  EXPECT_EQ(again.m_strPort, "COM1");
  EXPECT_TRUE(ui.messages.empty());
  fs::remove(registry_.Path());
}

TEST_F(TalvikDlgTest, ReducedListAndBack) {
  d.Create();
  // Position 20 does not exist in the reduced list of 11 items; switching puts all lines back to
  // the first three items instead of carrying a selection over.
  vqd::test::UserSelect(d.m_cbLine[0], 20);
  d.Button(IDC_REDUCED_LIST)->click();
  EXPECT_TRUE(d.m_bReduced);
  for (int id = IDC_LINE1; id <= IDC_LINE3; ++id) EXPECT_EQ(d.Combo(id)->GetCount(), 11);
  EXPECT_EQ(Lines(), (std::vector<QString>{"Ua", "Ub", "Uc"}));
  EXPECT_EQ(d.Combo(IDC_LINE1)->GetLBText(3), "Uф.ср");
  EXPECT_EQ(d.Combo(IDC_LINE1)->GetLBText(5), "Uab");
  EXPECT_EQ(d.Combo(IDC_LINE1)->GetLBText(10), "----");
  d.Button(IDC_REDUCED_LIST)->click();
  EXPECT_FALSE(d.m_bReduced);
  for (int id = IDC_LINE1; id <= IDC_LINE3; ++id) EXPECT_EQ(d.Combo(id)->GetCount(), 39);
  EXPECT_EQ(Lines(), (std::vector<QString>{"Ua", "Ub", "Uc"}));
  EXPECT_EQ(d.Combo(IDC_LINE1)->GetLBText(3), "Uф.ср");  // now with Cyrillic letters
  EXPECT_NE(d.Combo(IDC_LINE1)->GetLBText(3), "Uф.cp");
}

TEST_F(TalvikDlgTest, EnterFormatsTheHexFieldAndNeverCloses) {
  d.Create();
  ASSERT_TRUE(vqd::test::ShowActive(&d));
  // Hex digits are upper-cased and padded to four, with 0x before and a blank after; four is a
  // minimum, so 12345 keeps all five. The field's own output reads back unchanged, and text
  // without a hex number counts as 0.
  const std::pair<const char*, const char*> cases[] = {
      {"1f", "0x001F "}, {"0x0026 ", "0x0026 "}, {"zz", "0x0000 "}, {"", "0x0000 "}, {"12345", "0x12345 "}};
  for (const auto& [typed, shown] : cases) {
    d.SetDlgItemText(IDC_HEX, typed);
    // The key goes to another field, which shows that Enter formats the hex field without it
    // having the focus.
    d.SetItemFocus(IDC_NAME);
    QTest::keyClick(d.Edit(IDC_NAME), Qt::Key_Return);
    EXPECT_EQ(d.GetDlgItemText(IDC_HEX), shown) << typed;
    EXPECT_TRUE(d.isVisible());
  }
  Notification n;
  n.id = IDC_HEX_SPIN;
  n.code = UDN_DELTAPOS;
  // Preset to 1 so that the 0 below must come from the handler; for this notification 0 lets the
  // change go ahead.
  n.result = 1;
  d.OnDeltaposHexSpin(n);
  EXPECT_EQ(n.result, 0);
  QTest::keyClick(&d, Qt::Key_Escape);
  EXPECT_FALSE(d.isVisible());
}

TEST_F(TalvikDlgTest, AboutBoxFromTheWindowMenu) {
  d.Create();
  d.OnSysCommand(IDM_ABOUTBOX, 0);
  ASSERT_EQ(ui.modals.size(), 1u);
  EXPECT_EQ(ui.modals[0].templateId, IDD_ABOUTBOX);
  EXPECT_EQ(ui.modals[0].caption, "About Talvik");
  const DialogTemplate t = AboutBoxTemplate(TalvikAboutTexts());
  EXPECT_EQ(t.fontName, "MS Shell Dlg");
  EXPECT_EQ(t.cx, 232);
  EXPECT_EQ(t.cy, 57);
  EXPECT_EQ(t.controls[1].text, "Talvik 4 Version 1.0");
}

TEST(TalvikApp, RunsTheDialogAsMainWindowAndEnds) {
  vqd::test::TempDir registry;
  vqd::test::ScopedEnv env(vqd::kMachineRegistryVariable, registry.Path());
  ScriptedUi ui;
  ScopedUi scope(&ui);
  // Runs in place of the user while the dialog is modal, when the main window pointer must refer
  // to it; the returned IDCANCEL ends the dialog.
  ui.onModal = [](Dialog& d) {
    EXPECT_EQ(d.TemplateId(), 102);
    EXPECT_EQ(theApp.m_pMainWnd, &d);
    return IDCANCEL;
  };
  // False tells the framework not to start a message loop: the program is over once the dialog
  // ends.
  EXPECT_FALSE(theApp.InitInstance());
  EXPECT_EQ(ui.modals.size(), 1u);
  EXPECT_EQ(theApp.m_pMainWnd, nullptr);
  EXPECT_EQ(theApp.ProgramName(), "Talvik");
}

}  // namespace
