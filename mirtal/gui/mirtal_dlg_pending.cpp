// Handlers of the main dialog whose behaviour belongs to the configuration
// file. The block is replaced as a whole by the file that implements it;
// until then the handlers do nothing.
#include "mirtal/gui/mirtal_dlg.h"

using namespace vqd::gui;

// ---- configuration file ----------------------------------------------------

void CMirtalDlg::OnBnClickedOpen() {}
void CMirtalDlg::OnBnClickedSave() {}
