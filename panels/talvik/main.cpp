// Talvik, the indicator configurator: the application object runs the main
// dialog; the program ends when it closes.
#include "common/gui/win_app.h"
#include "panels/talvik/gui/talvik_app.h"

int main(int argc, char** argv) { return vqd::gui::RunWinApp(argc, argv, theApp); }
