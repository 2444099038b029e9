// The main dialog's port and protocol settings, driven through its
// controls: protocol choices by model variant, address limits with their
// messages, the address spins, the IEC field sizes and defaults, the baud
// limit of older models, the line-mode bytes, the ratios and the wiring.
#include <QAccessible>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/gui/scripted_ui.h"
#include "mirtal/gui/mirtal_dlg.h"
#include "tests/support/gui_test_util.h"

namespace {

using namespace vqd::gui;

constexpr uint8_t kIec = 1, kExtDev = 4, kRtu = 0, kAscii = 255;

class PortsTest : public ::testing::Test {
 protected:
  PortsTest() : env_("XDG_CONFIG_HOME", home_.Path()) {}

  // The dialog with its protocol lists filled for a device, as the
  // service-mode entry leaves them.
  CMirtalDlg& Ready(int model, bool ethernet = false, bool extended = false) {
    dlg_ = std::make_unique<CMirtalDlg>();
    dlg_->Create();
    dlg_->m_nModel = model;
    dlg_->m_bEthernet = ethernet;
    dlg_->m_bExtendedProtocol = extended;
    dlg_->FillProtocolCombos();
    dlg_->UpdateProtocolControls();
    return *dlg_;
  }

  // The user picks the item with this text.
  void Choose(int id, const std::string& text) {
    ComboBox* combo = dlg_->Combo(id);
    const int index = combo->FindStringExact(-1, QString::fromStdString(text));
    ASSERT_GE(index, 0) << text;
    vqd::test::UserSelect(combo, index);
  }

  // The user replaces the text of an edit key by key ("" empties it).
  void Type(int id, const std::string& text) {
    QLineEdit* edit = dlg_->Edit(id);
    edit->selectAll();
    if (text.empty()) QTest::keyClick(edit, Qt::Key_Backspace);
    else QTest::keyClicks(edit, QString::fromStdString(text));
  }

  // The user pastes a text over the whole edit: one change.
  void Paste(int id, const std::string& text) {
    QLineEdit* edit = dlg_->Edit(id);
    edit->selectAll();
    edit->insert(QString::fromStdString(text));
  }

  std::string Text(int id) const { return dlg_->GetDlgItemText(id).toStdString(); }

  void ExpectState(int id, bool enabled, EnableSource how) const {
    EXPECT_EQ(dlg_->IsWindowEnabled(id), enabled) << id;
    EXPECT_EQ(dlg_->LastEnableChange(id), how) << id;
  }

  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const MessageRecord& m : ui.messages) texts.push_back(m.text.toStdString());
    return texts;
  }

  vqd::test::TempDir home_;
  vqd::test::ScopedEnv env_;
  ScriptedUi ui;
  ScopedUi scope{&ui};
  std::unique_ptr<CMirtalDlg> dlg_;
};

// ---- protocol choice ---------------------------------------------------------

enum class Controls { kIec, kModbus, kExtDev };

struct ProtocolCase {
  int port;  // 1 or 2
  int model;
  bool ethernet;
  std::string chosen;
  uint8_t code;
  std::string shown;
  int transferMode;            // port 1; -1: left as it was (0 after init)
  std::optional<bool> cyclic;  // port 2: 1074..1076 enabled afterwards
  Controls controls;
};

