#include "mirtal/gui/mirtal_app.h"

#include <QIcon>

#include "common/gui/application.h"
#include "common/gui/ui_seam.h"
#include "mirtal/gui/mirtal_dlg.h"
#include "mirtal/gui/resource.h"

// Resources of a static library are registered by hand.
static void InitResourcesOfLibrary() { Q_INIT_RESOURCE(mirtal); }

void InitMirtalResources() {
  static const bool done = [] {
    InitResourcesOfLibrary();
    QIcon icon;
    for (const char* size : {"16", "32", "48"})
      icon.addFile(QStringLiteral(":/mirtal/mirtal_%1.png").arg(QLatin1String(size)));
    vqd::gui::RegisterIcon(IDR_MAINFRAME, icon);
    return true;
  }();
  (void)done;
}

CMirtalApp theApp;

CMirtalApp::CMirtalApp() { vqd::gui::SetProgramName(QString::fromUtf8(kMirtalProgramName)); }

bool CMirtalApp::InitInstance() {
  // The control container of the original platform has no counterpart.
  CMirtalDlg dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();
  m_pMainWnd = nullptr;
  return false;
}
