// Quenor, the measurement monitor: the application object runs the main
// dialog; the program ends when it closes.
#include "common/gui/win_app.h"
#include "quenor/gui/quenor_app.h"

int main(int argc, char** argv) { return vqd::gui::RunWinApp(argc, argv, theApp); }
