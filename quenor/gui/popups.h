// The main dialog's four settings pop-ups: the configuration file
// (COpenFile, template 131), the PC serial port and its line (CRS485Dlg,
// 132), the nominal values (CNomDlg, 135) and the IEC 60870-5-101 field
// sizes (IEC_Property, 137). Each is a captionless modeless panel that the
// main dialog makes at its first opening, places under its top strip and
// shows again on later clicks; it writes what is chosen straight into the
// main dialog and hides itself when the focus leaves it.
#pragma once

#include <QMetaObject>

#include <cstdint>
#include <string>
#include <vector>

#include "common/gui/dialog.h"
#include "quenor/gui/resource.h"

class CQuenorDlg;

vqd::gui::DialogTemplate OpenFileTemplate();
vqd::gui::DialogTemplate Rs485Template();
vqd::gui::DialogTemplate NominalTemplate();
vqd::gui::DialogTemplate IecPropertyTemplate();

class CQuenorPopup : public vqd::gui::Dialog {
 public:
  CQuenorPopup(vqd::gui::DialogTemplate t, CQuenorDlg* main);
  ~CQuenorPopup() override;

  // Shows the main dialog's settings in the controls; every opening.
  virtual void Reload() = 0;
  bool OnInitDialog() override;

  // The close rule, run when one of the pop-up's controls loses the focus,
  // with the window that has it now: a control of the pop-up keeps it open
  // (a combo's open drop-down list, a window of its own, is its combo's);
  // with the focus outside the program (nullptr) it stays open until the
  // focus comes back, and closes then unless it comes back to the pop-up;
  // anywhere else it closes (ends as cancelled, hidden for the next use).
  void ApplyCloseRule(QWidget* focusNow);
  // Whether the pop-up is open (the main dialog "holds" it).
  bool IsOpen() const { return isVisible(); }

  CQuenorDlg* m_pMainDlg;

 protected:
  // A control's kill-focus notification: the close rule with the focus as
  // it is now.
  void OnKillfocusControl();
  // The pop-up's own controls, which keep it open.
  virtual bool IsOwnControl(int id) const = 0;

 private:
  void WaitForFocus();
  QMetaObject::Connection focusWatch_;
};

class COpenFile : public CQuenorPopup {
 public:
  explicit COpenFile(CQuenorDlg* main);

  std::string m_strFileName;  // edit 1109

  void Reload() override;
  void DoDataExchange(vqd::gui::DataExchange& dx) override;
  void OnStnClickedOpen();
  void OnEnKillfocusName();

 protected:
  bool IsOwnControl(int id) const override { return id == IDC_FILE_NAME; }
};

class CRS485Dlg : public CQuenorPopup {
 public:
  explicit CRS485Dlg(CQuenorDlg* main);

  vqd::gui::ComboBox* m_cbPort = nullptr;      // 1023, sorted
  vqd::gui::ComboBox* m_cbParity = nullptr;    // 1087
  vqd::gui::ComboBox* m_cbStopBits = nullptr;  // 1088
  vqd::gui::ComboBox* m_cbBaud = nullptr;      // 1089

  void Reload() override;
  void DoDataExchange(vqd::gui::DataExchange& dx) override;
  void OnCbnSelchangePort();
  void OnCbnSelchangeParity();
  void OnCbnSelchangeBaud();
  void OnCbnSelchangeStopBits();
  void OnCbnKillfocusCombo() { OnKillfocusControl(); }

  // The serial ports present; replaced in tests.
  std::vector<std::string> (*enumeratePorts)() = nullptr;

 protected:
  bool IsOwnControl(int id) const override;

 private:
  // Stores a line text (unless no port is chosen) and applies the line.
  void TakeLineText(std::string& text, const vqd::gui::ComboBox* combo);
};

class CNomDlg : public CQuenorPopup {
 public:
  explicit CNomDlg(CQuenorDlg* main);

  vqd::gui::ComboBox* m_cbVoltage = nullptr;  // 1098, sorted
  vqd::gui::ComboBox* m_cbCurrent = nullptr;  // 1099, sorted

  void Reload() override;
  void DoDataExchange(vqd::gui::DataExchange& dx) override;
  void OnCbnSelchangeVoltage();
  void OnCbnSelchangeCurrent();
  void OnCbnKillfocusCombo() { OnKillfocusControl(); }

 protected:
  bool IsOwnControl(int id) const override { return id == IDC_NOMINAL_VOLTAGE || id == IDC_NOMINAL_CURRENT; }

 private:
  void TakeNominal(double& nominal, const vqd::gui::ComboBox* combo, bool voltage);
};

class IEC_Property : public CQuenorPopup {
 public:
  explicit IEC_Property(CQuenorDlg* main);

  uint32_t m_nAddress = 0;          // hidden edit 1119
  uint8_t m_nFixedFrameSize = 0;    // hidden edit 1124
  vqd::gui::ComboBox* m_cbAsduAddressSize = nullptr;  // 1120
  vqd::gui::ComboBox* m_cbIoaSize = nullptr;          // 1121
  vqd::gui::ComboBox* m_cbCotSize = nullptr;          // 1122

  void Reload() override;
  void DoDataExchange(vqd::gui::DataExchange& dx) override;
  void OnKillfocusField();

 protected:
  bool IsOwnControl(int id) const override;
};
