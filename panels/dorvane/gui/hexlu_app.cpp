#include "panels/dorvane/gui/hexlu_app.h"

#include "panels/dorvane/core/display_profile.h"
#include "panels/dorvane/gui/hexlu_dlg.h"

CHexluApp theApp;

CHexluApp::CHexluApp() : WinApp(dorvane::VqdDisplayProfile().programName) {}

bool CHexluApp::InitInstance() { return RunMainDialog<CHexluDlg>(); }