TEST_F(PortsTest, ChoosingAProtocolFollowsTheModelVariant) {
  const ProtocolCase cases[] = {
      // Variant digits 1, 2, 5, 6 take every protocol as chosen.
      {1, 5991, false, "МЭК-101", kIec, "МЭК-101", -1, {}, Controls::kIec},
      {1, 5992, false, "MODBUS RTU", kRtu, "MODBUS RTU", 1, {}, Controls::kModbus},
      {1, 5995, false, "MODBUS ASCII", kAscii, "MODBUS ASCII", 0, {}, Controls::kModbus},
      // 0, 3, 4, 7 refuse IEC.
      {1, 5993, false, "МЭК-101", kAscii, "MODBUS ASCII", 0, {}, Controls::kModbus},
      {1, 0, false, "MODBUS RTU", kRtu, "MODBUS RTU", 1, {}, Controls::kModbus},
      // 8 and 9 swap: MODBUS gives IEC, IEC gives MODBUS ASCII.
      {1, 5998, false, "MODBUS RTU", kIec, "МЭК-101", -1, {}, Controls::kIec},
      {1, 5999, false, "MODBUS ASCII", kIec, "МЭК-101", -1, {}, Controls::kIec},
      {1, 5998, false, "МЭК-101", kAscii, "MODBUS ASCII", 0, {}, Controls::kModbus},
      // "ExtDev" (on port 1 only in the Ethernet variant) whatever the digit.
      {1, 5998, true, "ExtDev", kExtDev, "ExtDev", -1, {}, Controls::kExtDev},
      {2, 5998, false, "ExtDev", kExtDev, "ExtDev", -1, false, Controls::kExtDev},
      {2, 5995, false, "МЭК-101", kIec, "МЭК-101", -1, false, Controls::kIec},
      {2, 5994, false, "МЭК-101", kAscii, "MODBUS ASCII", -1, false, Controls::kModbus},
      {2, 5999, false, "MODBUS RTU", kIec, "МЭК-101", -1, false, Controls::kIec},
      // The Ethernet port: IEC 60870-5-104 or MODBUS TCP/IP.
      {2, 5992, true, "МЭК-104", kIec, "МЭК-104", -1, true, Controls::kIec},
      {2, 5992, true, "MODBUS TCP/IP", kRtu, "MODBUS TCP/IP", -1, false, Controls::kModbus},
      {2, 5993, true, "МЭК-104", kAscii, "MODBUS TCP/IP", -1, false, Controls::kModbus},
      {2, 5999, true, "MODBUS TCP/IP", kIec, "МЭК-104", -1, true, Controls::kIec},
  };
  for (const ProtocolCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.port) + " " + std::to_string(c.model) + (c.ethernet ? " Ethernet " : " ") + c.chosen);
    CMirtalDlg& d = Ready(c.model, c.ethernet, /*extended=*/c.port == 2);
    const int combo = c.port == 1 ? 1029 : 1055;
    Choose(combo, c.chosen);
    EXPECT_EQ(c.port == 1 ? d.m_nProtocol1 : d.m_nProtocol2, c.code);
    EXPECT_EQ(Text(combo), c.shown);
    if (c.port == 1) {
      EXPECT_EQ(d.m_nTransferMode, c.transferMode < 0 ? 0 : c.transferMode);
    }
    if (c.cyclic) {
      for (int id : {1074, 1075, 1076}) ExpectState(id, *c.cyclic, EnableSource::Window);
    }
    switch (c.controls) {
      case Controls::kIec:
        for (int id : {1031, 1032, 1033, 1034, 1041, 1043}) ExpectState(id, true, EnableSource::Style);
        break;
      case Controls::kModbus:
        ExpectState(1036, true, EnableSource::Style);
        ExpectState(1004, true, EnableSource::Window);
        break;
      case Controls::kExtDev: {
        const int line[] = {c.port == 1 ? 1017 : 1039, c.port == 1 ? 1021 : 1054, c.port == 1 ? 1019 : 1052};
        for (int id : line) ExpectState(id, false, EnableSource::Style);
        EXPECT_EQ(Text(line[0]), "19200");
        EXPECT_EQ(Text(line[1]), "1");
        EXPECT_EQ(Text(line[2]), "ЧЕТ");
        ExpectState(c.port == 1 ? 1012 : 1057, false, EnableSource::Window);
        ExpectState(c.port == 1 ? 1011 : 1058, false, EnableSource::Window);
        // A port on "ExtDev" makes the voltage ratio apply.
        EXPECT_TRUE(d.IsWindowEnabled(1046));
        break;
      }
    }
    if (c.port == 1 && c.controls != Controls::kIec) {
      for (int id : {1031, 1032, 1033, 1034, 1041, 1043}) ExpectState(id, false, EnableSource::Style);
    }
    if (c.port == 1 && c.controls == Controls::kIec) ExpectState(1004, false, EnableSource::Window);
    EXPECT_TRUE(ui.messages.empty());
  }
}

