// Dorvane and Dorvane40 on a real desktop: the texts of their dialog for
// every display series.
#include <memory>

#include "common/gui/scripted_ui.h"
#include "panels/dorvane/gui/hexlu_dlg.h"
#include "panels/dorvane40/core/qmx40_profile.h"
#include "tests/desktop/support/desktop_fixture.h"
#include "tests/desktop/support/text_fit.h"
#include "tests/support/scoped_env.h"

namespace vqd::test {
namespace {

using namespace vqd::gui;

class DorvaneDesktop : public DesktopTest {
 protected:
  TempDir home;
  ScopedEnv config{"XDG_CONFIG_HOME", home.Path()};
  ScriptedUi ui;
  ScopedUi useUi{&ui};
};

// Every text can be read whole at the desktop's font, with the lists of
// each series.
TEST_F(DorvaneDesktop, EveryTextFits) {
  const std::pair<const char*, const dorvane::DisplayProfile*> programs[] = {
      {"dorvane", &dorvane::VqdDisplayProfile()}, {"dorvane40", &dorvane40::Qmx40DisplayProfile()}};
  for (const auto& [name, profile] : programs) {
    CHexluDlg dlg(nullptr, *profile);
    dlg.Create();
    ASSERT_TRUE(ShowActive(&dlg));
    for (const dorvane::DisplaySeries& series : profile->series) {
      input.Click(dlg.Item(series.radioId));
      ASSERT_TRUE(dlg.IsDlgButtonChecked(series.radioId)) << series.label;
      ExpectEveryTextFits(dlg, std::string(name) + "-" + std::to_string(series.radioId));
    }
  }
}

}  // namespace
}  // namespace vqd::test
