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
#include "tests/support/served_pty.h"
#include "tools/sim/indicator_sim.h"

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

// The real message boxes, a silent indicator unit on COM1.
class TalvikCloseDesktop : public DesktopTest {
 protected:
  TempDir home;
  ScopedEnv config{"XDG_CONFIG_HOME", home.Path()};
  TempDir machine;
  ScopedEnv machineKeys{"VQD_MACHINE_REGISTRY", machine.Path()};
  vqd::sim::IndicatorSim unit{[] {
    vqd::sim::IndicatorConfig silent;
    silent.silent = true;
    return silent;
  }()};
  ServedOnPty served{unit, "COM1"};
};

// The close box or Esc used while "Чтение" waits for the silent unit closes
// Talvik once the read has told its failure.
TEST_F(TalvikCloseDesktop, ACloseDuringAReadClosesAfterItsMessage) {
  ASSERT_EQ(served.Error(), "");
  for (const bool esc : {false, true}) {
    SCOPED_TRACE(esc ? "Esc" : "close box");
    CTalvikDlg dlg;
    EXPECT_EQ(CloseDuringTransaction(dlg, [] {}, IDC_READ, esc, 400, true), IDCANCEL);
  }
}

}  // namespace
}  // namespace vqd::test