TEST_F(PortsTest, LeavingExtDevOnPort1EnablesItsLineAndAddressAgain) {
  CMirtalDlg& d = Ready(5991, /*ethernet=*/true);
  Choose(1029, "ExtDev");
  Choose(1029, "MODBUS RTU");
  EXPECT_EQ(d.m_nProtocol1, kRtu);
  for (int id : {1017, 1021, 1019}) ExpectState(id, true, EnableSource::Style);
  ExpectState(1012, true, EnableSource::Window);
  ExpectState(1011, true, EnableSource::Window);
  // The line keeps the ExtDev settings until the user changes them.
  EXPECT_EQ(d.EncodePort1Mode(), 0xC7);
  EXPECT_FALSE(d.IsWindowEnabled(1046));
}

TEST_F(PortsTest, ResetAndFillShowTheVariant) {
  CMirtalDlg& d = Ready(5992, /*ethernet=*/true);
  d.m_nProtocol2 = kIec;
  d.ResetPortControls();
  EXPECT_EQ(d.Combo(1029)->GetCount(), 0);
  EXPECT_EQ(d.Combo(1055)->GetCount(), 0);
  EXPECT_EQ(Text(1077), "RS-485");
  for (int id : {1039, 1054, 1052, 1055, 1061, 1058}) ExpectState(id, false, EnableSource::Style);
  for (int id : {1057, 1046, 1049}) ExpectState(id, false, EnableSource::Window);

  d.FillProtocolCombos();
  EXPECT_EQ(Text(1077), "RS-485");
  EXPECT_EQ(Text(1061), "Ethernet");
  EXPECT_EQ(d.Combo(1029)->GetCount(), 4);
  EXPECT_EQ(Text(1029), "MODBUS ASCII");
  EXPECT_EQ(d.Combo(1055)->GetCount(), 2);
  EXPECT_EQ(Text(1055), "МЭК-104");
  for (int id : {1074, 1075, 1076, 1057}) ExpectState(id, true, EnableSource::Window);
  for (int id : {1058, 1055, 1061}) ExpectState(id, true, EnableSource::Style);
  // The Ethernet port has no serial line: its combos stay as they were.
  for (int id : {1039, 1054, 1052}) ExpectState(id, false, EnableSource::Style);
  EXPECT_EQ(d.EncodePort2Mode(), 0xC7);

  d.m_bEthernet = false;
  d.ResetPortControls();
  d.FillProtocolCombos();
  EXPECT_EQ(Text(1077), "RS-485-1");
  EXPECT_EQ(Text(1061), "RS-485-2");
  EXPECT_EQ(d.Combo(1029)->GetCount(), 3);
  EXPECT_EQ(d.Combo(1055)->GetCount(), 4);
  EXPECT_EQ(Text(1055), "МЭК-101");
  for (int id : {1039, 1054, 1052, 1055, 1061, 1058}) ExpectState(id, true, EnableSource::Style);
  for (int id : {1074, 1075, 1076}) ExpectState(id, false, EnableSource::Window);

  d.EnableIpControls(true);
  for (int id : {1071, 1072, 1073, 1078}) ExpectState(id, true, EnableSource::Window);
}

