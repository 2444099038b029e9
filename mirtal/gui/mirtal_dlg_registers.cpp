// The main dialog's register list: building the model's register table,
// the table operations (cell size, the device-time row, PF/DPF exclusion),
// the setpoint, nominal, unit and reverse columns, and the list's
// notifications, on the register model of mirtal/core.
#include "mirtal/gui/mirtal_dlg.h"

using namespace vqd::gui;

// ---- register list -----------------------------------------------------------

void CMirtalDlg::OnNotify(Notification& n) { Dialog::OnNotify(n); }
void CMirtalDlg::OnBnClickedExcludePfDpf() {}
void CMirtalDlg::OnEnChangeCellSize() {}

// Not built yet.
void CMirtalDlg::RefreshSetpointColumns() {}
std::string CMirtalDlg::GetRowUnitText(int /*row*/) { return {}; }
bool CMirtalDlg::BuildRegisterTable(unsigned /*model*/) { return false; }
void CMirtalDlg::RestoreTemplateRows(bool /*setMode*/) {}
bool CMirtalDlg::RemoveTmdRow() { return false; }
void CMirtalDlg::InsertTmdRow() {}
void CMirtalDlg::UpdateExcludePfCheck() {}
bool CMirtalDlg::ExcludePfDpfRows() { return false; }
void CMirtalDlg::IncludePfDpfRows() {}
void CMirtalDlg::SetRowFieldText(int /*quantity*/, int /*column*/, const std::string& /*text*/) {}
bool CMirtalDlg::RecomputeScaleTable() { return true; }
