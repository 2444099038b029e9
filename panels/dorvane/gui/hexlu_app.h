// The application object of Dorvane: a global instance whose initialisation
// runs the main dialog modally; the program ends when the dialog closes.
// Dorvane has no about box and no window-menu entry of its own.
#pragma once

class QWidget;

class CHexluApp {
 public:
  // Builds the main dialog, makes it the main window, runs it modally,
  // destroys it and returns false: nothing is left for a message loop of
  // the application's own.
  bool InitInstance();

  // The main window while the main dialog runs.
  QWidget* m_pMainWnd = nullptr;
};

extern CHexluApp theApp;
