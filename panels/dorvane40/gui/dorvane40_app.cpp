// Dorvane40's application object: Dorvane's dialog with the QMX40 display
// series.
#include "panels/dorvane/gui/hexlu_app.h"
#include "panels/dorvane40/core/qmx40_profile.h"

CHexluApp theApp(dorvane40::Qmx40DisplayProfile());
