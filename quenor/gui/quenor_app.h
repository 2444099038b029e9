// The application object of Quenor: a global instance whose initialisation
// runs the main dialog modally; the program ends when the dialog closes.
// With the program's resources and the texts of its about box.
#pragma once

#include "common/gui/about_box.h"
#include "common/gui/win_app.h"

inline const char kQuenorProgramName[] = "Quenor";

// Makes the program's resources (icons) available; called before the first
// dialog is built. The framework's own messages stay English, as the
// program's resources have them.
void InitQuenorResources();

// Quenor's about box and the window-menu entry that opens it.
const vqd::gui::AboutBoxTexts& QuenorAboutTexts();

class CQuenorApp : public vqd::gui::WinApp {
 public:
  CQuenorApp();

  // Runs CQuenorDlg as the main window and returns false.
  bool InitInstance() override;
};

extern CQuenorApp theApp;
