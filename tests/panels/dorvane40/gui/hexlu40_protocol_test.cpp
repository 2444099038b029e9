// Dorvane's dialog with the QMX40 series against a simulated QMX40 display
// unit on in-memory lines, on the virtual clock: the port kept open from the
// choice, the write, the test stream every 300 ms, the hidden read, every
// message, and the faults it does not repeat.
#include <QAbstractButton>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "common/core/checksum.h"
#include "common/core/clock.h"
#include "common/core/memory_line.h"
#include "common/gui/scripted_ui.h"
#include "panels/dorvane/core/display_frames.h"
#include "panels/dorvane/gui/hexlu_dlg.h"
#include "panels/dorvane40/core/qmx40_profile.h"
#include "tests/support/gui_test_util.h"
#include "tools/sim/display_sim.h"

namespace {

using namespace vqd::gui;

const dorvane::DisplayProfile& Qmx40() { return dorvane40::Qmx40DisplayProfile(); }

class Hexlu40Protocol : public ::testing::Test {
 protected:
  Hexlu40Protocol() : clockScope_(&clock_), openerScope_(&opener_) {
    opener_.Bind("COM2", &line_);
    opener_.Bind("COM3", &other_);
    line_.Attach(&unit_);
    d.Create();
  }
  void ChoosePort(int index) { vqd::test::UserSelect(d.m_cbPort, index); }
  void Click(int id) { d.Button(id)->click(); }
  void ExpectErrorBoxes() {
    for (const MessageRecord& m : ui.messages) {
      EXPECT_EQ(m.caption, "Error!") << m.text.toStdString();
      EXPECT_EQ(m.Icon(), MB_ICONEXCLAMATION);
    }
  }

  vqd::VirtualClock clock_;
  vqd::ScopedClock clockScope_;
  vqd::MemoryLine line_;
  vqd::MemoryLine other_;
  vqd::sim::DisplaySim unit_{{}, Qmx40()};
  vqd::MemoryPortOpener opener_;
  vqd::ScopedPortOpener openerScope_;
  ScriptedUi ui;
  ScopedUi scope{&ui};
  CHexluDlg d{Qmx40()};
};

TEST_F(Hexlu40Protocol, PortOpensWhenChosenAndStaysOpen) {
  ChoosePort(2);
  EXPECT_TRUE(line_.HostOpen());
  EXPECT_EQ(d.m_nPortIndex, 2);
  const vqd::LineMode mode = line_.HostMode();
  EXPECT_EQ(vqd::DescribeLineMode(mode), "57600,N,8,2");
  EXPECT_TRUE(mode.dtr);
  EXPECT_TRUE(mode.rts);
  ChoosePort(2);  // the same entry: the port stays open, nothing reopens
  EXPECT_TRUE(line_.HostOpen());
  EXPECT_EQ(opener_.Requests().size(), 1u);
  ChoosePort(3);  // another entry: the old port closes before the new opens
  EXPECT_FALSE(line_.HostOpen());
  EXPECT_TRUE(other_.HostOpen());
  ChoosePort(0);  // "НЕТ" closes it
  EXPECT_FALSE(other_.HostOpen());
  EXPECT_EQ(d.m_nPortIndex, 0);
  EXPECT_EQ(opener_.Requests(), (std::vector<std::string>{"COM2", "COM3"}));
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Hexlu40Protocol, PortThatDoesNotOpenGoesBackToNone) {
  ChoosePort(5);
  ASSERT_EQ(ui.Texts(), (std::vector<QString>{"Ошибка открытия порта"}));
  ExpectErrorBoxes();
  EXPECT_EQ(d.m_nPortIndex, 0);
  EXPECT_EQ(d.m_cbPort->GetCurSel(), 0);
}

TEST_F(Hexlu40Protocol, WriteSendsAtOnceOnTheOpenPort) {
  ChoosePort(2);
  const int64_t t0 = clock_.NowMs();
  Click(IDC_WRITE);  // the start layout: every line empty
  std::vector<uint8_t> sent = line_.HostBytes();
  ASSERT_EQ(sent.size(), 178u);
  EXPECT_EQ(sent, dorvane::BuildDisplayWriteFrame(Qmx40().frame, 3, 1, std::vector<uint8_t>(24, 255)));
  EXPECT_EQ(clock_.NowMs(), t0);  // no wait
  EXPECT_TRUE(line_.HostOpen());  // and no close
  EXPECT_EQ(unit_.WritesTaken(), 1);

  // QMX40/1-4 with Ubc (index 2) on screen 1 line 1 sends its code 4.
  d.Button(IDC_SERIES1)->click();
  vqd::test::UserSelect(d.m_cbLine[0], 2);
  d.SetDlgItemText(IDC_SCREEN_COUNT, "2");
  line_.ClearHostLog();
  Click(IDC_WRITE);
  sent = line_.HostBytes();
  ASSERT_EQ(sent.size(), 178u);
  EXPECT_EQ(sent[0], 0x90);
  EXPECT_EQ(sent[9], 0x04);
  EXPECT_EQ(unit_.Layout().codes[0], 4);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Hexlu40Protocol, WriteWithoutAPortSendsAndSaysNothing) {
  Click(IDC_WRITE);
  EXPECT_TRUE(opener_.Requests().empty());
  EXPECT_TRUE(line_.HostBytes().empty());
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Hexlu40Protocol, TestStreamEvery300MsOnTheOpenPort) {
  ChoosePort(2);
  const int64_t t0 = clock_.NowMs();
  Click(IDC_TEST);
  EXPECT_EQ(d.GetDlgItemText(IDC_TEST), "Стоп тест");
  EXPECT_FALSE(d.IsWindowEnabled(IDC_WRITE));
  EXPECT_FALSE(d.IsWindowEnabled(IDC_READ));
  clock_.RunFor(1000);
  const auto& frames = unit_.TestFrames();
  ASSERT_EQ(frames.size(), 3u);
  for (size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].timeMs - t0, 300 * static_cast<int64_t>(i + 1));
    EXPECT_EQ(frames[i].length, 101u);
    EXPECT_TRUE(frames[i].checksumOk);
  }
  EXPECT_EQ(opener_.Requests().size(), 1u);  // never reopened
  Click(IDC_TEST);
  clock_.RunFor(1000);
  EXPECT_EQ(frames.size(), 3u);
  EXPECT_EQ(d.GetDlgItemText(IDC_TEST), "Старт тест");
  EXPECT_TRUE(d.IsWindowEnabled(IDC_WRITE));
  EXPECT_TRUE(line_.HostOpen());  // stopping leaves the port open
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Hexlu40Protocol, TestNeedsAChosenPort) {
  Click(IDC_TEST);
  EXPECT_EQ(ui.Texts(), (std::vector<QString>{"Ошибка открытия порта"}));
  ExpectErrorBoxes();
  EXPECT_EQ(d.GetDlgItemText(IDC_TEST), "Старт тест");
  EXPECT_TRUE(d.IsWindowEnabled(IDC_WRITE));
  EXPECT_FALSE(clock_.TimerRunning(&d, kTestTimer));
}

