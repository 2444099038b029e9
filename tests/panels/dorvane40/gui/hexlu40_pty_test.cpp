// In real time over a pseudo-terminal: Dorvane40 reaches the simulated
// QMX40 display unit through the port folder, as a person does with
// vqd-sim qmx40.
#include <QAbstractButton>
#include <QTest>
#include <gtest/gtest.h>

#include "common/gui/scripted_ui.h"
#include "panels/dorvane/gui/hexlu_dlg.h"
#include "panels/dorvane40/core/qmx40_profile.h"
#include "tests/support/display_test_frames.h"
#include "tests/support/gui_test_util.h"
#include "tests/support/served_pty.h"
#include "tools/sim/display_sim.h"

namespace {

using namespace vqd::gui;

TEST(Hexlu40OverPty, WriteAndTestStreamOnThePortKeptOpen) {
  vqd::sim::DisplaySim unit({}, dorvane40::Qmx40DisplayProfile());
  vqd::test::ServedOnPty served(unit, "COM4");
  ASSERT_EQ(served.Error(), "");
  ScriptedUi ui;
  ScopedUi scope(&ui);
  {
    CHexluDlg d(dorvane40::Qmx40DisplayProfile());
    d.Create();
    vqd::test::UserSelect(d.m_cbPort, 4);
    vqd::test::UserSelect(d.m_cbLine[2], 21);  // S
    d.SetDlgItemText(IDC_TIME, "4");
    d.Button(IDC_WRITE)->click();
    d.Button(IDC_TEST)->click();
    // Real time on a machine that may be busy: several frames, loosely
    // spaced (the exact rhythm is shown on the virtual clock).
    QTest::qWait(2000);
    d.Button(IDC_TEST)->click();
    QTest::qWait(100);
  }
  served.Stop();
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(unit.WritesTaken(), 1);
  EXPECT_EQ(unit.Layout().codes[2], 20);
  EXPECT_EQ(unit.Layout().timeS, 4);
  ASSERT_NO_FATAL_FAILURE(vqd::test::ExpectTestStream(unit.TestFrames(), 101, 150, 1000));
  EXPECT_EQ(unit.IncompleteFrames(), 0);
}

}  // namespace
