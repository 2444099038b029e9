// Dorvane's application object: the dialog with the VQD display series.
#include "panels/dorvane/core/display_profile.h"
#include "panels/dorvane/gui/hexlu_app.h"

CHexluApp theApp(dorvane::VqdDisplayProfile());
