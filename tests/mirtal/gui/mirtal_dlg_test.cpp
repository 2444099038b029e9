/*
 * Builds the main dialog in memory and checks its start state, the choice of the PC port, the
 * keyboard, the data exchange, the modal boxes and the application's start. A test calls Open,
 * then reads the dialog's members and its controls by numeric id. Message boxes and modal dialogs
 * go to a scripted user, which records them and can run a handler in place of the modal loop. The
 * registry is read from a folder named by an environment variable, so a stored port has to be
 * written before the dialog opens.
 */
#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "common/core/registry.h"
#include "common/gui/about_box.h"
#include "common/gui/data_exchange.h"
#include "common/gui/scripted_ui.h"
#include "mirtal/gui/mirtal_app.h"
#include "mirtal/gui/mirtal_dlg.h"
#include "tests/support/gui_test_util.h"

namespace {

using namespace vqd::gui;

// Each test gets its own registry folder and a scripted user.
class MirtalDlgTest : public ::testing::Test {
 protected:
  // Members are initialised in the order of their declaration, so home_ exists by the time its
  // path is read here. Declaring env_ above home_ would read an unbuilt object.
  MirtalDlgTest() : env_("XDG_CONFIG_HOME", home_.Path()) {}

  // The returned reference lasts until the next Open or dlg_.reset(). Without a reset in between,
  // the new dialog is built before the assignment destroys the old one, so both exist for a
  // moment.
  CMirtalDlg& Open() {
    dlg_ = std::make_unique<CMirtalDlg>();
    dlg_->Create();
    return *dlg_;
  }
  // An empty result stands for two cases: the key cannot be created, or the value cannot be read
  // as a string. Comparing it with a port name fails in both.
  static std::optional<std::string> StoredPort() {
    vqd::RegistryKey key;
    std::string value;
    if (!key.Create(vqd::RegistryHive::CurrentUser, "Software\\MirtalParam")) return std::nullopt;
    if (!key.QueryString("COM port", value, 100)) return std::nullopt;
    return value;
  }
  // Call it before Open, since the dialog reads the port while it is being built. A failed ASSERT
  // leaves only this helper, and the calling test goes on.
  static void StorePort(const std::string& value) {
    vqd::RegistryKey key;
    ASSERT_TRUE(key.Create(vqd::RegistryHive::CurrentUser, "Software\\MirtalParam"));
    ASSERT_TRUE(key.SetString("COM port", value));
  }

