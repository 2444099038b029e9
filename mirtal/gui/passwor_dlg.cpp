/*
 * Runs the password dialog in two modes that share one set of controls: mode_ says which is
 * active, laidOut_ which one the controls were last arranged for. Confirming in entry mode only
 * hands the padded password to the main dialog, while confirming in new-password mode runs a whole
 * serial exchange on the main dialog's port. The buttons switch modes through SetMode, which
 * rearranges the controls at once. The exchange runs inside the click handler, pauses included,
 * and its outcome is shown before the dialog ends.
 */
#include "mirtal/gui/passwor_dlg.h"

#include <QAbstractButton>
#include <QLineEdit>

#include <string>

#include "common/core/clock.h"
#include "common/gui/data_exchange.h"
#include "mirtal/core/service_protocol.h"
#include "mirtal/core/messages.h"
#include "mirtal/gui/control_bridge.h"
#include "mirtal/gui/mirtal_dlg.h"

using namespace vqd::gui;
using mirtal::ServiceStatus;
using mirtal_gui::ShowStatus;

namespace {

constexpr int64_t kChangeReplyMs = 300;
constexpr size_t kReplyCapacity = 4096;
// A reply of exactly this many bytes that is not an echo of the request counts as a refused
// password.
constexpr size_t kRefusalLength = 5;
// Template index of the label "Пароль", which has no id.
constexpr size_t kPasswordLabelIndex = 7;

}  // namespace

DialogTemplate PasswordTemplate() {
  DialogTemplate t;
  t.id = IDD_PASSWORD;
  t.caption = QStringLiteral("Ввод пароля");
  t.fontName = QStringLiteral("MS Shell Dlg");
  t.cx = 136;
  t.cy = 117;
  // The order matters: kPasswordLabelIndex finds "Пароль" as entry 7, counted from 0, so adding or
  // removing an entry above it means changing that constant too.
  t.controls = {
      {IDOK, ControlKind::DefPushButton, "OK", 0, 96, 44, 14, 0, {}},
      {IDC_PASSWORD_HINT, ControlKind::Label, "Для записи конфигурации введите пароль", 6, 6, 124, 18, 0, {}},
      {IDC_PASSWORD, ControlKind::Edit, "", 78, 24, 44, 12, kPassword, {}},
      {IDCANCEL, ControlKind::PushButton, "Изменить", 48, 30, 15, 8, kHidden, {}},
      {IDC_NEW_PASSWORD, ControlKind::Edit, "", 78, 42, 44, 12, kHidden | kPassword, {}},
      {IDC_NEW_PASSWORD_LABEL, ControlKind::Label, "Новый пароль", 6, 42, 54, 12, kHidden, {}},
      {IDC_NEW_PASSWORD_BUTTON, ControlKind::PushButton, "Новый пароль", 35, 96, 66, 14, 0, {}},
      {IDC_STATIC, ControlKind::Label, "Пароль", 6, 24, 30, 12, 0, {}},
      {IDC_NEW_PASSWORD_HINT, ControlKind::Label, "Для ввода нового пароля нажмите кнопку \"Новый пароль\"", 6, 78,
       114, 18, 0, {}},
      {IDC_CONFIRM_PASSWORD, ControlKind::Edit, "", 78, 60, 44, 12, kHidden | kPassword, {}},
      {IDC_CONFIRM_PASSWORD_LABEL, ControlKind::Label, "Подтверждение нового пароля", 6, 60, 108, 12, kHidden, {}},
      {IDC_PASSWORD_CANCEL, ControlKind::PushButton, "Отмена", 90, 96, 44, 14, 0, {}},
  };
  return t;
}

PassworDlg::PassworDlg(CMirtalDlg& mainDialog) : Dialog(PasswordTemplate(), nullptr), main_(mainDialog) {
  AddMessageMap<PassworDlg>({
      {IDOK, BN_CLICKED, &PassworDlg::OnBnClickedOk},
      {IDCANCEL, BN_CLICKED, &PassworDlg::OnBnClickedCancel},
      {IDC_NEW_PASSWORD_BUTTON, BN_CLICKED, &PassworDlg::OnBnClickedNewPassword},
      {IDC_PASSWORD_CANCEL, BN_CLICKED, &PassworDlg::OnBnClickedCancelOrBack},
  });
}

