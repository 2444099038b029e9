#include "mirtal/gui/mirtal_app.h"

#include "common/gui/ui_seam.h"
#include "mirtal/gui/mirtal_dlg.h"

// Resources of a static library are registered by hand.
static void InitResourcesOfLibrary() { Q_INIT_RESOURCE(mirtal); }

void InitMirtalResources() {
  static const bool done = [] {
    InitResourcesOfLibrary();
    vqd::gui::RegisterProgramIcon(QStringLiteral(":/mirtal/mirtal_%1.png"));
    return true;
  }();
  (void)done;
}

const vqd::gui::AboutBoxTexts& MirtalAboutTexts() {
  static const vqd::gui::AboutBoxTexts texts{
      .caption = QStringLiteral("About Mirtal 4"),
      .versionLine = QStringLiteral("Mirtal 4 Version 1.0"),
      .menuText = QStringLiteral("&About Mirtal 4"),
  };
  return texts;
}

CMirtalApp theApp;

CMirtalApp::CMirtalApp() : WinApp(kMirtalProgramName) {}

bool CMirtalApp::InitInstance() {
  // The control container of the original platform has no counterpart.
  return RunMainDialog<CMirtalDlg>();
}
