// The password dialog: its template, the layout of each mode, the entry of
// the password, and the password change with each answer of the transducer.
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/core/clock.h"
#include "common/core/memory_line.h"
#include "common/gui/scripted_ui.h"
#include "mirtal/core/service_protocol.h"
#include "mirtal/gui/mirtal_dlg.h"
#include "mirtal/gui/passwor_dlg.h"
#include "tests/mirtal/gui/line_fixture.h"
#include "tools/sim/transducer_sim.h"

namespace {

using namespace vqd::gui;
using vqd::sim::TransducerConfig;

// Joins a simulated transducer to the in-memory line and opens the password dialog on a main
// dialog. The password dialog works on the main dialog's port and password, so the tests look at
// both dialogs, at the bytes sent and at the simulator's own password.
class PasswordDialog : public mirtal_test::DialogOnLine<> {
 protected:
  void SetUp() override {
    line.Attach(&device);
    main = std::make_unique<CMirtalDlg>();
    main->Create();
    // Takes the main dialog by reference, so main has to be built first and has to outlive it.
    dlg = std::make_unique<PassworDlg>(*main);
    dlg->Create();
  }
  // Destroys the password dialog before the main dialog that it refers to.
  void TearDown() override {
    dlg.reset();
    main.reset();
  }

  QPoint At(int id) const { return dlg->Item(id)->pos(); }
  bool Shown(int id) const { return dlg->IsWindowVisible(id); }
  // Found by its place among the controls, so inserting or moving a template entry ahead of it
  // makes this return another control.
  QWidget* PasswordLabel() const { return dlg->Controls()[7]; }
  // The new-password mode with the three texts, then "Применить".
  void Change(const std::string& current, const std::string& next, const std::string& confirmation) {
    // The mode has to change first: in entry mode OK stores a password instead of changing it.
    dlg->SendCommand(IDC_NEW_PASSWORD_BUTTON, BN_CLICKED);
    dlg->SetDlgItemText(IDC_PASSWORD, current);
    dlg->SetDlgItemText(IDC_NEW_PASSWORD, next);
    dlg->SetDlgItemText(IDC_CONFIRM_PASSWORD, confirmation);
    dlg->SendCommand(IDOK, BN_CLICKED);
  }
  // Each match of 0x01 0x6F replaces the result, so what comes back runs from the last match to
  // the end of the sent bytes, or is empty without a match. A comparison with one frame therefore
  // also fails if anything was sent after it.
  std::vector<uint8_t> ChangeFramesSent() const {
    std::vector<uint8_t> out;
    const std::vector<uint8_t> all = line.HostBytes();
    // Written as i + 1 < size because size() - 1 would wrap around to a huge number when nothing
    // was sent.
    for (size_t i = 0; i + 1 < all.size(); ++i) {
      if (all[i] == 0x01 && all[i + 1] == 0x6F) out.assign(all.begin() + static_cast<std::ptrdiff_t>(i), all.end());
    }
    return out;
  }

