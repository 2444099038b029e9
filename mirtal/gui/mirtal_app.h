// The application object of Mirtal: a global instance whose initialisation
// runs the main dialog modally; the program ends when the dialog closes.
// With the program's resources and the texts of its about box.
#pragma once

#include "common/gui/about_box.h"
#include "common/gui/win_app.h"

inline const char kMirtalProgramName[] = "Mirtal";

// Makes the program's resources (icons) available; called before the
// first dialog is built.
void InitMirtalResources();

// Mirtal's about box and the window-menu entry that opens it.
const vqd::gui::AboutBoxTexts& MirtalAboutTexts();

class CMirtalApp : public vqd::gui::WinApp {
 public:
  CMirtalApp();

  // Runs CMirtalDlg as the main window and returns false.
  bool InitInstance() override;
};

extern CMirtalApp theApp;
