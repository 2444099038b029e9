// The application object of Dorvane: a global instance whose initialisation
// runs the main dialog modally; the program ends when the dialog closes.
// Dorvane has no about box and no window-menu entry of its own.
#pragma once

#include "common/gui/win_app.h"

class CHexluApp : public vqd::gui::WinApp {
 public:
  CHexluApp();

  // Runs CHexluDlg as the main window and returns false.
  bool InitInstance() override;
};

extern CHexluApp theApp;
