// The dialog against a simulated display unit on an in-memory line, on the
// virtual clock: port choice, write, read, the test stream, every message,
// and the faults the dialog does not repeat.
#include <QAbstractButton>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "common/core/clock.h"
#include "common/core/memory_line.h"
#include "common/gui/scripted_ui.h"
#include "panels/dorvane/core/display_frames.h"
#include "panels/dorvane/gui/hexlu_dlg.h"
#include "tests/support/gui_test_util.h"
#include "tools/sim/display_sim.h"

namespace {

using namespace vqd::gui;

class HexluProtocol : public ::testing::Test {
 protected:
  HexluProtocol() : clockScope_(&clock_), openerScope_(&opener_) {
    opener_.Bind("COM2", &line_);
    line_.Attach(&unit_);
    d.Create();
  }
  void ChoosePort(int index) { vqd::test::UserSelect(d.m_cbPort, index); }
  void Click(int id) { d.Button(id)->click(); }
  std::vector<uint8_t> StartCodes() const {
    std::vector<uint8_t> codes;
    for (int s = 0; s < 5; ++s) codes.insert(codes.end(), {0, 1, 2, 3, 5, 6, 7, 8});
    return codes;
  }
  // Every message shown so far has the caption "Error!" and the
  // exclamation icon.
  void ExpectErrorBoxes() {
    for (const MessageRecord& m : ui.messages) {
      EXPECT_EQ(m.caption, "Error!") << m.text.toStdString();
      EXPECT_EQ(m.Icon(), MB_ICONEXCLAMATION);
      EXPECT_EQ(m.Buttons(), MB_OK);
    }
  }

