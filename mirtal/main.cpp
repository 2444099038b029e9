// Mirtal, the transducer configurator: the application object runs the main
// dialog; the program ends when it closes.
#include <QApplication>

#include "common/gui/application.h"
#include "mirtal/gui/mirtal_app.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  vqd::gui::InitApplication(QString::fromUtf8(kMirtalProgramName));
  theApp.InitInstance();
  return 0;
}