// "НЕТ" under a running test: the ticks go on and write nothing; the test
// can still be stopped, and a port chosen again takes the frames up.
TEST_F(Hexlu40Protocol, NoPortUnderARunningTestWritesNothingAndTheTestStillStops) {
  ChoosePort(2);
  Click(IDC_TEST);
  clock_.RunFor(350);
  ASSERT_EQ(unit_.TestFrames().size(), 1u);
  ChoosePort(0);
  const size_t written = line_.HostBytes().size();
  clock_.RunFor(1000);
  EXPECT_EQ(line_.HostBytes().size(), written);
  EXPECT_TRUE(other_.HostBytes().empty());
  EXPECT_TRUE(clock_.TimerRunning(&d, kTestTimer));
  ChoosePort(2);
  clock_.RunFor(300);
  EXPECT_EQ(unit_.TestFrames().size(), 2u);
  ChoosePort(0);
  Click(IDC_TEST);  // stops, with no port chosen and no message
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(d.m_bTestIdle, 1);
  EXPECT_FALSE(clock_.TimerRunning(&d, kTestTimer));
}

TEST_F(Hexlu40Protocol, HiddenReadTakesTheLayoutBackThroughTheSeriesList) {
  ChoosePort(2);
  // A layout of the QMX40/2-3 on all three screens, written and read back.
  for (int screen = 0; screen < 3; ++screen) {
    d.Button(kScreenRadioIds[screen])->click();
    for (int line = 0; line < 8; ++line) vqd::test::UserSelect(d.m_cbLine[line], (screen * 8 + line) % 23);
  }
  d.SetDlgItemText(IDC_SCREEN_COUNT, "2");
  d.SetDlgItemText(IDC_TIME, "15");
  Click(IDC_WRITE);
  const std::vector<uint8_t> written = d.ScreenLineCodes;
  const std::vector<int8_t> indices = d.ScreenLineIndices;
  d.SetDlgItemText(IDC_SCREEN_COUNT, "3");
  d.SetDlgItemText(IDC_TIME, "1");
  d.OnOK();
  line_.ClearHostLog();
  const int64_t t0 = clock_.NowMs();
  d.OnBnClickedRead();
  EXPECT_TRUE(ui.messages.empty());
  const std::vector<uint8_t> request = line_.HostBytes();
  ASSERT_EQ(request.size(), 4u);
  EXPECT_EQ(request[0], 0x00);
  EXPECT_EQ(request[1], 0x6E);
  EXPECT_EQ(clock_.NowMs() - t0, 1000);
  EXPECT_TRUE(line_.HostOpen());  // the port stays open
  EXPECT_EQ(d.ScreenLineCodes, written);
  EXPECT_EQ(d.ScreenLineIndices, indices);
  EXPECT_EQ(d.m_nScreenCount, 2);
  EXPECT_EQ(d.m_nTime, 15);
  EXPECT_EQ(d.GetDlgItemText(IDC_SCREEN_COUNT), "2");
  EXPECT_FALSE(d.IsWindowEnabled(IDC_SCREEN3));
  // Screen 1 is shown; the radio of the screen shown before keeps its check.
  EXPECT_EQ(d.m_nScreen, 0);
  EXPECT_EQ(d.IsDlgButtonChecked(IDC_SCREEN3), 1);
  EXPECT_EQ(d.Combo(IDC_LINE1 + 1)->GetCurSel(), 1);
}

