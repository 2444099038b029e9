// In real time over a pseudo-terminal: Dorvane reaches the simulated display
// unit through the port folder, as a person does with vqd-sim display.
#include <QAbstractButton>
#include <QTest>
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <thread>

#include "common/gui/scripted_ui.h"
#include "panels/dorvane/gui/hexlu_dlg.h"
#include "tests/support/gui_test_util.h"
#include "tests/support/scoped_env.h"
#include "tools/sim/display_sim.h"
#include "tools/sim/pty_server.h"

namespace {

using namespace vqd::gui;

class HexluOverPty : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(server_.Start(error)) << error;
    ASSERT_EQ(symlink(server_.SlavePath().c_str(), (ports_.Path() + "/COM3").c_str()), 0);
    thread_ = std::thread([this] {
      while (!stop_) server_.Serve(10);
    });
    d.Create();
    vqd::test::UserSelect(d.m_cbPort, 3);
  }
  void StopServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  void TearDown() override { StopServer(); }

  vqd::test::TempDir ports_;
  vqd::test::ScopedEnv env_{"VQD_PORTS", ports_.Path()};
  vqd::sim::DisplaySim unit_;
  vqd::sim::PtyServer server_{unit_};
  std::atomic<bool> stop_{false};
  std::thread thread_;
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
  QTest::qWait(1600);
  d.Button(IDC_TEST)->click();
  StopServer();
  EXPECT_EQ(unit_.WritesTaken(), 1);
  EXPECT_EQ(unit_.ReadsSeen(), 1);
  const auto& frames = unit_.TestFrames();
  ASSERT_GE(frames.size(), 3u);
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].length, 165u);
    EXPECT_TRUE(frames[i].checksumOk);
    if (i > 0) {
      EXPECT_GE(frames[i].timeMs - frames[i - 1].timeMs, 250);
      EXPECT_LE(frames[i].timeMs - frames[i - 1].timeMs, 600);
    }
  }
  EXPECT_EQ(unit_.IncompleteFrames(), 0);
}

}  // namespace
