// CNewAdrDlg: the register properties dialog (template 129). It edits the
// selected row of the main dialog's register list: address, size,
// coefficient, interrogation group and, while a port uses "ExtDev", the
// setpoints and the reverse flag. OK validates and limits the values and
// writes the row back into the list and the register templates; the edit is
// applied as a whole or not at all.
#pragma once

#include <cstdint>
#include <string>

#include "common/gui/dialog.h"

class CMirtalDlg;
class QLineEdit;

inline constexpr int IDD_NEWADR_DIALOG = 129;

enum NewAdrControlId : int {
  IDC_NA_NAME_LABEL = 1003,       // hidden "Имя регистра"
  IDC_NA_NAME = 1004,             // hidden
  IDC_NA_ADDRESS = 1029,
  IDC_NA_ADDRESS_SPIN = 1030,
  IDC_NA_SIZE = 1031,
  IDC_NA_DEFAULT = 1032,          // hidden default button (Enter)
  IDC_NA_SIZE_SPIN = 1033,
  IDC_NA_SETPOINT_LOW = 1034,
  IDC_NA_COEFFICIENT = 1035,
  IDC_NA_SETPOINT_HIGH = 1036,
  IDC_NA_NOMINAL = 1037,
  IDC_NA_GROUP = 1040,
  IDC_NA_SETPOINT_LOW_LABEL = 1048,
  IDC_NA_SETPOINT_HIGH_LABEL = 1049,
  IDC_NA_NOMINAL_LABEL = 1050,
  IDC_NA_REVERSE = 1051,
};

vqd::gui::DialogTemplate NewAdrTemplate();

class CNewAdrDlg : public vqd::gui::Dialog {
 public:
  explicit CNewAdrDlg(CMirtalDlg* mainDlg);
  ~CNewAdrDlg() override;

  CMirtalDlg* m_pMainDlg;
  std::string m_strAddress;       // 1029, hex text
  uint8_t m_nSize = 0;            // 1031
  std::string m_strName;          // 1004 (hidden)
  std::string m_strCoefficient;   // 1035
  std::string m_strSetpointLow;   // 1034
  std::string m_strSetpointHigh;  // 1036
  std::string m_strNominal;       // 1037 (read-only)
  vqd::gui::ComboBox* m_cbGroup = nullptr;      // 1040, "1".."16"
  vqd::gui::ComboBox* m_cbReverse = nullptr;    // 1051, "НЕТ", "ДА"
  vqd::gui::UpDownCtrl* m_spinAddress = nullptr;  // 1030
  vqd::gui::UpDownCtrl* m_spinSize = nullptr;     // 1033
  QLineEdit* m_editSetpointLow = nullptr;         // 1034
  QLineEdit* m_editSetpointHigh = nullptr;        // 1036
  bool m_bSpinStep = false;       // an address spin step waits for its text update

  bool OnInitDialog() override;
  void DoDataExchange(vqd::gui::DataExchange& dx) override;
  void OnOK() override;

  void OnEnUpdateAddress();
  void OnDeltaposAddressSpin(vqd::gui::Notification& n);
  void OnBnClickedDefault();

 private:
  int m_nRow = -1;  // the edited list row
  bool Legacy() const;
  void ReadOnly(int id, bool readOnly);
};