// The layout read back maps each code through the inverse of the series'
// list: a code the list lacks shows "пусто" and is written back as 255; a
// count beyond three screens is held to three.
TEST_F(Hexlu40Protocol, ReadBackOfCodesTheSeriesLacksAndOfFourScreens) {
  ChoosePort(2);
  d.Button(IDC_SERIES1)->click();  // QMX40/1-4: пусто, Uab 3, Ubc 4, f 21
  std::vector<uint8_t> codes(24, 255);
  codes[0] = 0;   // Ua: not in this series
  codes[1] = 4;   // Ubc
  codes[2] = 21;  // f
  codes[3] = 77;  // no quantity at all
  unit_.Layout() = {4, 9, codes};
  d.OnBnClickedRead();
  EXPECT_EQ(d.m_nScreenCount, 3);
  EXPECT_EQ(d.GetDlgItemText(IDC_SCREEN_COUNT), "3");
  EXPECT_TRUE(d.IsWindowEnabled(IDC_SCREEN3));
  EXPECT_FALSE(d.IsWindowEnabled(IDC_SCREEN4));
  EXPECT_EQ(d.ScreenLineIndices[0], 0);
  EXPECT_EQ(d.ScreenLineIndices[1], 2);
  EXPECT_EQ(d.ScreenLineIndices[2], 3);
  EXPECT_EQ(d.ScreenLineIndices[3], 0);
  EXPECT_EQ(d.Combo(IDC_LINE1)->GetSelText(), "пусто");
  EXPECT_EQ(d.Combo(IDC_LINE1 + 1)->GetSelText(), "Ubc");
  EXPECT_EQ(d.Combo(IDC_LINE1 + 2)->GetSelText(), "f");
  EXPECT_EQ(d.Combo(IDC_LINE1 + 3)->GetSelText(), "пусто");
  line_.ClearHostLog();
  Click(IDC_WRITE);
  const std::vector<uint8_t> sent = line_.HostBytes();
  ASSERT_EQ(sent.size(), 178u);
  EXPECT_EQ(sent[0], 0xA0);  // three screens
  EXPECT_EQ(sent[9 + 0], 255);
  EXPECT_EQ(sent[9 + 7], 4);
  EXPECT_EQ(sent[9 + 14], 21);
  EXPECT_EQ(sent[9 + 21], 255);
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(Hexlu40Protocol, HiddenReadFailures) {
  d.OnBnClickedRead();  // no port
  EXPECT_EQ(ui.Texts(), (std::vector<QString>{"Ошибка открытия порта"}));
  ChoosePort(2);
  unit_.Config().silent = true;
  d.OnBnClickedRead();
  EXPECT_EQ(ui.Texts().back(), "Нет данных");
  unit_.Config().silent = false;
  unit_.Config().shortReply = 170;
  const auto before = d.ScreenLineCodes;
  d.OnBnClickedRead();
  EXPECT_EQ(ui.Texts().back(), "Недопустимый аргумент.");
  EXPECT_EQ(ui.messages.back().caption, "Dorvane40");
  EXPECT_EQ(d.ScreenLineCodes, before);
  EXPECT_EQ(d.m_nScreenCount, 3);
  EXPECT_TRUE(line_.HostOpen());
}

TEST_F(Hexlu40Protocol, TheEndOfTheDialogClosesThePort) {
  ui.onModal = [this](Dialog&) {
    ChoosePort(2);
    Click(IDC_TEST);
    clock_.RunFor(300);
    EXPECT_TRUE(line_.HostOpen());
    return IDCANCEL;
  };
  d.DoModal();
  EXPECT_FALSE(line_.HostOpen());
  EXPECT_EQ(d.m_nPortIndex, 0);
  EXPECT_FALSE(clock_.TimerRunning(&d, kTestTimer));
}

}  // namespace