  vqd::test::TempDir home_;
  vqd::test::ScopedEnv env_;
  ScriptedUi ui;
  // Holds the address of ui, so it has to be declared after ui and is destroyed before it.
  ScopedUi scope{&ui};
  // Declared last and therefore destroyed first, while the scripted user and the registry folder
  // are still in place.
  std::unique_ptr<CMirtalDlg> dlg_;
};

TEST_F(MirtalDlgTest, MembersAfterInitialisation) {
  CMirtalDlg& d = Open();
  EXPECT_EQ(d.m_crText, QColor(0, 0, 0));
  EXPECT_EQ(d.m_crFourWireOnly, QColor(255, 0, 0));
  EXPECT_EQ(d.m_nProgressPos, 0);
  EXPECT_FALSE(d.m_bExcludePfDpf);
  // The port has already been read from the registry at this point; the key must not stay open
  // afterwards.
  EXPECT_FALSE(d.m_regKey.IsOpen());
  EXPECT_EQ(d.m_hDialogFont, d.font());
  // The flags are joined into one condition, so a single set flag fails the check without saying
  // which one it was.
  EXPECT_FALSE(d.m_bWriting || d.m_bRetried || d.m_bClockSync || d.m_bVerify || d.m_bLegacyDevice);
  EXPECT_FALSE(d.m_bExtendedProtocol || d.m_bServiceSession || d.m_bPasswordSent || d.m_bEthernet || d.m_bMappedModel);
  EXPECT_TRUE(d.ImageBuffer.empty() && d.FrameBuffer.empty() && d.Registers.hiddenFlags.empty());
  EXPECT_TRUE(d.Registers.templates.empty() && d.RatioBlock.empty() && d.SetpointWords.empty() && d.ReverseFlags.empty());
  EXPECT_EQ(d.m_nModel, 0);
  EXPECT_EQ(d.m_nWiring, 16);
  EXPECT_EQ(d.m_nProtocol1, 255);  // decoded from 0x15
  EXPECT_EQ(d.m_nProtocol2, 4);
  EXPECT_EQ(d.m_nAsduAddressSize, 1);
  EXPECT_EQ(d.m_nIoaSize, 2);
  EXPECT_EQ(d.m_nCotSize, 1);
  EXPECT_EQ(d.m_nAsduType, 10);
  EXPECT_EQ(d.m_strPort, "COM1");
  EXPECT_FALSE(d.m_port.IsOpen());
  EXPECT_TRUE(d.m_bInitDone);
  EXPECT_FALSE(d.m_lastSpinStep.has_value());
  EXPECT_EQ(d.NominalPresetIndex, 0);
  EXPECT_EQ(d.ScaleRecords, std::vector<uint8_t>(120, 0));
  EXPECT_EQ(d.m_nTransferMode, 0);
  EXPECT_EQ(d.m_strConfigFileName, "");
  EXPECT_EQ(d.m_nCellSize, 2);
  EXPECT_EQ(d.m_nCyclicPeriod, 250u);
  EXPECT_EQ(d.m_nTcpPort, 80u);
  EXPECT_EQ(d.m_nWiringRadio, -1);
  EXPECT_EQ(d.m_nAddress1, 1u);
  EXPECT_EQ(d.m_nAddress2, 2u);
  EXPECT_FALSE(d.m_bE5Fc0 || d.m_bE5Fc11 || d.m_bE5Fc9 || d.m_bCyclic);
  EXPECT_TRUE(d.m_bReturnAsdu);
  EXPECT_FALSE(d.m_hIcon.isNull());
  EXPECT_FALSE(d.windowIcon().isNull());
  EXPECT_EQ(d.m_controlPointers.size(), 35u);
  // The count alone would miss a pointer filed under the wrong id, so each entry is compared with
  // a fresh lookup.
  for (const auto& [id, w] : d.m_controlPointers) EXPECT_EQ(w, d.Item(id)) << id;
  // The control objects are attached.
  EXPECT_EQ(d.m_cbComPort, d.Combo(1023));
  EXPECT_EQ(d.m_list, d.List(1027));
  EXPECT_EQ(d.m_ipGateway, d.IpAddress(1073));
  // The six ratio edits have the ids 1046 to 1051, so index 5 belongs to 1046 + 5 = 1051.
  EXPECT_EQ(d.m_editRatio[5], d.Edit(1051));
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(MirtalDlgTest, ControlsAfterInitialisation) {
  CMirtalDlg& d = Open();
  auto sel = [&](int id) { return d.Combo(id)->GetSelText().toStdString(); };
  // Port 1 from 0x15, port 2 from 0xC7.
  EXPECT_EQ(sel(1017), "9600");
  EXPECT_EQ(sel(1021), "2");
  EXPECT_EQ(sel(1019), "НЕТ");
  EXPECT_EQ(sel(1039), "19200");
  EXPECT_EQ(sel(1054), "1");
  EXPECT_EQ(sel(1052), "ЧЕТ");
  EXPECT_EQ(sel(1023), "COM1");
  EXPECT_EQ(sel(1031), "1");
  EXPECT_EQ(sel(1032), "2");
  EXPECT_EQ(sel(1033), "1");
  // An index of -1 means that no item is selected.
  EXPECT_EQ(d.Combo(1034)->GetCurSel(), -1);
  // "MODBUS ASCII" and "ExtDev" were chosen, then the RS-485 reset emptied
  // both protocol lists until a device or a file fills them.
  EXPECT_EQ(d.Combo(1029)->GetCount(), 0);
  EXPECT_EQ(d.Combo(1055)->GetCount(), 0);

  EXPECT_EQ(d.GetDlgItemText(1004), "2");
  EXPECT_EQ(d.GetDlgItemText(1012), "1");
  EXPECT_EQ(d.GetDlgItemText(1057), "2");
  EXPECT_EQ(d.GetDlgItemText(1075), "250");
  EXPECT_EQ(d.GetDlgItemText(1078), "80");
  EXPECT_EQ(d.GetDlgItemText(1028), "");
  for (int id = 1046; id <= 1051; ++id) EXPECT_EQ(d.GetDlgItemText(id), "1") << id;
  EXPECT_EQ(d.IsDlgButtonChecked(1014), 1);
  EXPECT_EQ(d.IsDlgButtonChecked(1015), 0);
  // Neither button may be checked: a sum of 0 rules out both at once.
  EXPECT_EQ(d.IsDlgButtonChecked(1037) + d.IsDlgButtonChecked(1038), 0);
  EXPECT_EQ(d.IsDlgButtonChecked(1045), 1);
  EXPECT_EQ(d.IsDlgButtonChecked(1081), 0);
  EXPECT_EQ(d.GroupBox(1077)->title(), "RS-485");

  // Starting at -1 makes the checks fail if GetRange leaves either value unwritten.
  int lo = -1, hi = -1;
  d.Progress(1024)->GetRange(lo, hi);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 700);
  EXPECT_EQ(d.Progress(1024)->GetPos(), 0);

  // The buddy is the edit that the spin drives. The range of 0 to 255 on edit 1004 equals the
  // limit that the data exchange enforces for the same edit.
  const struct {
    int id, lower, upper, buddy;
  } spins[] = {{1036, 0, 255, 1004}, {1011, 0, 247, 1012}, {1058, 0, 247, 1057}};
  for (const auto& s : spins) {
    EXPECT_EQ(d.Spin(s.id)->Lower(), s.lower) << s.id;
    EXPECT_EQ(d.Spin(s.id)->Upper(), s.upper) << s.id;
    EXPECT_EQ(d.Spin(s.id)->GetBuddy(), d.Edit(s.buddy)) << s.id;
  }

  const struct {
    const char* heading;
    int width;
  } columns[] = {{"Имя регистра", 276}, {"Адрес", 65},     {"Байт", 40},      {"K1,K2,K3", 58}, {"ID гр.", 40},
                 {"Уставка < ", 70},    {"Уставка > ", 70}, {"Ном. знач", 64}, {"Ед. изм", 52},  {"Реверс", 51}};
  ListView* list = d.List(1027);
  // Stops the test on a wrong count, since the loop below reads ten columns from the list and from
  // the table.
  ASSERT_EQ(list->GetColumnCount(), 10);
  for (int c = 0; c < 10; ++c) {
    EXPECT_EQ(list->GetColumnHeading(c).toStdString(), columns[c].heading);
    // The platform's pixels, grown with the dialog's font.
    EXPECT_EQ(list->GetColumnWidth(c), d.Units().FromPlatformX(columns[c].width)) << c;
  }
  EXPECT_EQ(list->GetItemCount(), 0);

  // Enabling: by style for the ratio labels and the port-2 line controls,
  // by the enable call for the IP controls and the port-2 address.
  const struct {
    // The state alone is not enough: 1039 and 1031 are both disabled, but the first by a style
    // change and the second by its template. Recording the source tells the two apart.
    int id;
    bool enabled;
    EnableSource how;
  } states[] = {
      {1062, false, EnableSource::Style},   {1063, false, EnableSource::Style},  {1039, false, EnableSource::Style},
      {1054, false, EnableSource::Style},   {1052, false, EnableSource::Style},  {1055, false, EnableSource::Style},
      {1061, false, EnableSource::Style},   {1058, false, EnableSource::Style},  {1057, false, EnableSource::Window},
      {1046, false, EnableSource::Window},  {1049, false, EnableSource::Window}, {1071, false, EnableSource::Window},
      {1072, false, EnableSource::Window},  {1073, false, EnableSource::Window}, {1078, false, EnableSource::Window},
      {1017, true, EnableSource::Template}, {1012, true, EnableSource::Template}, {1031, false, EnableSource::Template},
      {1074, false, EnableSource::Template}, {1028, false, EnableSource::Template},
  };
  for (const auto& s : states) {
    EXPECT_EQ(d.IsWindowEnabled(s.id), s.enabled) << s.id;
    EXPECT_EQ(d.LastEnableChange(s.id), s.how) << s.id;
  }

  EXPECT_EQ(d.GetFocusId(), 1012);
  // Has to stop the test on failure, because both entries are indexed below.
  ASSERT_EQ(d.SystemMenu().size(), 2u);
  EXPECT_EQ(d.SystemMenu()[0].command, 0u);
  EXPECT_EQ(d.SystemMenu()[1].command, IDM_ABOUTBOX);
  EXPECT_EQ(d.SystemMenu()[1].text, "&About Mirtal 4");
}

// The remembered PC port.
struct PortCase {
  const char* name;
  // Runs after the case has its own registry folder and before the dialog opens.
  std::function<void()> setup;
  std::string port;         // m_strPort
  int selection;            // combo 1023
  // What the registry holds once the dialog is open, which can differ from what setup wrote.
  std::optional<std::string> stored;  // "COM port" afterwards
};

// The length limit shows in two neighbouring cases: "COM123456" has nine characters and is kept,
// "COM1234567" has ten and gives way to COM1. A rejected value is also overwritten in the
// registry, whereas "COM12", which has no list item, is kept in both places with nothing selected.
TEST_F(MirtalDlgTest, RememberedPortCases) {
  const PortCase cases[] = {
      {"first start", [] {}, "COM1", 0, "COM1"},
      {"COM7", [] { StorePort("COM7"); }, "COM7", 6, "COM7"},
      {"no item begins with it", [] { StorePort("COM12"); }, "COM12", -1, "COM12"},
      {"НЕТ", [] { StorePort("НЕТ"); }, "НЕТ", 8, "НЕТ"},
      {"longest that fits", [] { StorePort("COM123456"); }, "COM123456", -1, "COM123456"},
      {"too long", [] { StorePort("COM1234567"); }, "COM1", 0, "COM1"},
      {"not a text",
       [] {
         vqd::RegistryKey key;
         ASSERT_TRUE(key.Create(vqd::RegistryHive::CurrentUser, "Software\\MirtalParam"));
         ASSERT_TRUE(key.SetDword("COM port", 7));
       },
       "COM1", 0, "COM1"},
  };
  for (const PortCase& c : cases) {
    SCOPED_TRACE(c.name);
    vqd::test::TempDir home;
    // Hides the fixture's folder for this pass. With a shared folder, the port stored by one case
    // would be found by the next, and "first start" would depend on its place in the table.
    vqd::test::ScopedEnv env("XDG_CONFIG_HOME", home.Path());
    c.setup();
    CMirtalDlg& d = Open();
    EXPECT_EQ(d.m_strPort, c.port);
    EXPECT_EQ(d.Combo(1023)->GetCurSel(), c.selection);
    EXPECT_EQ(StoredPort(), c.stored);
    EXPECT_FALSE(d.m_regKey.IsOpen());
    EXPECT_TRUE(ui.messages.empty());
    // The dialog has to go before env and home, which end with this pass.
    dlg_.reset();
  }
}

TEST_F(MirtalDlgTest, WithoutARegistryThePortIsCom1AndNothingIsShown) {
  // The configuration folder is a file: no key can be created.
  const std::string blocker = home_.Path() + "/file";
  // The temporary stream closes at the end of the statement, so the file is on disk before the
  // variable points at it.
  std::ofstream(blocker) << "x";
  vqd::test::ScopedEnv env("XDG_CONFIG_HOME", blocker);
  CMirtalDlg& d = Open();
  EXPECT_EQ(d.m_strPort, "COM1");
  EXPECT_EQ(d.Combo(1023)->GetSelText(), "COM1");
  // A choice normally goes to the registry as well. Here that cannot work, and the member must
  // still follow the list, without a message.
  vqd::test::UserSelect(d.Combo(1023), 2);
  EXPECT_EQ(d.m_strPort, "COM3");
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_TRUE(std::filesystem::is_regular_file(blocker));
}

TEST_F(MirtalDlgTest, ChoosingAPortStoresIt) {
  CMirtalDlg& d = Open();
  // Indices start at 0 with COM1, so index 4 is COM5; НЕТ is at index 8.
  vqd::test::UserSelect(d.Combo(1023), 4);
  EXPECT_EQ(d.m_strPort, "COM5");
  EXPECT_EQ(StoredPort(), "COM5");
  vqd::test::UserSelect(d.Combo(1023), 8);
  EXPECT_EQ(d.m_strPort, "НЕТ");
  EXPECT_EQ(StoredPort(), "НЕТ");
  EXPECT_FALSE(d.m_regKey.IsOpen());
  // The first dialog is gone before the second is built, so the selection checked below has to
  // come from the registry.
  dlg_.reset();
  // The next start selects it again.
  EXPECT_EQ(Open().Combo(1023)->GetSelText(), "НЕТ");
}

TEST_F(MirtalDlgTest, EnterMovesTheFocusToTheListAndNeverCloses) {
  CMirtalDlg& d = Open();
  // Key events and focus depend on an active window, so the test stops here if the dialog does not
  // become active.
  ASSERT_TRUE(vqd::test::ShowActive(&d));
  // Edit 1078 starts disabled, so the loop also covers Enter sent to a control that does not
  // accept typing.
  for (int id : {1012, 1004, 1078}) {
    d.SetItemFocus(id);
    QTest::keyClick(d.Item(id), Qt::Key_Return);
    EXPECT_EQ(d.GetFocusId(), 1027) << id;
  }
  d.Button(1)->click();  // the hidden OK button
  EXPECT_TRUE(d.isVisible());
  // A result of 0 means that the dialog has not been ended.
  EXPECT_EQ(d.result(), 0);
  // Esc closes.
  QTest::keyClick(d.Item(1027), Qt::Key_Escape);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(d.result(), IDCANCEL);
}

TEST_F(MirtalDlgTest, ACellSizeAbove255ShowsTheFrameworksMessage) {
  CMirtalDlg& d = Open();
  {
    // The cell-size handler corrects every text it sees; this one reaches
    // the exchange unseen.
    const QSignalBlocker quiet(d.Edit(1004));
    d.Edit(1004)->setText("300");
  }
  d.SetDlgItemText(1075, "500");  // bound after the cell size
  // The exchange stops at the first field it refuses. The cell size fails, so the valid 500 in the
  // field bound after it is not taken either, and both members keep their old values.
  EXPECT_FALSE(d.UpdateData(true));
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Введите целое число от 0 до 255.");
  EXPECT_EQ(ui.messages[0].caption, "Mirtal");
  EXPECT_EQ(ui.messages[0].Icon(), MB_ICONEXCLAMATION);
  EXPECT_EQ(d.m_nCellSize, 2);
  EXPECT_EQ(d.m_nCyclicPeriod, 250u);
  // The refused field gets the focus, so that the user can correct it.
  EXPECT_EQ(d.GetFocusId(), 1004);

  // The hidden default button takes the controls the same way.
  d.SetDlgItemText(1004, "4");
  {
    // The address handler corrects what it sees; this text reaches the
    // exchange unseen.
    const QSignalBlocker quiet(d.Edit(1012));
    d.Edit(1012)->setText("x");
  }
  d.SendCommand(1060, BN_CLICKED);
  ASSERT_EQ(ui.messages.size(), 2u);
  EXPECT_EQ(ui.messages[1].text, "Введите положительное целое число.");
  // A failed exchange is not rolled back: the cell size is bound before the address, so its 4 is
  // already stored when the "x" is refused.
  EXPECT_EQ(d.m_nCellSize, 4);
  EXPECT_EQ(d.m_nAddress1, 1u);
}

TEST_F(MirtalDlgTest, AddressSpinStepIsRecorded) {
  CMirtalDlg& d = Open();
  d.Spin(1011)->UpButton()->click();
  ASSERT_TRUE(d.m_lastSpinStep.has_value());
  EXPECT_EQ(d.m_lastSpinStep->spinId, 1011);
  // The recorded position is the value before the step: 1 with a delta of 1 gives the 2 shown in
  // the edit.
  EXPECT_EQ(d.m_lastSpinStep->position, 1);
  EXPECT_EQ(d.m_lastSpinStep->delta, 1);
  EXPECT_EQ(d.GetDlgItemText(1012), "2");
  // The second address spin starts disabled, and a click on a button in a disabled control has no
  // effect.
  d.EnableByStyle(1058, true);
  d.Spin(1058)->DownButton()->click();
  EXPECT_EQ(d.m_lastSpinStep->spinId, 1058);
  EXPECT_EQ(d.m_lastSpinStep->position, 2);
  EXPECT_EQ(d.m_lastSpinStep->delta, -1);
}

TEST_F(MirtalDlgTest, TheAboutBoxOpensFromTheWindowMenu) {
  CMirtalDlg& d = Open();
  std::vector<QString> texts;
  // Runs in place of the modal loop. The click on OK sets the result, which is then handed back as
  // the outcome of the modal call.
  ui.onModal = [&](Dialog& about) {
    for (QWidget* w : about.Controls())
      if (auto* l = qobject_cast<QLabel*>(w)) texts.push_back(l->text());
    EXPECT_FALSE(qobject_cast<QLabel*>(about.Controls()[0])->pixmap().isNull());
    about.Button(IDOK)->click();
    return about.result();
  };
  d.OnSysCommand(IDM_ABOUTBOX, 0);
  d.OnSysCommand(IDM_ABOUTBOX | 0x3, 0);  // the low bits are the platform's
  // Both openings add to texts, so the indices below refer to the first one.
  ASSERT_EQ(ui.modals.size(), 2u);
  EXPECT_EQ(ui.modals[0].templateId, 100);
  EXPECT_EQ(ui.modals[0].caption, "About Mirtal 4");
  EXPECT_EQ(ui.modals[0].result, IDOK);
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts[1], "Mirtal 4 Version 1.0");
  EXPECT_EQ(texts[2], kAboutSecondLine);
  // Closing the about box must leave the main dialog open.
  EXPECT_EQ(d.result(), 0);