  vqd::sim::TransducerSim device;
  std::unique_ptr<CMirtalDlg> main;
  std::unique_ptr<PassworDlg> dlg;
};

TEST_F(PasswordDialog, Template) {
  const DialogTemplate t = PasswordTemplate();
  EXPECT_EQ(t.id, 134);
  EXPECT_EQ(t.caption.toStdString(), "Ввод пароля");
  EXPECT_EQ(t.fontName.toStdString(), "MS Shell Dlg");
  EXPECT_EQ(t.cx, 136);
  EXPECT_EQ(t.cy, 117);
  ASSERT_EQ(t.controls.size(), 12u);
  for (int id : {IDC_PASSWORD, IDC_NEW_PASSWORD, IDC_CONFIRM_PASSWORD})
    EXPECT_EQ(dlg->Edit(id)->echoMode(), QLineEdit::Password) << id;
  EXPECT_EQ(dlg->GetDlgItemText(IDC_PASSWORD_HINT).toStdString(), "Для записи конфигурации введите пароль");
  EXPECT_EQ(dlg->GetDlgItemText(IDC_NEW_PASSWORD_HINT).toStdString(),
            "Для ввода нового пароля нажмите кнопку \"Новый пароль\"");
  EXPECT_EQ(dlg->GetDlgItemText(IDC_PASSWORD_CANCEL).toStdString(), "Отмена");
  EXPECT_FALSE(Shown(IDCANCEL));  // the hidden "Изменить"
}

TEST_F(PasswordDialog, LayoutOfBothModes) {
  // The platform's pixels, grown with the dialog's font as its units are.
  const DialogUnits& u = dlg->Units();
  auto x = [&u](int px) { return u.FromPlatformX(px); };
  auto y = [&u](int px) { return u.FromPlatformY(px); };
  // Entry mode: 210 x 220 (no window frame offscreen).
  EXPECT_EQ(dlg->CurrentMode(), PassworDlg::kEntry);
  EXPECT_EQ(dlg->size(), QSize(x(210), y(220)));
  EXPECT_EQ(dlg->windowTitle().toStdString(), "Ввод пароля");
  EXPECT_EQ(dlg->GetDlgItemText(IDOK).toStdString(), "ОК");
  EXPECT_EQ(PasswordLabel()->pos(), QPoint(x(9), y(45)));
  // Each distance is scaled on its own before the subtraction; unscaled this is 105 - 33 = 72.
  // Scaling 72 directly could round to a different pixel.
  EXPECT_EQ(At(IDC_PASSWORD), QPoint(x(210) / 2 - x(33), y(45)));
  EXPECT_EQ(At(IDOK), QPoint(x(9), y(77)));
  EXPECT_EQ(At(IDC_PASSWORD_CANCEL), QPoint(x(210) - x(75), y(77)));
  EXPECT_EQ(At(IDC_NEW_PASSWORD_HINT), QPoint(x(9), y(115)));
  EXPECT_EQ(At(IDC_NEW_PASSWORD_BUTTON), QPoint(x(210) / 2 - x(50), y(155)));
  for (int id : {IDC_PASSWORD_HINT, IDC_PASSWORD, IDC_NEW_PASSWORD_BUTTON, IDC_NEW_PASSWORD_HINT}) EXPECT_TRUE(Shown(id)) << id;
  for (int id : {IDC_NEW_PASSWORD, IDC_CONFIRM_PASSWORD, IDC_NEW_PASSWORD_LABEL, IDC_CONFIRM_PASSWORD_LABEL})
    EXPECT_FALSE(Shown(id)) << id;
  EXPECT_EQ(dlg->GetFocusId(), IDC_PASSWORD);

  // New-password mode: 270 x 160.
  dlg->SendCommand(IDC_NEW_PASSWORD_BUTTON, BN_CLICKED);
  EXPECT_EQ(dlg->CurrentMode(), PassworDlg::kNewPassword);
  EXPECT_EQ(dlg->size(), QSize(x(270), y(160)));
  EXPECT_EQ(dlg->windowTitle().toStdString(), "Ввод нового пароля");
  EXPECT_EQ(dlg->GetDlgItemText(IDOK).toStdString(), "Применить");
  EXPECT_EQ(PasswordLabel()->pos(), QPoint(x(9), y(14)));
  EXPECT_EQ(At(IDC_PASSWORD), QPoint(x(270) - x(75), y(10)));
  EXPECT_EQ(At(IDC_NEW_PASSWORD), QPoint(x(270) - x(75), y(40)));
  EXPECT_EQ(At(IDC_CONFIRM_PASSWORD), QPoint(x(270) - x(75), y(70)));
  EXPECT_EQ(At(IDC_NEW_PASSWORD_LABEL), QPoint(x(9), y(44)));
  EXPECT_EQ(At(IDC_CONFIRM_PASSWORD_LABEL), QPoint(x(9), y(74)));
  // Measured up from the lower edge: unscaled, 160 - 35 = 125.
  EXPECT_EQ(At(IDOK), QPoint(x(9), y(160) - y(35)));
  EXPECT_EQ(At(IDC_PASSWORD_CANCEL), QPoint(x(270) - x(75), y(160) - y(35)));
  for (int id : {IDC_NEW_PASSWORD, IDC_CONFIRM_PASSWORD, IDC_NEW_PASSWORD_LABEL, IDC_CONFIRM_PASSWORD_LABEL})
    EXPECT_TRUE(Shown(id)) << id;
  for (int id : {IDC_PASSWORD_HINT, IDC_NEW_PASSWORD_BUTTON, IDC_NEW_PASSWORD_HINT}) EXPECT_FALSE(Shown(id)) << id;

  // "Отмена" goes back to entry mode and leaves the dialog open.
  dlg->SendCommand(IDC_PASSWORD_CANCEL, BN_CLICKED);
  EXPECT_EQ(dlg->CurrentMode(), PassworDlg::kEntry);
  EXPECT_EQ(dlg->size(), QSize(x(210), y(220)));
  // The same button has two meanings, so the result must still be 0 after the first press; only
  // the press in entry mode ends the dialog.
  EXPECT_EQ(dlg->result(), 0);
  EXPECT_FALSE(Shown(IDC_NEW_PASSWORD));
  // In entry mode it cancels.
  dlg->SendCommand(IDC_PASSWORD_CANCEL, BN_CLICKED);
  EXPECT_EQ(dlg->result(), IDCANCEL);
}

TEST_F(PasswordDialog, EnteredPasswordIsPaddedToFiveCharacters) {
  struct Case {
    const char* typed;
    const char* stored;
  };
  // Five is a minimum, not a limit: two letters get three spaces, while seven characters are
  // stored uncut. Characters are counted, not bytes, so the three Cyrillic letters get two spaces
  // although they take six bytes in UTF-8.
  for (const Case& c : {Case{"ab", "ab   "}, Case{"", "     "}, Case{"abcdefg", "abcdefg"}, Case{"пар", "пар  "}}) {
    // OK ends the dialog, so each case needs a new one. The password is read from the main dialog,
    // which stays.
    PassworDlg entry(*main);
    entry.Create();
    entry.SetDlgItemText(IDC_PASSWORD, c.typed);
    entry.SendCommand(IDOK, BN_CLICKED);
    EXPECT_EQ(entry.result(), IDOK);
    EXPECT_EQ(main->m_strPassword, c.stored);
  }
}

TEST_F(PasswordDialog, ConfirmationMustStartTheNewPassword) {
  Change("", "abc", "abd");
  EXPECT_EQ(Messages(), std::vector<std::string>{"Ввод нового пароля не подтвержден"});
  EXPECT_EQ(ui.messages[0].Icon(), MB_ICONEXCLAMATION);
  EXPECT_EQ(dlg->result(), 0);  // still open
  // The confirmation is checked before anything goes out on the line.
  EXPECT_TRUE(line.HostBytes().empty());
  ui.Clear();
  // A confirmation longer than the new password.
  dlg->SetDlgItemText(IDC_CONFIRM_PASSWORD, "abcdef");
  // The dialog is still in new-password mode after the refusal, so OK tries the change again with
  // the edited texts.
  dlg->SendCommand(IDOK, BN_CLICKED);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Ввод нового пароля не подтвержден"});
  ui.Clear();
  // Seven characters confirmed by their first five: only those five go.
  dlg->SetDlgItemText(IDC_NEW_PASSWORD, "abcdefg");
  dlg->SetDlgItemText(IDC_CONFIRM_PASSWORD, "abcde");
  dlg->SendCommand(IDOK, BN_CLICKED);
  // The current password is still the empty text entered by Change above.
  EXPECT_EQ(ChangeFramesSent(), mirtal::PasswordChangeFrame("", "abcde"));
  EXPECT_EQ(Messages(), std::vector<std::string>{"Пароль изменен"});
  EXPECT_EQ(device.Config().password, "abcde");
}

TEST_F(PasswordDialog, TheTransducersAnswers) {
  using Fault = TransducerConfig::Fault;
  struct Case {
    const char* current;
    Fault fault;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"old", Fault::None, {"Пароль изменен"}},
      {"bad", Fault::None, {"Неверный пароль"}},
      {"old", Fault::Silence, {"Преобразователь не отвечает"}},
      {"old", Fault::BadChecksum, {}},  // fifteen bytes, not the frame
      {"old", Fault::ShortReply, {}},   // another count
  };
  for (const Case& c : cases) {
    // A successful change leaves a new password in the simulator, so the old one is put back
    // before each case; otherwise "old" would be refused from the second case on.
    device.Config().password = "old";
    device.Config().fault = c.fault;
    ui.Clear();
    PassworDlg change(*main);
    change.Create();
    change.SendCommand(IDC_NEW_PASSWORD_BUTTON, BN_CLICKED);
    change.SetDlgItemText(IDC_PASSWORD, c.current);
    change.SetDlgItemText(IDC_NEW_PASSWORD, "new");
    change.SetDlgItemText(IDC_CONFIRM_PASSWORD, "new");
    change.SendCommand(IDOK, BN_CLICKED);
    // An empty list is an expectation too: a damaged or short reply ends the dialog without a
    // message.
    EXPECT_EQ(Messages(), c.messages) << c.current << static_cast<int>(c.fault);
    // The dialog ends with Cancel so that no write follows; the port stays
    // open for the write to close.
    EXPECT_EQ(change.result(), IDCANCEL);
    EXPECT_TRUE(main->m_port.IsOpen());
  }
  // The message never shows the new password.
  EXPECT_EQ(device.Config().password, "new  ");
}

TEST_F(PasswordDialog, NoPortOrNoServiceMode) {
  // The fixture binds only COM1, so opening this port fails.
  main->m_strPort = "COM9";
  Change("", "new", "new");
  EXPECT_EQ(Messages(), std::vector<std::string>{"Не могу открыть COM9"});
  EXPECT_EQ(dlg->result(), IDCANCEL);

  ui.Clear();
  main->m_strPort = "COM1";
  // The port opens this time, but the transducer does not answer, so the attempt fails on entering
  // the service mode, before the change itself.
  device.Config().kind = TransducerConfig::Kind::Silent;
  PassworDlg change(*main);
  change.Create();
  change.SendCommand(IDC_NEW_PASSWORD_BUTTON, BN_CLICKED);
  // The fields are left empty. An empty confirmation matches an empty new password, so the attempt
  // gets as far as the line.
  change.SendCommand(IDOK, BN_CLICKED);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Преобразователь не вошел в служебный режим"});
  EXPECT_EQ(change.result(), IDCANCEL);
}

}  // namespace
