#include "panels/dorvane/gui/hexlu_app.h"

#include "panels/dorvane/gui/hexlu_dlg.h"

CHexluApp theApp;

bool CHexluApp::InitInstance() {
  // The common controls and the registry key that the original platform
  // set up here have no counterpart: the controls need no initialisation
  // and nothing is ever kept under that key.
  CHexluDlg dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();
  m_pMainWnd = nullptr;
  return false;
}
