// The application object of Talvik: a global instance whose initialisation
// runs the main dialog modally; the program ends when the dialog closes.
// With the program's resources and the texts of its about box.
#pragma once

#include "common/gui/about_box.h"
#include "common/gui/win_app.h"

inline const char kTalvikProgramName[] = "Talvik";

// Makes the program's resources (icons) available; called before the
// first dialog is built.
void InitTalvikResources();

// Talvik's about box and the window-menu entry that opens it.
const vqd::gui::AboutBoxTexts& TalvikAboutTexts();

class CTalvikApp : public vqd::gui::WinApp {
 public:
  CTalvikApp();

  // Runs CTalvikDlg as the main window and returns false.
  bool InitInstance() override;
};

extern CTalvikApp theApp;
