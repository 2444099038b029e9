// Handlers of the main dialog whose behaviour belongs to the transactions
// with the transducer. Each block is replaced as a whole by the file that
// implements it; until then the handlers do nothing.
#include "mirtal/gui/mirtal_dlg.h"

using namespace vqd::gui;

// ---- transactions ------------------------------------------------------------

void CMirtalDlg::OnBnClickedRead() {}
void CMirtalDlg::OnBnClickedVerify() {}
void CMirtalDlg::OnBnClickedWrite() {}
void CMirtalDlg::OnBnClickedSyncClock() {}
void CMirtalDlg::OnTimer(int id) { Dialog::OnTimer(id); }