bool PassworDlg::OnInitDialog() {
  Dialog::OnInitDialog();
  SetDlgItemText(IDC_PASSWORD, "");
  // With a shorter template the pointer stays null, which MoveControl skips.
  passwordLabel_ = Controls().size() > kPasswordLabelIndex ? Controls()[kPasswordLabelIndex] : nullptr;
  mode_ = kEntry;
  laidOut_ = -1;
  // What the first paint does before the dialog is seen.
  OnPaint();
  return true;
}

void PassworDlg::DoDataExchange(DataExchange& dx) {
  Dialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_PASSWORD, password_);
}

void PassworDlg::paintEvent(QPaintEvent* e) {
  // Laying out only when the mode differs keeps ordinary repaints from resizing the window and
  // moving the focus.
  if (laidOut_ != mode_) OnPaint();
  Dialog::paintEvent(e);
}

void PassworDlg::MoveControl(QWidget* control, int x, int y) {
  if (!control) return;
  control->move(x, y);
  control->show();
}

void PassworDlg::OnPaint() {
  // Recorded before anything moves, so that a paint event raised by the resizing below finds the
  // modes equal and does not start the layout again.
  laidOut_ = mode_;
  // The platform's pixels, grown with the dialog's font.
  const DialogUnits& u = Units();
  auto x = [&u](int px) { return u.FromPlatformX(px); };
  auto y = [&u](int px) { return u.FromPlatformY(px); };
  // The window's frame around the client area (none before the window is
  // shown, and none on a platform without decorations).
  const QRect frame = frameGeometry();
  const QRect client = geometry();
  const int frameLeft = client.left() - frame.left();
  const int frameTop = client.top() - frame.top();
  const int frameRight = frame.right() - client.right();
  const int frameBottom = frame.bottom() - client.bottom();
  auto resizeWindow = [&](int width, int height) {
    // The given sizes include the frame but setFixedSize takes the client area, so the frame is
    // subtracted: unscaled, 210 with 8-pixel side borders leaves 194.
    setFixedSize(x(width) - frameLeft - frameRight, y(height) - frameTop - frameBottom);
  };

  if (mode_ == kEntry) {
    setWindowTitle(QStringLiteral("Ввод пароля"));
    ShowWindow(IDC_PASSWORD_HINT, SW_SHOW);
    resizeWindow(kEntryWidth, kEntryHeight);
    // These need explicit hiding because MoveControl shows whatever it places. For the same reason
    // the button and hint hidden in the other mode come back when they are placed below, whereas
    // IDC_PASSWORD_HINT is never placed and has to be shown by hand.
    for (int id : {IDC_NEW_PASSWORD, IDC_CONFIRM_PASSWORD, IDC_NEW_PASSWORD_LABEL, IDC_CONFIRM_PASSWORD_LABEL})
      ShowWindow(id, SW_HIDE);
    SetDlgItemText(IDOK, "ОК");  // both letters Cyrillic
    SetItemFocus(IDC_PASSWORD);
  } else {
    setWindowTitle(QStringLiteral("Ввод нового пароля"));
    resizeWindow(kNewPasswordWidth, kNewPasswordHeight);
    for (int id : {IDC_PASSWORD_HINT, IDC_NEW_PASSWORD_BUTTON, IDC_NEW_PASSWORD_HINT}) ShowWindow(id, SW_HIDE);
    SetDlgItemText(IDOK, "Применить");
  }

  // The client rectangle grown by the frame.
  const int left = -frameLeft;
  const int right = width() + frameRight;
  const int bottom = height() + frameBottom;
  // Positions are in client coordinates, but the right and bottom edges used are the window's.
  // Unscaled, with 8-pixel side borders in entry mode, left is -8, right 202 and the width 210, so
  // the password field lands at 105 - 33 = 72 and "Отмена" at 202 - 75 = 127.
  const int windowWidth = right - left;
  if (mode_ == kEntry) {
    MoveControl(passwordLabel_, x(9), y(45));
    MoveControl(Item(IDC_PASSWORD), windowWidth / 2 - x(33), y(45));
    MoveControl(Item(IDOK), x(9), y(77));
    MoveControl(Item(IDC_PASSWORD_CANCEL), right - x(75), y(77));
    MoveControl(Item(IDC_NEW_PASSWORD_HINT), x(9), y(115));
    MoveControl(Item(IDC_NEW_PASSWORD_BUTTON), windowWidth / 2 - x(50), y(155));
  } else {
    MoveControl(passwordLabel_, x(9), y(14));
    MoveControl(Item(IDC_PASSWORD), right - x(75), y(10));
    MoveControl(Item(IDC_NEW_PASSWORD), right - x(75), y(40));
    MoveControl(Item(IDC_CONFIRM_PASSWORD), right - x(75), y(70));
    MoveControl(Item(IDC_NEW_PASSWORD_LABEL), x(9), y(44));
    MoveControl(Item(IDC_CONFIRM_PASSWORD_LABEL), x(9), y(74));
    MoveControl(Item(IDOK), x(9), bottom - y(35));
    MoveControl(Item(IDC_PASSWORD_CANCEL), right - x(75), bottom - y(35));
  }
}