  vqd::VirtualClock clock_;
  vqd::ScopedClock clockScope_;
  vqd::MemoryLine line_;
  vqd::sim::DisplaySim unit_;
  vqd::MemoryPortOpener opener_;
  vqd::ScopedPortOpener openerScope_;
  ScriptedUi ui;
  ScopedUi scope{&ui};
  CHexluDlg d;
};

TEST_F(HexluProtocol, PortChoiceRecordsTheNameAndOpensNothing) {
  ChoosePort(2);
  EXPECT_EQ(d.m_nPortIndex, 2);
  EXPECT_EQ(d.m_strPortName, "COM2");
  ChoosePort(2);  // the same entry again changes nothing
  EXPECT_EQ(d.m_nPortIndex, 2);
  ChoosePort(0);  // "НЕТ" keeps the name
  EXPECT_EQ(d.m_nPortIndex, 0);
  EXPECT_EQ(d.m_strPortName, "COM2");
  EXPECT_TRUE(opener_.Requests().empty());
}

TEST_F(HexluProtocol, WriteSendsTheLayoutOnceAt19200E81WithDtrAndRts) {
  ChoosePort(2);
  d.SetDlgItemText(IDC_SCREEN_COUNT, "3");
  d.SetDlgItemText(IDC_TIME, "10");
  const int64_t t0 = clock_.NowMs();
  Click(IDC_WRITE);
  const std::vector<uint8_t> sent = line_.HostBytes();
  ASSERT_EQ(sent.size(), 130u);
  EXPECT_EQ(std::vector<uint8_t>(sent.begin(), sent.begin() + 14),
            (std::vector<uint8_t>{0xA0, 0x6D, 0x7D, 0x00, 0x00, 0x00, 0x0A, 0x28, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00}));
  EXPECT_EQ(sent, dorvane::BuildDisplayWriteFrame(d.Profile().frame, 3, 10, StartCodes()));
  const vqd::LineMode mode = line_.HostLog().front().mode;
  EXPECT_EQ(vqd::DescribeLineMode(mode), "19200,E,8,1");
  EXPECT_TRUE(mode.dtr);
  EXPECT_TRUE(mode.rts);
  EXPECT_FALSE(line_.HostOpen());  // closed after the transaction
  EXPECT_EQ(clock_.NowMs() - t0, 500);
  EXPECT_EQ(unit_.WritesTaken(), 1);
  EXPECT_TRUE(ui.messages.empty());  // a write is never confirmed
}

TEST_F(HexluProtocol, WriteThenReadBackGivesTheSameLayout) {
  ChoosePort(2);
  // A layout of every kind of line: a quantity the series hides, an empty
  // line, a lower line with "f".
  vqd::test::UserSelect(d.m_cbLine[0], 15);  // Pa
  vqd::test::UserSelect(d.m_cbLine[4], 0);   // пусто
  d.Button(IDC_SCREEN4)->click();
  vqd::test::UserSelect(d.m_cbLine[7], 27);  // f
  d.Button(IDC_SERIES1)->click();            // VQD100 hides Pa, the code stays
  d.SetDlgItemText(IDC_SCREEN_COUNT, "4");
  d.SetDlgItemText(IDC_TIME, "25");
  Click(IDC_WRITE);
  ASSERT_EQ(unit_.WritesTaken(), 1);
  EXPECT_EQ(line_.HostBytes()[9], 14);  // Pa went out although not offered
  const std::vector<uint8_t> written = d.ScreenLineCodes;

  // Another layout in the dialog, then read the unit's back.
  for (uint8_t& c : d.ScreenLineCodes) c = 255;
  d.SetDlgItemText(IDC_SCREEN_COUNT, "5");
  d.SetDlgItemText(IDC_TIME, "1");
  line_.ClearHostLog();
  const int64_t t0 = clock_.NowMs();
  Click(IDC_READ);
  EXPECT_EQ(line_.HostBytes(), (std::vector<uint8_t>{0x80, 0x6E, 0x00, 0x5C, 0x48}));
  EXPECT_EQ(clock_.NowMs() - t0, 1100);
  EXPECT_FALSE(line_.HostOpen());
  EXPECT_EQ(d.Reply.size(), 130u);
  EXPECT_EQ(d.ScreenLineCodes, written);
  EXPECT_EQ(d.m_nScreenCount, 4);
  EXPECT_EQ(d.m_nPrevScreenCount, 4);
  EXPECT_EQ(d.m_nTime, 25);
  EXPECT_EQ(d.GetDlgItemText(IDC_SCREEN_COUNT), "4");
  EXPECT_EQ(d.GetDlgItemText(IDC_TIME), "25");
  EXPECT_EQ(d.m_nScreen, 3);  // the current screen shows the new codes
  EXPECT_EQ(d.Combo(IDC_LINE8)->GetCurSel(), -1);  // f is beyond what VQD100 offers
  EXPECT_FALSE(d.IsWindowEnabled(IDC_SCREEN5));
  EXPECT_TRUE(d.IsWindowEnabled(IDC_SCREEN4));
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(HexluProtocol, ReadSetsTheScreenRadiosByTheCount) {
  ChoosePort(2);
  const std::pair<int, std::vector<bool>> cases[] = {
      {1, {true, false, false, false, false}}, {2, {true, true, false, false, false}},
      {5, {true, true, true, true, true}},     {3, {true, true, true, false, false}},
      // 6 to 8 screens are taken over: the edit shows them, the radios stay.
      {7, {true, true, true, false, false}},
  };
  for (const auto& [count, enabled] : cases) {
    unit_.Layout().screenCount = count;
    Click(IDC_READ);
    EXPECT_EQ(d.m_nScreenCount, count);
    EXPECT_EQ(d.GetDlgItemText(IDC_SCREEN_COUNT), QString::number(count));
    for (size_t s = 0; s < 5; ++s) EXPECT_EQ(d.IsWindowEnabled(kScreenRadioIds[s]), enabled[s]) << count << " " << s;
  }
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(HexluProtocol, NoReplyShowsNoData) {
  ChoosePort(2);
  unit_.Config().silent = true;
  const auto before = d.ScreenLineCodes;
  Click(IDC_READ);
  EXPECT_EQ(ui.Texts(), (std::vector<QString>{"Нет данных"}));
  EXPECT_EQ(d.ScreenLineCodes, before);
  EXPECT_FALSE(line_.HostOpen());
  ExpectErrorBoxes();
}

// Mended: a reply too short for the parse used to replace the count, the
// time and the codes it reached before failing.
TEST_F(HexluProtocol, AShortReplyChangesNothing) {
  ChoosePort(2);
  for (uint8_t& c : unit_.Layout().codes) c = 33;
  unit_.Layout().screenCount = 2;
  unit_.Layout().timeS = 44;
  for (int length : {126, 7, 1}) {
    SCOPED_TRACE(length);
    ui.Clear();
    unit_.Config().shortReply = length;
    Click(IDC_READ);
    EXPECT_EQ(d.Reply.size(), static_cast<size_t>(length));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Недопустимый аргумент.");
    EXPECT_EQ(ui.messages[0].caption, "Dorvane");
    EXPECT_EQ(d.ScreenLineCodes, StartCodes());
    EXPECT_EQ(d.m_nScreenCount, 5);
    EXPECT_EQ(d.m_nTime, 1);
    EXPECT_TRUE(d.IsWindowEnabled(IDC_SCREEN5));
    EXPECT_FALSE(line_.HostOpen());
  }
  unit_.Config().shortReply = 127;  // just long enough
  ui.Clear();
  Click(IDC_READ);
  EXPECT_TRUE(ui.messages.empty());
  EXPECT_EQ(d.ScreenLineCodes, std::vector<uint8_t>(40, 33));
}

TEST_F(HexluProtocol, PortFailures) {
  // No port chosen.
  Click(IDC_WRITE);
  Click(IDC_READ);
  EXPECT_EQ(ui.Texts(), (std::vector<QString>{"Не выбран порт", "Не выбран порт"}));
  // A port that cannot be opened: back to "НЕТ".
  ChoosePort(5);
  Click(IDC_WRITE);
  EXPECT_EQ(ui.Texts().back(), "Ошибка открытия порта");
  EXPECT_EQ(d.m_nPortIndex, 0);
  EXPECT_EQ(d.m_cbPort->GetCurSel(), 0);
  // A port another program holds.
  ChoosePort(2);
  auto held = line_.OpenHost();
  Click(IDC_READ);
  EXPECT_EQ(ui.Texts().back(), "Ошибка открытия порта");
  EXPECT_EQ(ui.messages.size(), 4u);
  EXPECT_TRUE(line_.HostBytes().empty());
  ExpectErrorBoxes();
}

// Mended: a field that fails its prompt used to go into the frame anyway
// (a count of 7 as 0xE0). The test frame carries neither field: a test
// starts all the same.
TEST_F(HexluProtocol, AFieldThatFailsItsPromptIsNotSent) {
  ChoosePort(2);
  struct Case {
    int id;
    const char* text;
    const char* prompt;
  };
  const Case cases[] = {
      {IDC_SCREEN_COUNT, "7", "Введите целое число от 1 до 5."},
      {IDC_SCREEN_COUNT, "0", "Введите целое число от 1 до 5."},
      {IDC_TIME, "0", "Введите целое число от 1 до 60."},
      {IDC_TIME, "", "Введите целое число."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    d.SetDlgItemText(IDC_SCREEN_COUNT, "5");
    d.SetDlgItemText(IDC_TIME, "1");
    d.SetDlgItemText(c.id, c.text);
    ui.Clear();
    const size_t opened = opener_.Requests().size();
    Click(IDC_WRITE);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().text, QString::fromUtf8(c.prompt));
    EXPECT_TRUE(line_.HostBytes().empty());
    EXPECT_EQ(opener_.Requests().size(), opened);
    // A test starts after the prompt.
    ui.Clear();
    const size_t frames = unit_.TestFrames().size();
    Click(IDC_TEST);
    EXPECT_EQ(ui.Texts(), (std::vector<QString>{QString::fromUtf8(c.prompt)}));
    EXPECT_EQ(d.m_bTestIdle, 0);
    clock_.RunFor(700);
    Click(IDC_TEST);
    ASSERT_EQ(unit_.TestFrames().size(), frames + 1);
    EXPECT_EQ(unit_.TestFrames().back().length, 165u);
    EXPECT_EQ(d.GetDlgItemText(IDC_TEST), "Старт тест");
    line_.ClearHostLog();
  }
  EXPECT_EQ(unit_.WritesTaken(), 0);
  // A count of 6 to 8 read from a unit is held, and not written back.
  d.SetDlgItemText(IDC_TIME, "1");
  unit_.Layout().screenCount = 8;
  Click(IDC_READ);
  ASSERT_EQ(d.m_nScreenCount, 8);
  line_.ClearHostLog();
  Click(IDC_WRITE);
  EXPECT_TRUE(line_.HostBytes().empty());
  EXPECT_EQ(unit_.WritesTaken(), 0);
}

TEST_F(HexluProtocol, TestStreamFramesFollowTheSeriesAtItsStart) {
  ChoosePort(2);
  const std::pair<int, size_t> cases[] = {{IDC_SERIES1, 69}, {IDC_SERIES2, 85}, {IDC_SERIES3, 165}, {IDC_SERIES4, 165}};
  for (const auto& [series, length] : cases) {
    SCOPED_TRACE(length);
    Click(series);
    const size_t before = unit_.TestFrames().size();
    const int64_t t0 = clock_.NowMs() - 0;
    Click(IDC_TEST);
    EXPECT_EQ(d.GetDlgItemText(IDC_TEST), "Стоп тест");
    EXPECT_FALSE(d.IsWindowEnabled(IDC_WRITE));
    EXPECT_FALSE(d.IsWindowEnabled(IDC_READ));
    Click(series == IDC_SERIES1 ? IDC_SERIES4 : IDC_SERIES1);  // changes nothing while it runs
    clock_.RunFor(1500);
    Click(IDC_TEST);
    EXPECT_EQ(d.GetDlgItemText(IDC_TEST), "Старт тест");
    EXPECT_TRUE(d.IsWindowEnabled(IDC_WRITE) && d.IsWindowEnabled(IDC_READ));
    EXPECT_FALSE(clock_.TimerRunning(&d, kTestTimer));
    const auto& frames = unit_.TestFrames();
    // First about 600 ms after the start, then every 300 ms: 600 .. 1500.
    ASSERT_EQ(frames.size() - before, 4u);
    for (size_t i = before; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i].timeMs, t0 + 600 + 300 * static_cast<int64_t>(i - before));
      EXPECT_EQ(frames[i].length, length);
      EXPECT_TRUE(frames[i].checksumOk);
    }
    EXPECT_FALSE(line_.HostOpen());
    clock_.RunFor(1000);
    EXPECT_EQ(unit_.TestFrames().size(), frames.size());  // stopped
    Click(series);
  }
  EXPECT_TRUE(ui.messages.empty());
}

// Mended: a count of 6 to 8, which a read takes over from a unit, kept
// "Старт тест" from starting a test, whose frame does not carry it.
TEST_F(HexluProtocol, ATestStartsAfterAReadOfSixToEightScreens) {
  ChoosePort(2);
  for (int count : {6, 7, 8}) {
    SCOPED_TRACE(count);
    unit_.Layout().screenCount = count;
    Click(IDC_READ);
    ASSERT_EQ(d.GetDlgItemText(IDC_SCREEN_COUNT), QString::number(count));
    ui.Clear();
    const size_t frames = unit_.TestFrames().size();
    Click(IDC_TEST);
    EXPECT_EQ(ui.Texts(), (std::vector<QString>{"Введите целое число от 1 до 5."}));
    EXPECT_EQ(d.GetDlgItemText(IDC_TEST), "Стоп тест");
    clock_.RunFor(1000);
    Click(IDC_TEST);
    ASSERT_EQ(unit_.TestFrames().size(), frames + 2);
    EXPECT_EQ(unit_.TestFrames().back().length, 165u);
    // The write keeps refusing such a count.
    ui.Clear();
    Click(IDC_WRITE);
    EXPECT_EQ(ui.Texts(), (std::vector<QString>{"Введите целое число от 1 до 5."}));
    EXPECT_EQ(unit_.WritesTaken(), 0);
  }
}

// Mended: the series radios' handlers refilled the lists without taking
// the series, and a read wrote back the series of the radios as they were
// last read: the radio went back to "VQD400" under VQD100's lists, and the
// test sent VQD400's frames. After a read the checked radio, the lists and
// the test frame follow the series chosen last.
TEST_F(HexluProtocol, AReadKeepsTheSeriesChosenLast) {
  ChoosePort(2);
  struct Case {
    int radio;
    int items;          // of the lists of lines 1 to 4
    size_t testLength;  // of the test frames
  };
  const Case cases[] = {{IDC_SERIES1, 15, 69}, {IDC_SERIES2, 19, 85}, {IDC_SERIES3, 39, 165}, {IDC_SERIES1, 15, 69},
                        {IDC_SERIES4, 39, 165}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.radio);
    Click(c.radio);
    Click(IDC_READ);
    for (int id = IDC_SERIES1; id <= IDC_SERIES4; ++id) EXPECT_EQ(d.IsDlgButtonChecked(id), id == c.radio ? 1 : 0) << id;
    EXPECT_EQ(d.Combo(IDC_LINE1)->GetCount(), c.items);
    const size_t frames = unit_.TestFrames().size();
    Click(IDC_TEST);
    clock_.RunFor(700);
    Click(IDC_TEST);
    ASSERT_EQ(unit_.TestFrames().size(), frames + 1);
    EXPECT_EQ(unit_.TestFrames().back().length, c.testLength);
  }
  EXPECT_TRUE(ui.messages.empty());
}

