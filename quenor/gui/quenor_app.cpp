#include "quenor/gui/quenor_app.h"

#include "common/gui/ui_seam.h"
#include "quenor/gui/quenor_dlg.h"

// Resources of a static library are registered by hand.
static void InitResourcesOfLibrary() { Q_INIT_RESOURCE(quenor); }

void InitQuenorResources() {
  static const bool done = [] {
    InitResourcesOfLibrary();
    vqd::gui::RegisterProgramIcon(QStringLiteral(":/quenor/quenor_%1.png"));
    return true;
  }();
  (void)done;
}

const vqd::gui::AboutBoxTexts& QuenorAboutTexts() {
  static const vqd::gui::AboutBoxTexts texts{
      .caption = QStringLiteral("About Quenor 3.3"),
      .versionLine = QStringLiteral("Quenor 4 Version 1"),
      .menuText = QStringLiteral("&About Quenor 4"),
  };
  return texts;
}

CQuenorApp theApp;

CQuenorApp::CQuenorApp() : WinApp(kQuenorProgramName) {}

bool CQuenorApp::InitInstance() {
  // The control container of the original platform has no counterpart.
  return RunMainDialog<CQuenorDlg>();
}
