// Talvik on a real desktop: the texts of its dialog and its about box.
#include "common/gui/about_box.h"
#include "common/gui/scripted_ui.h"
#include "panels/talvik/gui/talvik_app.h"
#include "panels/talvik/gui/talvik_dlg.h"
#include "tests/desktop/support/desktop_fixture.h"
#include "tests/desktop/support/text_fit.h"
#include "tests/support/scoped_env.h"

namespace vqd::test {
namespace {

using namespace vqd::gui;

class TalvikDesktop : public DesktopTest {
 protected:
  TempDir home;
  ScopedEnv config{"XDG_CONFIG_HOME", home.Path()};
  ScriptedUi ui;
  ScopedUi useUi{&ui};
};

// Every text can be read whole at the desktop's font, with the full and
// the reduced lists.
TEST_F(TalvikDesktop, EveryTextFits) {
  CTalvikDlg dlg;
  dlg.Create();
  ASSERT_TRUE(ShowActive(&dlg));
  ExpectEveryTextFits(dlg, "talvik");
  input.Click(dlg.Item(IDC_REDUCED_LIST));
  ExpectEveryTextFits(dlg, "talvik-reduced");
  CAboutDlg about(TalvikAboutTexts(), &dlg);
  about.Create();
  ASSERT_TRUE(ShowActive(&about));
  ExpectEveryTextFits(about, "talvik-about");
}

}  // namespace
}  // namespace vqd::test
