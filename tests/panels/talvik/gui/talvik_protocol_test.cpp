// Talvik's dialog against a simulated indicator unit on an in-memory line,
// on the virtual clock: read, write and check with their repetition, every
// message, and the faults the dialog does not repeat.
#include <QAbstractButton>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "common/core/checksum.h"
#include "common/core/clock.h"
#include "common/core/memory_line.h"
#include "common/gui/scripted_ui.h"
#include "panels/talvik/gui/talvik_dlg.h"
#include "tests/panels/talvik/gui/talvik_test_util.h"
#include "tests/support/gui_test_util.h"
#include "tools/sim/indicator_sim.h"

namespace {

using namespace vqd::gui;

class TalvikProtocol : public ::testing::Test {
 protected:
  TalvikProtocol() : clockScope_(&clock_), openerScope_(&opener_) {
    opener_.Bind("COM1", &line_);
    line_.Attach(&unit_);
    d.Create();
  }
  void Click(int id) { d.Button(id)->click(); }
  std::vector<uint8_t> StartRecord() const {
    talvik::IndicatorSettings s;
    s.name = u"None";
    return *talvik::BuildIndicatorRecord(s);
  }
  // Every message so far has no caption of its own, an OK button and no
  // icon.
  void ExpectPlainBoxes() {
    for (const MessageRecord& m : ui.messages) {
      EXPECT_EQ(m.caption, "Talvik") << m.text.toStdString();
      EXPECT_EQ(m.flags, MB_OK);
    }
  }
  std::vector<QString> Lines() { return LinesShown(d); }