  // Other window commands go to the base.
  d.OnSysCommand(SC_CLOSE, 0);
  EXPECT_EQ(d.result(), IDCANCEL);
}

TEST_F(MirtalDlgTest, InitInstanceRunsTheMainDialogAndEnds) {
  int runs = 0;
  ui.onModal = [&](Dialog& main) {
    ++runs;
    // The cast to a reference throws if another dialog is shown, which fails the test.
    auto& d = dynamic_cast<CMirtalDlg&>(main);
    EXPECT_TRUE(d.m_bInitDone);
    EXPECT_EQ(theApp.m_pMainWnd, &d);
    return IDCANCEL;
  };
  // The whole run of the dialog happens inside this call; false tells the framework not to enter
  // its message loop.
  EXPECT_FALSE(theApp.InitInstance());
  EXPECT_EQ(runs, 1);
  // The pointer is cleared after the run, so that it does not outlast the dialog it named.
  EXPECT_EQ(theApp.m_pMainWnd, nullptr);
}

TEST_F(MirtalDlgTest, TheWakeUpReachesTheDialogAsItsHost) {
  CMirtalDlg& d = Open();
  // The calls go through the interface, as the wake-up code makes them, while the results are read
  // from the dialog itself.
  mirtal::ServiceModeHost& host = d;
  host.SetEthernet(true);
  EXPECT_TRUE(d.m_bEthernet);
  host.EnableIpControls(true);
  for (int id : {1071, 1072, 1073, 1078}) EXPECT_TRUE(d.IsWindowEnabled(id)) << id;
  host.FillProtocolCombos();
  EXPECT_EQ(d.GroupBox(1061)->title(), "Ethernet");
  EXPECT_EQ(d.Combo(1055)->GetSelText(), "MODBUS TCP/IP");
  EXPECT_EQ(d.Combo(1029)->GetCount(), 4);
  // Takes the dialog back to its state after opening: an empty protocol list and the RS-485 title.
  host.ResetPortControls();
  EXPECT_EQ(d.Combo(1029)->GetCount(), 0);
  EXPECT_EQ(d.GroupBox(1077)->title(), "RS-485");
}

}  // namespace
