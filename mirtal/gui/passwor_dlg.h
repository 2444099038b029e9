// PassworDlg: the password dialog (template 134, "Ввод пароля") that the
// write opens when the transducer asks for its password.
//
// Entry mode: the user types the password; OK stores it, padded with blanks
// to five characters, in the main dialog's m_strPassword and ends with OK,
// and the write sends it in front of the image. New-password mode ("Новый
// пароль"): the dialog itself sends the password change to the transducer,
// reports the answer and ends with Cancel, so that no write follows.
// "Отмена" leaves the new-password mode, or in entry mode cancels.
#pragma once

#include <QString>

#include "common/gui/dialog.h"

class CMirtalDlg;
class QLineEdit;

inline constexpr int IDD_PASSWORD = 134;

// Controls of the password dialog (OK is IDOK, the hidden "Изменить" is
// IDCANCEL).
enum PasswordControlId : int {
  IDC_PASSWORD_CANCEL = 3,        // "Отмена"
  IDC_PASSWORD = 1004,            // current password
  IDC_NEW_PASSWORD = 1005,
  IDC_CONFIRM_PASSWORD = 1006,
  IDC_NEW_PASSWORD_LABEL = 1066,
  IDC_NEW_PASSWORD_BUTTON = 1067,  // "Новый пароль"
  IDC_PASSWORD_HINT = 1068,
  IDC_CONFIRM_PASSWORD_LABEL = 1069,
  IDC_NEW_PASSWORD_HINT = 1070,
};

vqd::gui::DialogTemplate PasswordTemplate();

class PassworDlg : public vqd::gui::Dialog {
 public:
  enum Mode { kEntry = 0, kNewPassword = 1 };

  // No parent window, as the write opens it.
  explicit PassworDlg(CMirtalDlg& mainDialog);

  Mode CurrentMode() const { return mode_; }

  bool OnInitDialog() override;
  void DoDataExchange(vqd::gui::DataExchange& dx) override;

  // ---- message map
  void OnBnClickedOk();
  void OnBnClickedCancel();
  void OnBnClickedNewPassword();
  void OnBnClickedCancelOrBack();
  // Lays the dialog out for its mode: caption, window size, which controls
  // show and where. It paints nothing itself.
  void OnPaint();

  // Moves a control to (x, y) in client coordinates, keeping its size, and
  // shows it.
  void MoveControl(QWidget* control, int x, int y);

  // Whole window sizes (frame included) in pixels of the platform's 8 pt
  // dialog font; they grow with the dialog's font, as the positions in
  // OnPaint do (DialogUnits::FromPlatformX/Y), so that its texts fit.
  static constexpr int kEntryWidth = 210;
  static constexpr int kEntryHeight = 220;
  static constexpr int kNewPasswordWidth = 270;
  static constexpr int kNewPasswordHeight = 160;

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void ChangePassword();
  void SetMode(Mode mode);

  CMirtalDlg& main_;
  Mode mode_ = kEntry;
  int laidOut_ = -1;  // the mode the controls were last laid out for
  QWidget* passwordLabel_ = nullptr;  // "Пароль" (no id)
  QLineEdit* password_ = nullptr;     // edit 1004
};