  vqd::test::TempDir registry_;
  vqd::test::ScopedEnv env_{vqd::kMachineRegistryVariable, registry_.Path()};
  vqd::VirtualClock clock_;
  vqd::ScopedClock clockScope_;
  vqd::MemoryLine line_;
  vqd::sim::IndicatorSim unit_;
  vqd::MemoryPortOpener opener_;
  vqd::ScopedPortOpener openerScope_;
  ScriptedUi ui;
  ScopedUi scope{&ui};
  CTalvikDlg d;
};

TEST_F(TalvikProtocol, WriteSendsTheStartRecordAndChecksTheEcho) {
  const int64_t t0 = clock_.NowMs();
  Click(IDC_WRITE);
  std::vector<uint8_t> expected = {0x00, 0x6D};
  const std::vector<uint8_t> record = StartRecord();
  expected.insert(expected.end(), record.begin(), record.end());
  vqd::AppendCrc16(expected);
  EXPECT_EQ(line_.HostBytes(), expected);
  EXPECT_EQ(line_.HostBytes().size(), 42u);
  EXPECT_EQ(vqd::DescribeLineMode(line_.HostLog().front().mode), "19200,E,8,1");
  // The line state went back unchanged once before the mode was set.
  ASSERT_EQ(line_.HostModeChanges().size(), 2u);
  EXPECT_FALSE(line_.HostMode().dtr);
  EXPECT_TRUE(line_.HostMode().rts);
  EXPECT_EQ(clock_.NowMs() - t0, 1000);
  EXPECT_FALSE(line_.HostOpen());
  EXPECT_EQ(ui.Texts(), (std::vector<QString>{"Данные успешно записаны"}));
  ExpectPlainBoxes();
  EXPECT_TRUE(d.m_bCheckResult);
  EXPECT_EQ(unit_.Record(), record);
}

TEST_F(TalvikProtocol, WriteTakesTheAddressFieldAndTheLines) {
  d.SetDlgItemText(IDC_ADDRESS, "300");  // its low byte
  vqd::test::UserSelect(d.m_cbLine[2], 38);  // "----"
  d.SetDlgItemText(IDC_NAME, "А1");
  Click(IDC_WRITE);
  const std::vector<uint8_t>& r = unit_.Record();
  ASSERT_EQ(r.size(), 36u);
  EXPECT_EQ(r[1], 44);
  EXPECT_EQ(r[21], 38);
  EXPECT_EQ(r[32], 38);
  EXPECT_EQ(r[33], 0x10);
  EXPECT_EQ(r[34], '1');
  EXPECT_EQ(ui.Texts().back(), "Данные успешно записаны");
}

TEST_F(TalvikProtocol, ReadShowsTheUnitAfterParsingIt) {
  talvik::IndicatorSettings s;
  s.codes[0] = 29;   // f
  s.codes[1] = 45;   // beyond the list: its last item
  s.codes[2] = 3;
  s.name = u"Щит";
  unit_.Record() = *talvik::BuildIndicatorRecord(s);
  // When the success message shows, the dialog already shows the unit.
  ui.onMessage = [this](const MessageRecord&) {
    EXPECT_EQ(Lines(), (std::vector<QString>{"f", "----", "Uф.cp"}));
  };
  const int64_t t0 = clock_.NowMs();
  Click(IDC_READ);
  EXPECT_EQ(clock_.NowMs() - t0, 1000);
  std::vector<uint8_t> request = {0x00, 0x6E};
  vqd::AppendCrc16(request);
  EXPECT_EQ(line_.HostBytes(), request);
  EXPECT_EQ(ui.Texts(), (std::vector<QString>{"Данные успешно прочитаны"}));
  ExpectPlainBoxes();
  EXPECT_EQ(Lines(), (std::vector<QString>{"f", "----", "Uф.cp"}));
  // Each name byte shows as the character of that code point.
  EXPECT_EQ(d.GetDlgItemText(IDC_NAME), QString::fromUtf16(u"\u0029\u0038\u0042"));
  EXPECT_EQ(d.GetDlgItemText(IDC_HEX), "0x0003 ");
  std::vector<uint8_t> stored = {0x00, 0x6E};
  stored.insert(stored.end(), unit_.Record().begin(), unit_.Record().end());
  EXPECT_EQ(d.m_storedReply, stored);
  EXPECT_FALSE(line_.HostOpen());
}

TEST_F(TalvikProtocol, ReplyFromAnOutputSelectsItAndTheNextRequestsGoThere) {
  talvik::IndicatorSettings s;
  s.outputSelect = talvik::kOutputB;
  unit_.Record() = *talvik::BuildIndicatorRecord(s);
  // Only a reply from 0x40 names an output: from 0x00 it stays the
  // indicator.
  Click(IDC_READ);
  EXPECT_EQ(d.m_nOutput, 0);
  d.m_nOutput = talvik::kOutputA;
  d.UpdateData(false);
  Click(IDC_READ);
  EXPECT_EQ(unit_.LastAddress(), 0x40);
  EXPECT_EQ(d.m_nOutput, talvik::kOutputB);
  EXPECT_EQ(d.IsDlgButtonChecked(IDC_OUTPUT_B), 1);
  Click(IDC_WRITE);
  EXPECT_EQ(unit_.LastAddress(), 0x40);
  EXPECT_EQ(unit_.Record()[9], 0x42);
  EXPECT_EQ(ui.Texts().back(), "Данные успешно записаны");  // the echo comes from 0x00
  // A unit that echoes with 0x40 does not match what the write expects.
  unit_.Config().echoRequestAddress = true;
  Click(IDC_WRITE);
  EXPECT_EQ(ui.Texts().back(), "Принятые и переданные данные не совпадают");
  EXPECT_FALSE(d.m_bCheckResult);
}

// Mended: a reply without line records set the output back to the
// indicator, and the next requests went to 0x00 instead of the output that
// answered. Only the line records name the output.
TEST_F(TalvikProtocol, AReplyWithoutLineRecordsKeepsTheOutput) {
  talvik::IndicatorSettings s;
  s.outputSelect = talvik::kOutputB;
  s.codes[0] = 29;  // f
  unit_.Record() = *talvik::BuildIndicatorRecord(s);
  d.m_nOutput = talvik::kOutputB;
  d.UpdateData(false);
  Click(IDC_READ);
  ASSERT_EQ(d.m_nOutput, talvik::kOutputB);
  // The same record without its three line records, named "B".
  std::vector<uint8_t> bare = unit_.Record();
  bare.erase(bare.begin() + 6, bare.begin() + 27);
  bare[5] = 0;
  bare.insert(bare.end() - 1, 'B');
  bare[0] = static_cast<uint8_t>(bare.size() - 1);
  unit_.Record() = bare;
  ui.Clear();
  Click(IDC_READ);
  EXPECT_EQ(ui.Texts(), (std::vector<QString>{"Данные успешно прочитаны"}));
  EXPECT_EQ(d.GetDlgItemText(IDC_NAME), "B");
  EXPECT_EQ(Lines(), (std::vector<QString>{"f", "Ub", "Uc"}));
  EXPECT_EQ(d.m_nOutput, talvik::kOutputB);
  EXPECT_EQ(d.IsDlgButtonChecked(IDC_OUTPUT_B), 1);
  Click(IDC_READ);
  EXPECT_EQ(unit_.LastAddress(), 0x40);
}

TEST_F(TalvikProtocol, OneRepetitionAfterAMissingReply) {
  unit_.Config().ignoreNext = 1;
  const int64_t t0 = clock_.NowMs();
  Click(IDC_READ);
  EXPECT_EQ(clock_.NowMs() - t0, 2500);
  EXPECT_EQ(unit_.ReadsSeen(), 2);
  EXPECT_EQ(ui.Texts(), (std::vector<QString>{"Данные успешно прочитаны"}));

  unit_.Config().ignoreNext = 1;
  Click(IDC_WRITE);
  EXPECT_EQ(unit_.WritesTaken(), 2);
  EXPECT_EQ(ui.Texts().back(), "Данные успешно записаны");
}

TEST_F(TalvikProtocol, NoValidReplyAfterTheRepetition) {
  Click(IDC_READ);
  const std::vector<uint8_t> stored = d.m_storedReply;
  unit_.Config().silent = true;
  vqd::test::UserSelect(d.m_cbLine[0], 7);
  ui.Clear();
  const int64_t t0 = clock_.NowMs();
  Click(IDC_READ);
  EXPECT_EQ(clock_.NowMs() - t0, 2500);
  EXPECT_EQ(ui.Texts(), (std::vector<QString>{"Ошибка при приеме данных"}));
  EXPECT_EQ(d.m_storedReply, stored);
  EXPECT_EQ(d.Combo(IDC_LINE1)->GetCurSel(), 7);
  EXPECT_FALSE(line_.HostOpen());
  Click(IDC_WRITE);
  EXPECT_EQ(ui.Texts().back(), "Ошибка при приеме данных");
  EXPECT_FALSE(d.m_bCheckResult);
  EXPECT_FALSE(line_.HostOpen());
  // A bad checksum counts as no reply.
  unit_.Config().silent = false;
  line_.DeviceSend({0x00, 0x6E, 0x01, 0x02, 0x03}, vqd::sim::IndicatorSim::Mode(), 100);
  unit_.Config().ignoreNext = 1;
  Click(IDC_READ);
  EXPECT_EQ(ui.Texts().back(), "Данные успешно прочитаны");
  ExpectPlainBoxes();
}

TEST_F(TalvikProtocol, PortThatDoesNotOpen) {
  vqd::test::UserSelect(d.m_cbPort, 8);  // "НЕТ"
  Click(IDC_READ);
  Click(IDC_WRITE);
  EXPECT_EQ(ui.Texts(), (std::vector<QString>{"Не могу открыть COM", "Не могу открыть COM"}));
  EXPECT_FALSE(d.m_bCheckResult);
  EXPECT_EQ(opener_.Requests(), (std::vector<std::string>{"НЕТ", "НЕТ"}));
  EXPECT_EQ(d.m_port.portName, "НЕТ");
}

TEST_F(TalvikProtocol, EchoThatDiffers) {
  unit_.Config().badEcho = true;
  Click(IDC_WRITE);
  EXPECT_EQ(ui.Texts(), (std::vector<QString>{"Принятые и переданные данные не совпадают"}));
  EXPECT_FALSE(d.m_bCheckResult);
  EXPECT_FALSE(line_.HostOpen());
}

// A reply too short for a whole reading is parsed before anything is shown:
// the framework's message alone, the dialog and the stored reply as they
// were, the port closed.
TEST_F(TalvikProtocol, ReplyTooShortForAReadingChangesNothing) {
  Click(IDC_READ);
  const std::vector<uint8_t> stored = d.m_storedReply;
  vqd::test::UserSelect(d.m_cbLine[1], 20);
  d.SetDlgItemText(IDC_NAME, "Mine");
  unit_.Config().shortRecord = 20;
  ui.Clear();
  Click(IDC_READ);
  EXPECT_EQ(ui.Texts(), (std::vector<QString>{"Недопустимый аргумент."}));
  EXPECT_EQ(ui.messages[0].caption, "Talvik");
  EXPECT_EQ(ui.messages[0].Icon(), MB_ICONEXCLAMATION);
  EXPECT_EQ(d.Combo(IDC_LINE2)->GetCurSel(), 20);
  EXPECT_EQ(d.GetDlgItemText(IDC_NAME), "Mine");
  EXPECT_EQ(d.m_storedReply, stored);
  EXPECT_FALSE(line_.HostOpen());
}

// A reply too short for its own frame ends the transaction with the
// framework's message, without a repetition, and the port is closed, so the
// next transaction can open it.
TEST_F(TalvikProtocol, FrameTooShortForItsLayoutClosesThePort) {
  unit_.Config().silent = true;
  line_.DeviceSend({0x00}, vqd::sim::IndicatorSim::Mode(), 100);
  Click(IDC_READ);
  EXPECT_EQ(ui.Texts(), (std::vector<QString>{"Недопустимый аргумент."}));
  EXPECT_EQ(unit_.ReadsSeen(), 1);
  EXPECT_FALSE(line_.HostOpen());
  unit_.Config().silent = false;
  Click(IDC_READ);
  EXPECT_EQ(ui.Texts().back(), "Данные успешно прочитаны");
}

TEST_F(TalvikProtocol, CheckAgainstTheUnit) {
  Click(IDC_WRITE);
  ui.Clear();
  Click(IDC_CHECK);
  EXPECT_EQ(ui.Texts(), (std::vector<QString>{"Проверка прошла успешно"}));
  EXPECT_TRUE(d.m_bCheckResult);
  EXPECT_FALSE(d.m_bCheckMode);
  // The check compares on a copy: the stored reply stays whole and a second
  // check passes too.
  ASSERT_EQ(d.m_storedReply.size(), 2 + StartRecord().size());
  Click(IDC_CHECK);
  EXPECT_EQ(ui.Texts().back(), "Проверка прошла успешно");
  EXPECT_EQ(d.m_storedReply.size(), 2 + StartRecord().size());
  // The dialog differs from the unit: no parse, no message of the read.
  vqd::test::UserSelect(d.m_cbLine[0], 5);
  Click(IDC_CHECK);
  EXPECT_EQ(ui.Texts().back(), "Ошибка проверки");
  EXPECT_EQ(d.Combo(IDC_LINE1)->GetCurSel(), 5);
  EXPECT_EQ(ui.Texts().size(), 3u);
  EXPECT_FALSE(d.m_bCheckResult);
}

// Only replies of the record's length can be equal: a unit whose record is
// the dialog's cut short does not pass.
TEST_F(TalvikProtocol, CheckNeedsTheWholeRecord) {
  std::vector<uint8_t> cut = StartRecord();
  cut.resize(30);
  unit_.Record() = cut;
  Click(IDC_CHECK);
  EXPECT_EQ(ui.Texts(), (std::vector<QString>{"Ошибка проверки"}));
}

// The check stops with the read's message when its own read fails, also
// after an earlier read that succeeded: it never reports on a stale reply.
TEST_F(TalvikProtocol, CheckStopsWhenItsReadFails) {
  Click(IDC_WRITE);
  Click(IDC_CHECK);
  ASSERT_EQ(ui.Texts().back(), "Проверка прошла успешно");
  unit_.Config().silent = true;
  ui.Clear();
  Click(IDC_CHECK);
  EXPECT_EQ(ui.Texts(), (std::vector<QString>{"Ошибка при приеме данных"}));
  EXPECT_FALSE(d.m_bCheckMode);

  // Right after start, before any read.
  CTalvikDlg fresh;
  fresh.Create();
  ui.Clear();
  fresh.Button(IDC_CHECK)->click();
  EXPECT_EQ(ui.Texts(), (std::vector<QString>{"Ошибка при приеме данных"}));
  vqd::test::UserSelect(fresh.m_cbPort, 8);
  ui.Clear();
  fresh.Button(IDC_CHECK)->click();
  EXPECT_EQ(ui.Texts(), (std::vector<QString>{"Не могу открыть COM"}));
}

// A name the record cannot carry is refused before anything is sent.
TEST_F(TalvikProtocol, NameTooLongIsRefused) {
  d.SetDlgItemText(IDC_NAME, QString(223, QChar('x')));
  Click(IDC_WRITE);
  EXPECT_EQ(ui.Texts(), (std::vector<QString>{"Имя индикатора не может быть длиннее 222 символов"}));
  EXPECT_TRUE(opener_.Requests().empty());
  EXPECT_TRUE(line_.HostBytes().empty());
  EXPECT_FALSE(d.m_bCheckResult);
  Click(IDC_CHECK);  // reads, then refuses to compare
  EXPECT_EQ(ui.Texts().back(), "Имя индикатора не может быть длиннее 222 символов");
  EXPECT_EQ(ui.Texts().size(), 2u);
  d.SetDlgItemText(IDC_NAME, QString(222, QChar('x')));
  Click(IDC_WRITE);
  EXPECT_EQ(ui.Texts().back(), "Данные успешно записаны");
  EXPECT_EQ(unit_.Record().front(), 255);
}

}  // namespace
