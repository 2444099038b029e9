// Dorvane and Dorvane40 on a real desktop: the texts of their dialog for
// every display series.
#include <memory>
#include <vector>

#include "common/gui/scripted_ui.h"
#include "panels/dorvane/gui/hexlu_dlg.h"
#include "panels/dorvane40/core/qmx40_profile.h"
#include "tests/desktop/support/desktop_fixture.h"
#include "tests/desktop/support/text_fit.h"
#include "tests/support/own_com_port.h"
#include "tests/support/scoped_env.h"
#include "tests/support/served_pty.h"
#include "tools/sim/display_sim.h"

namespace vqd::test {
namespace {

using namespace vqd::gui;

class DorvaneDesktop : public DesktopTest {
 protected:
  void SetUp() override { ASSERT_TRUE(com1.Ok()); }

  TempDir home;
  ScopedEnv config{"XDG_CONFIG_HOME", home.Path()};
  OwnComPort com1;
  ScriptedUi ui;
  ScopedUi useUi{&ui};
};

// Every list takes the item clicked (the port and the eight lines of the
// screen shown); Enter reads the fields and never closes, Esc closes.
TEST_F(DorvaneDesktop, EveryListEnterAndEsc) {
  for (const dorvane::DisplayProfile* profile : {&dorvane::VqdDisplayProfile(), &dorvane40::Qmx40DisplayProfile()}) {
    SCOPED_TRACE(profile->programName);
    CHexluDlg dlg(nullptr, *profile);
    dlg.Create();
    ASSERT_TRUE(ShowActive(&dlg));
    std::vector<int> lists = {IDC_PORT};
    for (int line = 0; line < 8; ++line) lists.push_back(IDC_LINE1 + line);
    EXPECT_EQ(ChooseInEveryList(dlg), lists);
    ExpectEnterAndEsc({{profile->programName, [profile] { return std::make_unique<CHexluDlg>(nullptr, *profile); },
                        IDC_TIME, 0}});
  }
}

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

// The real message boxes, a silent display unit of the VQD series on COM1.
class DorvaneCloseDesktop : public DesktopTest {
 protected:
  TempDir home;
  ScopedEnv config{"XDG_CONFIG_HOME", home.Path()};
  vqd::sim::DisplaySim unit{[] {
    vqd::sim::DisplayConfig silent;
    silent.silent = true;
    return silent;
  }()};
  ServedOnPty served{unit, "COM1"};
};

// The close box or Esc used while "Чтение" waits for the silent unit closes
// Dorvane once the read has told that no data came; used while the test
// stream runs ("Старт тест": every tick opens the port and sends with
// waits), it closes it at the end of the tick it came in.
TEST_F(DorvaneCloseDesktop, ACloseDuringATransactionClosesAfterIt) {
  ASSERT_EQ(served.Error(), "");
  struct Case {
    const char* what;
    int start;
    int closeAfterMs;
    bool box;
  };
  for (const Case& c : {Case{"Чтение", IDC_READ, 400, true}, Case{"Старт тест", IDC_TEST, 1000, false}}) {
    for (const bool esc : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (esc ? ", Esc" : ", close box"));
      CHexluDlg dlg;
      const auto choosePort = [&dlg] {
        dlg.Combo(IDC_PORT)->SetCurSel(1);
        dlg.SendCommand(IDC_PORT, CBN_SELCHANGE);
      };
      EXPECT_EQ(CloseDuringTransaction(dlg, choosePort, c.start, esc, c.closeAfterMs, c.box), IDCANCEL);
      EXPECT_FALSE(dlg.m_port.IsOpen());
    }
  }
}

}  // namespace
}  // namespace vqd::test