// A protocol combo without a selection reads as an empty text: nothing
// fails, and the rules take it as no protocol.
TEST_F(PortsTest, AComboWithoutASelectionReadsAsAnEmptyText) {
  CMirtalDlg& d = Ready(5991);
  d.Combo(1029)->SetCurSel(-1);
  d.UpdateProtocolControls();
  for (int id : {1031, 1036}) ExpectState(id, false, EnableSource::Style);
  ExpectState(1017, true, EnableSource::Style);

  // Port 1's empty list is filled again (without "ExtDev") for its code.
  d.Combo(1029)->ResetContent();
  d.m_nProtocol1 = kExtDev;
  d.UpdateProtocolControls();
  EXPECT_EQ(d.Combo(1029)->GetCount(), 3);
  EXPECT_EQ(d.Combo(1029)->GetCurSel(), -1);

  // A selection change without a selection takes the "otherwise" row.
  d.SendCommand(1029, CBN_SELCHANGE);
  EXPECT_EQ(d.m_nProtocol1, kRtu);
  EXPECT_EQ(Text(1029), "MODBUS RTU");

  // The line-mode byte of a baud combo without a selection has baud code 0.
  d.Combo(1017)->SetCurSel(-1);
  EXPECT_EQ(d.EncodePort1Mode(), 0x90);
  EXPECT_TRUE(ui.messages.empty());
}

// ---- device address ------------------------------------------------------------

struct AddressCase {
  const char* setup;  // how the port's protocol is chosen
  int port;
  std::string typed;
  std::optional<std::string> message;
  std::string shown;
  bool paste = false;  // pasted instead of typed key by key
};

TEST_F(PortsTest, AddressLimitsShowTheirMessageOnce) {
  const AddressCase cases[] = {
      {"MODBUS", 1, "300", "Адрес устройства не должен превышать 247", "247"},
      {"MODBUS", 1, "247", {}, "247"},
      {"MODBUS", 1, "12", {}, "12"},
      {"MODBUS", 1, "", {}, "247"},
      {"MODBUS", 1, "0", {}, "247"},
      {"MODBUS", 1, "-3", {}, "247", /*paste=*/true},
      {"IEC", 1, "255", "Адрес устройства не должен превышать 254", "254"},
      {"IEC", 1, "0", {}, "0"},
      {"IEC", 1, "-1", {}, "254"},
      {"IEC 2", 1, "70000", "Адрес устройства не должен превышать 65534", "65534"},
      {"IEC 2", 1, "65534", {}, "65534"},
      {"MODBUS", 2, "248", "Адрес устройства не должен превышать 247", "247"},
      {"ExtDev", 2, "300", "Адрес устройства не должен превышать 254", "254"},
  };
  for (const AddressCase& c : cases) {
    SCOPED_TRACE(std::string(c.setup) + " port " + std::to_string(c.port) + " typed '" + c.typed + "'");
    CMirtalDlg& d = Ready(5991, false, /*extended=*/true);
    const std::string setup = c.setup;
    if (setup == "IEC" || setup == "IEC 2") Choose(1029, "МЭК-101");
    if (setup == "IEC 2") Choose(1031, "2");
    if (setup == "MODBUS" && c.port == 2) Choose(1055, "MODBUS RTU");
    if (setup == "ExtDev") Choose(1055, "ExtDev");
    if (setup == "ExtDev") d.EnableWindow(1057, true);  // "ExtDev" locks the address
    ui.Clear();

    const int edit = c.port == 1 ? 1012 : 1057;
    if (c.paste) Paste(edit, c.typed);
    else Type(edit, c.typed);
    EXPECT_EQ(Text(edit), c.shown);
    if (c.message) {
      ASSERT_EQ(ui.messages.size(), 1u);
      EXPECT_EQ(ui.messages[0].text.toStdString(), *c.message);
      EXPECT_EQ(ui.messages[0].caption.toStdString(), "Ошибка");
      EXPECT_EQ(ui.messages[0].flags, MB_OK);
    } else {
      EXPECT_TRUE(ui.messages.empty()) << ui.messages[0].text.toStdString();
    }
    // A correction is stored at once; a typed number waits for the exchange.
    if (c.shown != c.typed) {
      EXPECT_EQ(c.port == 1 ? d.m_nAddress1 : d.m_nAddress2, std::stoul(c.shown));
    }
  }
}