TEST_F(HexluProtocol, TestWithoutAPortEndsAtTheFirstTick) {
  Click(IDC_TEST);
  EXPECT_EQ(d.GetDlgItemText(IDC_TEST), "Стоп тест");
  clock_.RunFor(499);
  EXPECT_TRUE(ui.messages.empty());
  clock_.RunFor(1);
  EXPECT_EQ(ui.Texts(), (std::vector<QString>{"Не выбран порт"}));
  EXPECT_EQ(d.GetDlgItemText(IDC_TEST), "Старт тест");
  EXPECT_EQ(d.m_bTestIdle, 1);
  EXPECT_TRUE(d.IsWindowEnabled(IDC_WRITE) && d.IsWindowEnabled(IDC_READ));
  EXPECT_FALSE(clock_.TimerRunning(&d, kTestTimer));
  // A port that stops opening ends a running test too.
  ChoosePort(2);
  Click(IDC_TEST);
  clock_.RunFor(700);
  ASSERT_EQ(unit_.TestFrames().size(), 1u);
  auto held = line_.OpenHost();
  clock_.RunFor(1000);
  EXPECT_EQ(ui.Texts().back(), "Ошибка открытия порта");
  EXPECT_EQ(d.GetDlgItemText(IDC_TEST), "Старт тест");
  EXPECT_EQ(d.m_cbPort->GetCurSel(), 0);
  EXPECT_FALSE(clock_.TimerRunning(&d, kTestTimer));
  ExpectErrorBoxes();
}

// Mended: the port used to be closed 100 ms after the send whether or not
// the frame had left; over an adapter that takes 20 ms before the bytes go
// out, 165 bytes at 19200 baud need 115 ms.
TEST_F(HexluProtocol, AFrameLeavesWholeBeforeThePortCloses) {
  line_.PaceOutput(&clock_, 20);
  ChoosePort(2);
  Click(IDC_TEST);
  clock_.RunFor(2000);
  Click(IDC_TEST);
  const auto& frames = unit_.TestFrames();
  ASSERT_GE(frames.size(), 5u);
  for (const auto& f : frames) {
    EXPECT_EQ(f.length, 165u);
    EXPECT_TRUE(f.checksumOk);
  }
  EXPECT_EQ(unit_.IncompleteFrames(), 0);
  EXPECT_EQ(line_.DroppedBytes(), 0u);
  // A write leaves whole too.
  Click(IDC_WRITE);
  EXPECT_EQ(unit_.WritesTaken(), 1);
  EXPECT_EQ(line_.DroppedBytes(), 0u);
}

}  // namespace
