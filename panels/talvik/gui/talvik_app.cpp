/*
 * Sets up Talvik's program-wide parts: the icon resources, the about box texts and the global
 * application object, whose InitInstance runs the main dialog.
 */
#include "panels/talvik/gui/talvik_app.h"

#include "common/gui/ui_seam.h"
#include "panels/talvik/gui/talvik_dlg.h"

// Resources of a static library are registered by hand.
static void InitResourcesOfLibrary() { Q_INIT_RESOURCE(talvik); }

void InitTalvikResources() {
  // The static's initialiser registers the resources on the first call only; the icon pattern and
  // the name are set on every call. The dialog's constructor relies on this before it loads its
  // icon.
  static const bool done = [] {
    InitResourcesOfLibrary();
    return true;
  }();
  (void)done;
  vqd::gui::RegisterProgramIcon(QStringLiteral(":/talvik/talvik_%1.png"));
  vqd::gui::SetProgramName(QString::fromUtf8(kTalvikProgramName));
}

const vqd::gui::AboutBoxTexts& TalvikAboutTexts() {
  static const vqd::gui::AboutBoxTexts texts{
      .caption = QStringLiteral("About Talvik"),
      .versionLine = QStringLiteral("Talvik 4 Version 1.0"),
      .menuText = QStringLiteral("&About Talvik..."),
      .fontName = QStringLiteral("MS Shell Dlg"),
      .cx = 232,
      .cy = 57,
  };
  return texts;
}

CTalvikApp theApp;

CTalvikApp::CTalvikApp() : WinApp(kTalvikProgramName) {}

bool CTalvikApp::InitInstance() { return RunMainDialog<CTalvikDlg>(); }
