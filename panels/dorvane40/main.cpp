// Dorvane40, the display configurator for the older QMX40 display series:
// the application object runs the main dialog; the program ends when it
// closes.
#include "common/gui/win_app.h"
#include "panels/dorvane/gui/hexlu_app.h"

int main(int argc, char** argv) { return vqd::gui::RunWinApp(argc, argv, theApp); }
