/*
 * Names the program after its profile and runs the dialog on that profile.
 */
#include "panels/dorvane/gui/hexlu_app.h"

#include "panels/dorvane/gui/hexlu_dlg.h"

CHexluApp::CHexluApp(const dorvane::DisplayProfile& profile) : WinApp(profile.programName), profile_(profile) {}

bool CHexluApp::InitInstance() { return RunMainDialog<CHexluDlg>(profile_); }