TEST_F(PortsTest, ANewProtocolLimitsTheAddress) {
  CMirtalDlg& d = Ready(5991);
  Choose(1029, "МЭК-101");
  Type(1012, "250");
  EXPECT_TRUE(ui.messages.empty());
  Choose(1029, "MODBUS RTU");
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Адрес устройства не должен превышать 247"});
  EXPECT_EQ(d.m_nAddress1, 247u);
  EXPECT_EQ(Text(1012), "247");
}

TEST_F(PortsTest, AnAddressCorrectionKeepsWhatWasTypedElsewhere) {
  CMirtalDlg& d = Ready(5991);
  d.EnableIpControls(true);
  Type(1078, "502");
  d.CheckDlgButton(1081, 1);
  Type(1012, "300");
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Адрес устройства не должен превышать 247"});
  EXPECT_EQ(Text(1012), "247");
  EXPECT_EQ(Text(1078), "502");
  EXPECT_EQ(d.IsDlgButtonChecked(1081), 1);
}

TEST_F(PortsTest, SpinStepsAreLimitedLikeTypedAddresses) {
  CMirtalDlg& d = Ready(5991, false, /*extended=*/true);
  UpDownCtrl* spin1 = d.Spin(1011);

  // Within the range: the step's value is stored at once.
  Type(1012, "5");
  spin1->UpButton()->click();
  EXPECT_EQ(Text(1012), "6");
  EXPECT_EQ(d.m_nAddress1, 6u);
  // A number typed after the step is taken as typed.
  Type(1012, "9");
  EXPECT_EQ(d.m_nAddress1, 6u);

  // At the top of the range the step goes past it: the message, then 247.
  Type(1012, "247");
  std::string shownWithMessage;
  ui.onMessage = [&](const MessageRecord&) { shownWithMessage = Text(1012); };
  spin1->UpButton()->click();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Адрес устройства не должен превышать 247"});
  EXPECT_EQ(shownWithMessage, "248");
  EXPECT_EQ(Text(1012), "247");
  EXPECT_EQ(d.m_nAddress1, 247u);
  ui.Clear();

  // Below the range in IEC: the limit, silently.
  Choose(1029, "МЭК-101");
  Choose(1031, "1");  // the IEC defaults: both spins 0..254
  EXPECT_EQ(spin1->Upper(), 254);
  Type(1012, "0");
  spin1->DownButton()->click();
  EXPECT_EQ(Text(1012), "254");
  EXPECT_EQ(d.m_nAddress1, 254u);
  EXPECT_TRUE(ui.messages.empty());

  // Port 2 on MODBUS with the IEC spin range: 248 is inside the spin's
  // range but above the address limit.
  Choose(1055, "MODBUS RTU");
  Type(1057, "247");
  d.Spin(1058)->UpButton()->click();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Адрес устройства не должен превышать 247"});
  EXPECT_EQ(Text(1057), "247");
  EXPECT_EQ(d.m_nAddress2, 247u);
}

// ---- IEC 60870-5-101 fields ------------------------------------------------------

