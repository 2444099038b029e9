// In real time over a pseudo-terminal: Dorvane reaches the simulated display
// unit through the port folder, as a person does with vqd-sim display.
#include <QAbstractButton>
#include <QTest>
#include <gtest/gtest.h>

#include "common/gui/scripted_ui.h"
#include "panels/dorvane/gui/hexlu_dlg.h"
#include "tests/support/display_test_frames.h"
#include "tests/support/gui_test_util.h"
#include "tests/support/served_pty.h"
#include "tools/sim/display_sim.h"

namespace {

using namespace vqd::gui;

class HexluOverPty : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(served_.Error(), "");
    d.Create();
    vqd::test::UserSelect(d.m_cbPort, 3);
  }
  void StopServer() { served_.Stop(); }

  vqd::sim::DisplaySim unit_;
  vqd::test::ServedOnPty served_{unit_, "COM3"};
  ScriptedUi ui;
  ScopedUi scope{&ui};
  CHexluDlg d;
};

TEST_F(HexluOverPty, WriteReadAndTestStream) {
  vqd::test::UserSelect(d.m_cbLine[0], 30);  // PFa
  d.SetDlgItemText(IDC_SCREEN_COUNT, "2");
  d.SetDlgItemText(IDC_TIME, "7");
  d.Button(IDC_WRITE)->click();
  const std::vector<uint8_t> written = d.ScreenLineCodes;
  for (uint8_t& c : d.ScreenLineCodes) c = 255;
  d.Button(IDC_READ)->click();
  EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text.toStdString();
  EXPECT_EQ(d.ScreenLineCodes, written);
  EXPECT_EQ(d.m_nScreenCount, 2);
  EXPECT_EQ(d.m_nTime, 7);

  d.Button(IDC_TEST)->click();
  // Real time on a machine that may be busy: long enough for several
  // frames, and a loose upper bound on their gaps (the exact rhythm is
  // shown on the virtual clock).
  QTest::qWait(2200);
  d.Button(IDC_TEST)->click();
  StopServer();
  EXPECT_EQ(unit_.WritesTaken(), 1);
  EXPECT_EQ(unit_.ReadsSeen(), 1);
  ASSERT_NO_FATAL_FAILURE(vqd::test::ExpectTestStream(unit_.TestFrames(), 165, 250, 1000));
  EXPECT_EQ(unit_.IncompleteFrames(), 0);
}

}  // namespace
