// The application object of Dorvane and of Dorvane40: a global instance
// whose initialisation runs the main dialog with the program's display
// profile modally; the program ends when the dialog closes. Neither program
// has an about box or a window-menu entry of its own.
//
// Each program defines its one instance, theApp, with its own profile
// (panels/dorvane/gui/dorvane_app.cpp, panels/dorvane40/gui/dorvane40_app.cpp).
#pragma once

#include "common/gui/win_app.h"
#include "panels/dorvane/core/display_profile.h"

class CHexluApp : public vqd::gui::WinApp {
 public:
  explicit CHexluApp(const dorvane::DisplayProfile& profile);

  // Runs CHexluDlg with the profile as the main window and returns false.
  bool InitInstance() override;

  const dorvane::DisplayProfile& Profile() const { return profile_; }

 private:
  const dorvane::DisplayProfile& profile_;
};

extern CHexluApp theApp;