TEST_F(PortsTest, TheAsduAddressSizeAppliesTheIecDefaults) {
  CMirtalDlg& d = Ready(5991);
  Type(1004, "4");
  ASSERT_EQ(d.m_nCellSize, 4);
  Choose(1029, "МЭК-101");
  EXPECT_EQ(d.m_nTransferMode, 0);  // the choice alone leaves the framing
  EXPECT_EQ(d.m_nCellSize, 4);

  Choose(1031, "2");
  EXPECT_EQ(d.m_nAsduAddressSize, 2);
  EXPECT_EQ(d.m_nProtocol1, kIec);
  EXPECT_EQ(d.m_nTransferMode, 1);
  EXPECT_EQ(d.IsDlgButtonChecked(1015), 1);
  EXPECT_EQ(d.m_nCellSize, 2);
  EXPECT_EQ(Text(1004), "2");
  for (int id : {1011, 1058}) {
    EXPECT_EQ(d.Spin(id)->Lower(), 0);
    EXPECT_EQ(d.Spin(id)->Upper(), 65534);
  }
  Choose(1031, "1");
  for (int id : {1011, 1058}) EXPECT_EQ(d.Spin(id)->Upper(), 254);

  // Outside IEC the size is taken, the defaults are not applied and the
  // port-1 spin goes back to the MODBUS range.
  Choose(1029, "MODBUS RTU");
  Type(1004, "3");
  Choose(1031, "2");
  EXPECT_EQ(d.m_nAsduAddressSize, 2);
  EXPECT_EQ(d.m_nProtocol1, kRtu);
  EXPECT_EQ(d.m_nCellSize, 3);
  EXPECT_EQ(d.Spin(1011)->Upper(), 247);

  Choose(1032, "3");
  EXPECT_EQ(d.m_nIoaSize, 3);
  Choose(1033, "2");
  EXPECT_EQ(d.m_nCotSize, 2);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(PortsTest, TheAsduTypeListIsRenewedOnFocusKeepingTheChoice) {
  CMirtalDlg& d = Ready(5991);
  ComboBox* types = d.Combo(1034);
  d.SendCommand(1034, CBN_SETFOCUS);
  EXPECT_EQ(Text(1034), "9");  // none was selected
  Choose(1034, "34");
  d.SendCommand(1034, CBN_SETFOCUS);
  EXPECT_EQ(Text(1034), "34");
  ASSERT_EQ(types->GetCount(), 5);
  EXPECT_EQ(types->GetLBText(4), "143");
}

TEST_F(PortsTest, OptionBitsAndChecks) {
  CMirtalDlg& d = Ready(5991);
  const struct {
    uint8_t bits;
    bool fc0, fc11, fc9;
    uint8_t back;
  } cases[] = {{0x00, false, false, false, 0}, {0x05, true, false, true, 5}, {0x02, false, true, false, 2}, {0xFF, true, true, true, 7}};
  for (const auto& c : cases) {
    d.m_nIecOptions = c.bits;
    d.IecOptionsToChecks();
    EXPECT_EQ(d.m_bE5Fc0, c.fc0) << int(c.bits);
    EXPECT_EQ(d.m_bE5Fc11, c.fc11) << int(c.bits);
    EXPECT_EQ(d.m_bE5Fc9, c.fc9) << int(c.bits);
    EXPECT_EQ(d.ChecksToIecOptions(), c.back);
    EXPECT_EQ(d.m_nIecOptions, c.back);
  }
  // From the check boxes, once the controls are taken.
  Choose(1029, "МЭК-101");
  d.Button(1043)->click();
  d.UpdateData(true);
  EXPECT_EQ(d.ChecksToIecOptions(), 4);
}

// ---- baud rate -----------------------------------------------------------------

TEST_F(PortsTest, OlderModelsRunAtMost19200Baud) {
  const struct {
    int model;
    const char* chosen;
    const char* shown;
  } cases[] = {
      {0, "38400", "19200"},    {999, "56000", "19200"}, {750, "64000", "19200"}, {999, "19200", "19200"},
      {999, "1200", "1200"},    {1000, "38400", "38400"}, {5991, "64000", "64000"},
  };
  for (const auto& c : cases) {
    for (int combo : {1017, 1039}) {
      SCOPED_TRACE(std::to_string(c.model) + " " + c.chosen + " in " + std::to_string(combo));
      Ready(c.model);
      Choose(combo, c.chosen);
      EXPECT_EQ(Text(combo), c.shown);
      EXPECT_TRUE(ui.messages.empty());
    }
  }
}

// ---- line-mode bytes -------------------------------------------------------------

TEST_F(PortsTest, LineModeBytesDecodeIntoTheCombosAndBack) {
  const struct {
    int port;
    uint8_t mode;
    const char *baud, *stop, *parity;
    uint8_t protocol;
    int transferMode;
    uint8_t encoded;
  } cases[] = {
      {1, 0x15, "9600", "2", "НЕТ", kAscii, 0, 0x15},
      {1, 0xC7, "19200", "1", "ЧЕТ", kRtu, 1, 0xC7},
      {2, 0xC7, "19200", "1", "ЧЕТ", kRtu, 1, 0xC7},
      {2, 0x15, "9600", "2", "НЕТ", kAscii, 0, 0x15},
      {1, 0xE8, "38400", "1", "НЕЧЕТ", kRtu, 1, 0xE8},
      {2, 0xBA, "64000", "2", "НЕТ", kRtu, 1, 0x9A},  // bits 6..5 = 01: no parity
      {1, 0x42, "1200", "1", "ЧЕТ", kAscii, 0, 0x42},
      // No item for 14400 (code 6) or code 0: the baud combo keeps its rate
      // (9600 on port 1, 19200 on port 2 after initialisation).
      {1, 0x96, "9600", "2", "НЕТ", kRtu, 1, 0x95},
      {2, 0x80, "19200", "1", "НЕТ", kRtu, 1, 0x87},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("port " + std::to_string(c.port) + " mode " + std::to_string(c.mode));
    CMirtalDlg& d = Ready(5991);
    const bool first = c.port == 1;
    if (first) d.DecodePort1Mode(c.mode);
    else d.DecodePort2Mode(c.mode);
    EXPECT_EQ(Text(first ? 1017 : 1039), c.baud);
    EXPECT_EQ(Text(first ? 1021 : 1054), c.stop);
    EXPECT_EQ(Text(first ? 1019 : 1052), c.parity);
    EXPECT_EQ(first ? d.m_nProtocol1 : d.m_nProtocol2, c.protocol);
    EXPECT_EQ(d.m_nTransferMode, c.transferMode);
    EXPECT_EQ(first ? d.EncodePort1Mode() : d.EncodePort2Mode(), c.encoded);
  }
}

TEST_F(PortsTest, EncodingFollowsTheProtocolAndTheVariant) {
  CMirtalDlg& d = Ready(5991);
  // "MODBUS ASCII", 9600, "НЕТ", "2" is the default 0x15.
  EXPECT_EQ(d.EncodePort1Mode(), 0x15);
  // Every other protocol uses 8 data bits.
  Choose(1029, "МЭК-101");
  EXPECT_EQ(d.EncodePort1Mode(), 0x95);
  // "ExtDev" on port 2 (RS-485 variant) gives 0xC7.
  Choose(1055, "ExtDev");
  EXPECT_EQ(d.EncodePort2Mode(), 0xC7);
  // The user's line settings of port 2.
  Choose(1055, "MODBUS ASCII");
  Choose(1039, "4800");
  Choose(1052, "НЕЧЕТ");
  Choose(1054, "2");
  EXPECT_EQ(d.EncodePort2Mode(), 0x74);
  // Port 2 of the Ethernet variant is always 0xC7.
  d.m_bEthernet = true;
  EXPECT_EQ(d.EncodePort2Mode(), 0xC7);
}

// ---- transformation ratios -------------------------------------------------------

TEST_F(PortsTest, RatioEditsBuildTheRatioBlock) {
  const struct {
    int edit;
    std::string typed;
    std::string shown;
    std::vector<uint8_t> block;
  } cases[] = {
      {1046, "0", "1", {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}},
      {1046, "250000", "100000", {1, 0x86, 0xA0, 1, 0x86, 0xA0, 1, 0x86, 0xA0, 0, 0, 1, 0, 0, 1, 0, 0, 1}},
      {1046, "abc", "1", {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}},
      {1049, "600", "600", {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 2, 0x58, 0, 2, 0x58, 0, 2, 0x58}},
      {1049, "-5", "1", {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.edit) + " '" + c.typed + "'");
    CMirtalDlg& d = Ready(5991, /*ethernet=*/true);
    Choose(1029, "ExtDev");
    ASSERT_TRUE(d.IsWindowEnabled(c.edit));
    Type(c.edit, c.typed);
    d.SendCommand(c.edit, EN_KILLFOCUS);
    for (int id = c.edit; id < c.edit + 3; ++id) EXPECT_EQ(Text(id), c.shown) << id;
    EXPECT_EQ(d.RatioBlock, c.block);
    EXPECT_TRUE(ui.messages.empty());
  }
}

TEST_F(PortsTest, TheHiddenPhaseRatiosOfALoadedBlockAreKept) {
  CMirtalDlg& d = Ready(5991, /*ethernet=*/true);
  Choose(1029, "ExtDev");
  // A loaded block may give the phases B and C other values.
  d.SetDlgItemText(1050, "7");
  d.SetDlgItemText(1051, "70000");
  Type(1046, "3");
  d.SendCommand(1046, EN_KILLFOCUS);
  EXPECT_EQ(d.RatioBlock, (std::vector<uint8_t>{0, 0, 3, 0, 0, 3, 0, 0, 3, 0, 0, 1, 0, 0, 7, 1, 0x11, 0x70}));
}

// A message box takes the focus from the ratio edit: that is not the user
// leaving it, and the edit is taken when the user does.
TEST_F(PortsTest, ARatioEditLosingTheFocusToAMessageWaitsForTheUser) {
  CMirtalDlg& d = Ready(5991, /*ethernet=*/true);
  Choose(1029, "ExtDev");
  Choose(1029, "MODBUS RTU");
  d.SetDlgItemText(1075, "x");  // fails the exchange, with the framework's message
  d.EnableWindow(1046, true);
  Type(1046, "5");
  const std::vector<uint8_t> before = d.RatioBlock;
  ui.onMessage = [&](const MessageRecord&) { d.SendCommand(1046, EN_KILLFOCUS); };
  Type(1012, "300");
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Адрес устройства не должен превышать 247"});
  EXPECT_EQ(d.RatioBlock, before);
  EXPECT_EQ(Text(1047), "1");
  ui.onMessage = nullptr;
  d.SendCommand(1046, EN_KILLFOCUS);
  ASSERT_EQ(MessageTexts().size(), 2u);  // now the exchange reports the period
  EXPECT_EQ(MessageTexts()[1], "Введите положительное целое число.");
  EXPECT_EQ(Text(1047), "5");
  EXPECT_EQ(d.RatioBlock.size(), 18u);
}

// ---- wiring --------------------------------------------------------------------

TEST_F(PortsTest, TheWiringRadiosSetTheWiringAndRepaintTheList) {
  CMirtalDlg& d = Ready(5991);
  ASSERT_TRUE(vqd::test::ShowActive(&d));
  QWidget* viewport = d.List(1027)->viewport();

  struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  } counter;
  QApplication::processEvents();
  viewport->installEventFilter(&counter);

  // Assistive technology reads them as radio buttons.
  for (int id : {1037, 1038}) {
    QAccessibleInterface* radio = QAccessible::queryAccessibleInterface(d.Button(id));
    ASSERT_NE(radio, nullptr);
    EXPECT_EQ(radio->role(), QAccessible::RadioButton) << id;
    EXPECT_EQ(radio->text(QAccessible::Name), d.Button(id)->text());
  }

  d.Button(1037)->click();
  EXPECT_EQ(d.m_nWiring, 32);
  EXPECT_EQ(d.m_nWiringRadio, 0);
  QApplication::processEvents();
  EXPECT_GT(counter.paints, 0);

  counter.paints = 0;
  d.Button(1038)->click();
  EXPECT_EQ(d.m_nWiring, 16);
  EXPECT_EQ(d.m_nWiringRadio, 1);
  QApplication::processEvents();
  EXPECT_GT(counter.paints, 0);
}

}  // namespace
