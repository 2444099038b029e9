// Dorvane, the display configurator for the VQD display series: the
// application object runs the main dialog; the program ends when it closes.
#include <QApplication>

#include "common/gui/application.h"
#include "panels/dorvane/core/display_profile.h"
#include "panels/dorvane/gui/hexlu_app.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  vqd::gui::InitApplication(QString::fromUtf8(dorvane::VqdDisplayProfile().programName));
  theApp.InitInstance();
  return 0;
}
