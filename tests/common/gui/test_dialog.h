// A small dialog with one control of every kind, handlers that count what
// reaches them, and members bound by data exchange.
#pragma once

#include <QLineEdit>

#include <cstdint>
#include <vector>

#include "common/gui/data_exchange.h"
#include "common/gui/dialog.h"

namespace vqd::gui::test {

// Gives the tests a ready dialog whose template, message map and data exchange share one set of
// control ids. Notifications from the controls go through the map to handlers that add to counters
// or lists, and the overridden virtual methods leave their traces the same way. UpdateData moves
// values between controls and members through DoDataExchange. Two flags, set by a test beforehand,
// change how OK and the spin respond.
enum : int {
  kText = 10, kByte = 11, kSpin = 12, kUnsigned = 13, kSigned = 14,
  kRadioA = 20, kRadioB = 21, kRadioC = 22, kRadioD = 23, kCheck = 30,
  kCombo = 40, kList = 50, kProgress = 60, kIp = 70, kLabel = 80, kHiddenLabel = 81, kGo = 90,
};

inline DialogTemplate TestTemplate() {
  DialogTemplate t;
  t.id = 500;
  t.caption = QStringLiteral("Test");
  t.cx = 220;
  t.cy = 150;
  // Order matters for the radios: kGroup on A and on C splits the four into two pairs, each bound
  // through its first id.
  t.controls = {
      {IDOK, ControlKind::DefPushButton, "OK", 150, 5, 50, 14},
      {IDCANCEL, ControlKind::PushButton, "Cancel", 150, 22, 50, 14},
      {kText, ControlKind::Edit, "", 10, 10, 40, 12},
      {kByte, ControlKind::Edit, "", 10, 26, 40, 12},
      {kSpin, ControlKind::Spin, "", 52, 26, 11, 14, kAutoBuddy},
      {kUnsigned, ControlKind::Edit, "", 10, 42, 40, 12},
      {kSigned, ControlKind::Edit, "", 10, 58, 40, 12},
      {kRadioA, ControlKind::Radio, "A", 70, 10, 30, 10, kGroup},
      {kRadioB, ControlKind::Radio, "B", 70, 22, 30, 10},
      {kRadioC, ControlKind::Radio, "C", 70, 34, 30, 10, kGroup},
      {kRadioD, ControlKind::Radio, "D", 70, 46, 30, 10},
      {kCheck, ControlKind::Check, "X", 70, 60, 30, 10},
      {kCombo, ControlKind::DropList, "", 10, 76, 60, 60, 0, {"COM1", "COM2", "Com10", "НЕТ"}},
      {kList, ControlKind::ListView, "", 10, 95, 120, 40},
      {kProgress, ControlKind::Progress, "", 140, 60, 60, 8},
      {kIp, ControlKind::IpAddress, "", 140, 75, 70, 12},
      {IDC_STATIC, ControlKind::GroupBox, "Group", 5, 2, 130, 70},
      {kLabel, ControlKind::Label, "Label", 140, 90, 40, 8, kDisabled},
      {kHiddenLabel, ControlKind::Label, "Hidden", 140, 100, 40, 8, kHidden},
      {kGo, ControlKind::PushButton, "Go", 140, 110, 40, 14},
  };
  return t;
}

class TestDlg : public Dialog {
 public:
  TestDlg() : Dialog(TestTemplate()) {
    // Handlers that need details of the event, such as the spin's step or the list's item, take a
    // Notification; the others take nothing.
    AddMessageMap<TestDlg>({
        {kGo, BN_CLICKED, &TestDlg::OnGo},
        {kText, EN_CHANGE, &TestDlg::OnTextChange},
        {kText, EN_KILLFOCUS, &TestDlg::OnTextKillFocus},
        {kCombo, CBN_SELCHANGE, &TestDlg::OnComboChange},
        {kCombo, CBN_SETFOCUS, &TestDlg::OnComboFocus},
        {kSpin, UDN_DELTAPOS, &TestDlg::OnSpin},
        {kList, NM_DBLCLK, &TestDlg::OnListDoubleClick},
    });
  }

  // Members bound by data exchange.
  QString text;
  uint8_t byte = 7;
  uint32_t u32 = 5;
  int i32 = -3;
  // Radio members hold a zero-based index within their group: -1 matches no button, and the 1
  // below is the second of its pair, kRadioD.
  int radio1 = -1;
  int radio2 = 1;
  bool check = false;
  uint32_t ip = 0;

  // What reached the handlers.
  int inits = 0, oks = 0, cancels = 0, goes = 0, textChanges = 0, textKillFocus = 0, comboChanges = 0,
      comboFocus = 0, destroys = 0;
  bool closeOnOk = false;
  bool vetoSpin = false;
  std::vector<std::pair<int, int>> spinSteps;
  std::vector<int> doubleClicks;
  std::vector<int> ticks;
  std::vector<unsigned> sysCommands;

  bool OnInitDialog() override {
    ++inits;
    return Dialog::OnInitDialog();
  }
  void DoDataExchange(DataExchange& dx) override {
    DDX_Text(dx, kText, text);
    DDX_Text(dx, kByte, byte);
    DDX_Text(dx, kUnsigned, u32);
    DDX_Text(dx, kSigned, i32);
    DDX_Radio(dx, kRadioA, radio1);
    DDX_Radio(dx, kRadioC, radio2);
    DDX_Check(dx, kCheck, check);
    DDX_IPAddress(dx, kIp, ip);
  }
  void OnOK() override {
    ++oks;
    // Without closeOnOk the base is not called, so a test can press OK repeatedly and count the
    // presses on an open dialog.
    if (closeOnOk) Dialog::OnOK();
  }
  void OnCancel() override {
    ++cancels;
    Dialog::OnCancel();
  }
  void OnTimer(int id) override { ticks.push_back(id); }
  void OnDestroy() override { ++destroys; }
  void OnSysCommand(unsigned id, intptr_t param) override {
    // Recorded before the base acts on it, so the id is kept whatever the command goes on to do.
    sysCommands.push_back(id);
    Dialog::OnSysCommand(id, param);
  }

  void OnGo() { ++goes; }
  void OnTextChange() { ++textChanges; }
  void OnTextKillFocus() { ++textKillFocus; }
  void OnComboChange() { ++comboChanges; }
  void OnComboFocus() { ++comboFocus; }
  void OnSpin(Notification& n) {
    spinSteps.emplace_back(n.pos, n.delta);
    // As in Win32, a nonzero result refuses the step. The attempt is recorded above either way:
    // position 7 with delta 1 gives {7, 1}.
    n.result = vetoSpin ? 1 : 0;
  }
  void OnListDoubleClick(Notification& n) { doubleClicks.push_back(n.item); }
};

}  // namespace vqd::gui::test
