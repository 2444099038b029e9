// The small handlers of the main dialog: Enter, the hidden default button,
// the PC port choice, the address spins, the window menu and the list
// notifications that need nothing more.
#include <algorithm>
#include <string>

#include "common/gui/about_box.h"
#include "mirtal/gui/mirtal_app.h"
#include "mirtal/gui/mirtal_dlg.h"

using namespace vqd::gui;

// Enter (and the hidden button 1) never closes the dialog: it moves the
// focus to the register list.
void CMirtalDlg::OnOK() { SetItemFocus(IDC_REGISTER_LIST); }

void CMirtalDlg::OnBnClickedDefault() {
  SetItemFocus(IDC_ADDRESS1);
  UpdateData(true);
}

// The chosen PC port is used at the next opening (an open port is left
// alone) and remembered in the registry; without a registry nothing is
// stored. "НЕТ" is stored and used like any name.
void CMirtalDlg::OnCbnSelchangeComPort() {
  const int sel = m_cbComPort->GetCurSel();
  if (sel < 0) return;
  m_strPort = ToUtf8(m_cbComPort->GetLBText(sel));
  vqd::StoreRememberedText(m_regKey, vqd::RegistryHive::CurrentUser, kPortRegistryKey, kPortRegistryValue, m_strPort);
}

// Keeps the spin's position before the step and the step for the address
// handler that the step's text change runs; the step goes on. At the end of
// its range the spin leaves its edit as it is, so the step's value is put
// into the edit here: the address handler then limits it like any step.
void CMirtalDlg::OnDeltaposAddressSpin(Notification& n) {
  m_lastSpinStep = SpinStepRecord{n.id, n.pos, n.delta};
  n.result = 0;
  if (const UpDownCtrl* spin = Spin(n.id)) {
    const long long next = static_cast<long long>(n.pos) + n.delta;
    if (next < std::min(spin->Lower(), spin->Upper()) || next > std::max(spin->Lower(), spin->Upper())) {
      SetDlgItemText(n.id == IDC_ADDRESS1_SPIN ? IDC_ADDRESS1 : IDC_ADDRESS2, std::to_string(next));
    }
  }
}

void CMirtalDlg::OnLvnItemchangedList(Notification& n) { n.result = 0; }

// The list's double click is handled by OnNotify.
void CMirtalDlg::OnNMDblclkList(Notification&) {}

void CMirtalDlg::OnSysCommand(unsigned id, intptr_t param) {
  if (!ShowAboutBoxOnCommand(id, MirtalAboutTexts())) Dialog::OnSysCommand(id, param);
}
