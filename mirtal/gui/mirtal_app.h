// The application object of Mirtal: a global instance whose initialisation
// runs the main dialog modally; the program ends when the dialog closes.
#pragma once

#include <QString>

class QWidget;

inline const char kMirtalProgramName[] = "Mirtal";

// Makes the program's resources (icons) available; called before the
// first dialog is built.
void InitMirtalResources();

class CMirtalApp {
 public:
  CMirtalApp();

  // Builds the main dialog, makes it the main window, runs it modally,
  // destroys it and returns false: nothing is left for a message loop of
  // the application's own.
  bool InitInstance();

  // The main window while the main dialog runs.
  QWidget* m_pMainWnd = nullptr;
};

extern CMirtalApp theApp;