void PassworDlg::SetMode(Mode mode) {
  mode_ = mode;
  // The layout call below sets laidOut_, so the repaint requested here only draws. IDC_PASSWORD
  // serves both modes and is not cleared, so a password typed in one is still there in the other.
  Invalidate();
  OnPaint();  // at once
}

void PassworDlg::OnBnClickedNewPassword() { SetMode(kNewPassword); }

void PassworDlg::OnBnClickedCancelOrBack() {
  if (mode_ == kEntry) EndDialog(IDCANCEL);
  else SetMode(kEntry);
}

// Ends the dialog from either mode, unlike "Отмена", which first steps back to entry mode.
void PassworDlg::OnBnClickedCancel() { OnCancel(); }

void PassworDlg::OnBnClickedOk() {
  if (mode_ == kEntry) {
    // Stored before the dialog ends, so the password is in place when the caller sees the OK
    // result.
    main_.m_strPassword = mirtal::PadPassword(ToUtf8(GetDlgItemText(IDC_PASSWORD)));
    Dialog::OnOK();
    return;
  }
  ChangePassword();
}

// Sends the password change on the main dialog's port and reports the
// transducer's answer; the dialog then ends with Cancel (no write follows),
// except when the confirmation does not match, which keeps it open.
void PassworDlg::ChangePassword() {
  // All three texts are padded before use, so short entries are compared with their blanks: "12"
  // confirmed by "123" fails at the third character.
  const std::string next = mirtal::PadPassword(ToUtf8(GetDlgItemText(IDC_NEW_PASSWORD)));
  const std::string current = mirtal::PadPassword(ToUtf8(GetDlgItemText(IDC_PASSWORD)));
  const std::string confirmation = mirtal::PadPassword(ToUtf8(GetDlgItemText(IDC_CONFIRM_PASSWORD)));
  // The confirmation must stand at the very start of the new password.
  if (next.compare(0, confirmation.size(), confirmation) != 0) {
    ShowStatus(*this, ServiceStatus::kNotConfirmed);
    return;
  }
  const std::vector<uint8_t> frame = mirtal::PasswordChangeFrame(current, next);

  vqd::SerialLink& port = main_.m_port;
  vqd::Clock& clock = vqd::GetClock();
  // A port that is already open is used as it is, without the settling pause. Whether opening
  // worked is learned from the second IsOpen test.
  if (!port.IsOpen()) {
    port.Open(main_.m_strPort);
    clock.SleepMs(mirtal::kPortSettleMs);
  }
  if (!port.IsOpen()) {
    // Here with the exclamation icon, unlike the main dialog's transactions.
    const std::string text = std::string(mirtal::ServiceStatusText(ServiceStatus::kCannotOpen)) + main_.m_strPort;
    mirtal_gui::ShowMessage(*this, text, mirtal::kErrorCaption, MB_ICONEXCLAMATION);
  } else if (!mirtal::WakeIntoServiceMode(port, main_)) {
    ShowStatus(*this, ServiceStatus::kNoServiceMode);
  } else {
    port.Write(frame);
    clock.SleepMs(kChangeReplyMs);
    const std::vector<uint8_t> reply = port.ReadAvailable(kReplyCapacity);
    // A failed read is ruled out first, since the bytes then say nothing about the password.
    // Success is an exact echo of the frame, and it is tested before the refusal, which is
    // recognised by length alone.
    if (port.ReadFailed()) {
      ShowStatus(*this, ServiceStatus::kReceiveError);
    } else if (reply.size() == frame.size() && reply == frame) {
      ShowStatus(*this, ServiceStatus::kPasswordChanged);
    } else if (reply.size() == kRefusalLength) {
      ShowStatus(*this, ServiceStatus::kWrongPassword);
    } else if (reply.empty()) {
      ShowStatus(*this, ServiceStatus::kNoAnswer);
    }
  }
  // The port stays open: the write that opened this dialog closes it.
  EndDialog(IDCANCEL);
}
