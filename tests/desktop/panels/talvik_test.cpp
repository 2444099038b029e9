// Talvik on a real desktop: the texts of its dialog and its about box.
#include <memory>
#include <vector>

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

// Every list takes the item clicked; Enter tidies the texts and never
// closes the dialog, Esc closes it; the about box ends with either.
TEST_F(TalvikDesktop, EveryListEnterAndEsc) {
  CTalvikDlg dlg;
  dlg.Create();
  ASSERT_TRUE(ShowActive(&dlg));
  EXPECT_EQ(ChooseInEveryList(dlg), (std::vector<int>{IDC_LINE1, IDC_LINE2, IDC_LINE3, IDC_PORT}));
  ExpectEnterAndEsc({
      {"Talvik", [] { return std::make_unique<CTalvikDlg>(); }, IDC_NAME, 0},
      {"about box", [] { return std::make_unique<CAboutDlg>(TalvikAboutTexts()); }, IDOK, IDOK},
  });
}

// Every text can be read whole at the desktop's font, with the full and
// the reduced lists.
TEST_F(TalvikDesktop, EveryTextFits) {
  CTalvikDlg dlg;
  dlg.Create();
  ASSERT_TRUE(ShowActive(&dlg));
  ExpectEveryTextFits(dlg, "talvik");
  input.Click(dlg.Item(IDC_REDUCED_LIST));
  ExpectEveryTextFits(dlg, "talvik-reduced");
  ExpectAboutBoxTextsFit(TalvikAboutTexts(), &dlg, "talvik-about");
}

}  // namespace
}  // namespace vqd::test
