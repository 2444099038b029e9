// The clock button over every protocol and the delay button over
// IEC 60870-5-101, while polling runs against the simulated transducer on
// the virtual clock: what goes on the wire, the device's clock, every
// message, and whether polling resumes or shows itself stopped.
#include "common/core/checksum.h"
#include "quenor/core/poll_status.h"
#include "tests/quenor/gui/quenor_fixture.h"

namespace quenor_test {
namespace {

using namespace vqd::gui;
using Bytes = std::vector<uint8_t>;

// Presses the clock and delay buttons of a polling dialog and compares the messages, the
// simulator's log and the pass counter with what is expected. Most tests choose a protocol, start
// polling and let virtual time run first, so that the button has to interrupt live traffic. Faults
// are set in the simulator just before the click and taken back after it, because the cases of a
// table share one dialog and one device. MODBUS and IEC 60870-5-101 finish the exchange within the
// click; IEC 60870-5-104 leaves it to a worker, so its test has to wait for the outcome.
constexpr char kClockFailed[] = "Ошибка при синхронизации часов";
constexpr char kNoConfirmation[] = "Нет подтверждения активации/деактивации опроса";

// Searches the log from its beginning, so a line written before the click counts as well. Callers
// pass only the start of a line, which keeps the seconds out of the comparison.
bool Logged(vqd::sim::SimDevice& device, const std::string& start) {
  size_t next = 0;
  for (const std::string& l : device.LogSince(next))
    if (l.rfind(start, 0) == 0) return true;
  return false;
}

class ClockTest : public QuenorFixture {
 protected:
  // Tests that need another register table call Load again with their own.
  void SetUp() override { Load(vqd::test::DefaultMonitorConfig()); }

};

// ---- MODBUS -------------------------------------------------------------------------

// With a "Время (tmd)" row the time goes to the "Время (tms)" register as
// four registers.
TEST_F(ClockTest, RtuWritesFourRegistersWithAMonthAndDayRow) {
  const std::vector<vqd::sim::ModbusRegister> map = {{"(Ua)", 0, 2},          {"(Ia)", 1, 2},
                                                     {"Время (tms)", 2, 2},   {"Время (thm)", 3, 2},
                                                     {"Время (tmd)", 4, 2},   {"Время (ty)", 5, 2}};
  // The device and the dialog get the same map, so the addresses asked for are those the slave
  // has.
  slave.Config().map = map;
  Load(vqd::test::MonitorConfigFromMap(map));
  ChooseSerial(kPollModbusRtu);
  Click(IDC_START);
  clock.RunFor(1100);
  // Drops the poll requests sent so far, so that the clock frame is the first thing in the log.
  line.ClearHostLog();
  Click(IDC_SYNC_CLOCK);
  const Bytes sent = line.HostBytes();
  ASSERT_GE(sent.size(), 17u);
  // 7 bytes of header, 8 of time and 2 of CRC make 17; requests of the resumed polling may follow
  // them.
  const Bytes frame(sent.begin(), sent.begin() + 17);
  // Slave 1, function 0x10, first register 2, 4 registers, 8 data bytes.
  EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 7), (Bytes{1, 0x10, 0x00, 0x02, 0x00, 0x04, 0x08}));
  EXPECT_EQ(frame[9], 14);  // hour
  EXPECT_EQ(frame[10], 7);  // minute
  EXPECT_TRUE(vqd::CheckRtuCrc(frame));
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(Logged(slave, "clock set to 14:07:"));
  ExpectPolling("after the clock");
}

TEST_F(ClockTest, ModbusClockConfirmedOnlyByTheWholeEcho) {
  struct Case {
    const char* name;
    int protocol;
    std::function<void(vqd::sim::ModbusSlaveConfig&)> fault;
    std::vector<std::string> messages;
    bool silent = false;  // the device stays silent: the resumed polling stops
  };
  // The echo must match in full: a count of 4 is wrong where 3 registers were written. A refusal
  // is worded differently by protocol: RTU reports the failed clock, ASCII a communication error,
  // though an ASCII echo that ends after its function code is again a failed clock.
  const Case cases[] = {
      {"RTU", kPollModbusRtu, [](auto&) {}, {}},
      {"RTU: another register count", kPollModbusRtu, [](auto& c) { c.clockEchoCount = 4; }, {kClockFailed}},
      {"RTU: the echo cut short", kPollModbusRtu, [](auto& c) { c.clockEchoBytes = 2; }, {kClockFailed}},
      {"RTU: no answer", kPollModbusRtu, [](auto& c) { c.silentEvery = 1; }, {kClockFailed}, true},
      {"RTU: refused", kPollModbusRtu, [](auto& c) { c.refuseClock = true; }, {kClockFailed}},
      {"ASCII", kPollModbusAscii, [](auto&) {}, {}},
      {"ASCII: no answer", kPollModbusAscii, [](auto& c) { c.silentEvery = 1; }, {"Ошибка связи"}, true},
      {"ASCII: refused", kPollModbusAscii, [](auto& c) { c.refuseClock = true; }, {"Ошибка связи"}},
      {"ASCII: nothing after the function code", kPollModbusAscii, [](auto& c) { c.clockEchoBytes = 0; },
       {kClockFailed}},
      {"TCP", kPollModbusTcp, [](auto&) {}, {}},
      {"TCP: the echo cut short", kPollModbusTcp, [](auto& c) { c.clockEchoBytes = 3; }, {kClockFailed}},
  };
  for (const Case& c : cases) {
    // Faults and messages of the previous case would otherwise spill into this one.
    slave.Config() = {};
    ui.Clear();
    if (c.protocol == kPollModbusTcp) ChooseTcp();
    else ChooseSerial(c.protocol);
    Click(IDC_START);
    clock.RunFor(1100);
    const uint64_t passes = dlg->m_nPasses;
    // Set only now, since a slave silent from the start would have ended polling before the click.
    c.fault(slave.Config());
    size_t next = 0;
    // Moves the mark to the end of the log, so that the next call returns just what the click
    // caused.
    slave.LogSince(next);
    Click(IDC_SYNC_CLOCK);
    // The 3-register form of a table without a "Время (tmd)" row.
    const std::vector<std::string> log = slave.LogSince(next);
    EXPECT_EQ(Messages(), c.messages) << c.name;
    if (!ui.messages.empty()) {
      EXPECT_EQ(ui.messages[0].caption, "Ошибка") << c.name;
    }
    if (c.messages.empty()) {
      // Stops here on an empty log, as the next check reads its first entry.
      ASSERT_FALSE(log.empty()) << c.name;
      EXPECT_EQ(log[0].rfind("clock set to 14:07:", 0), 0u) << c.name;
    }
    // Polling resumes whatever the answer.
    slave.Config() = {};
    ExpectPolling(c.name);
    clock.RunFor(1100);
    if (c.silent) {
      // Its first request went unanswered too.
      std::vector<std::string> all = c.messages;
      all.push_back("Буфер обмена пуст");
      EXPECT_EQ(Messages(), all) << c.name;
      // Polling has already ended by itself, so there are no further passes to count and nothing
      // to stop.
      continue;
    }
    EXPECT_GT(dlg->m_nPasses, passes) << c.name;
    EXPECT_EQ(Messages(), c.messages) << c.name;
    Click(IDC_STOP);
  }
}

TEST_F(ClockTest, WithoutATimeRowNothingIsSent) {
  quenor::MonitorConfig config = vqd::test::DefaultMonitorConfig();
  // Removes all the time rows, not just the milliseconds that give the clock its register.
  std::erase_if(config.rows, [](const quenor::MonitorRow& r) { return r.name.find("Время") != std::string::npos; });
  Load(config);
  ChooseSerial(kPollModbusRtu);
  Click(IDC_START);
  clock.RunFor(600);
  line.ClearHostLog();
  Click(IDC_SYNC_CLOCK);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Выбранная конфигурация не поддерживает время"});
  // Checked before virtual time moves on, as the polling that continues would put its next request
  // into the same log.
  EXPECT_TRUE(line.HostBytes().empty());
  ExpectPolling("no time row");
}

TEST_F(ClockTest, PortNotOpen) {
  for (const char* port : {"НЕТ", "COM3"}) {
    ui.Clear();
    ChooseSerial(kPollModbusRtu);
    // Start is not pressed in this test: the clock button has to open the port itself, and tells a
    // port not chosen from one that cannot be opened.
    dlg->m_port.portName = port;
    Click(IDC_SYNC_CLOCK);
    EXPECT_EQ(Messages(), std::vector<std::string>{std::string(port) == "НЕТ" ? "Не выбран COM порт" : "Не могу открыть COM3"});
    ExpectStopped(port);
  }
}

// ---- IEC 60870-5-101 ----------------------------------------------------------------------

TEST_F(ClockTest, Iec101ClockNeedsThePositiveConfirmation) {
  struct Case {
    const char* name;
    // The first argument sets faults of the link, such as silence; the second those of the station
    // behind it, such as a negative confirmation.
    std::function<void(vqd::sim::Iec101SimConfig&, vqd::sim::IecStationConfig&)> fault;
    std::vector<std::string> messages;
    bool resumes;
  };
  // Cause 47 has a status text, which replaces the general message; the plain negative
  // confirmation has none and shows the general one.
  const Case cases[] = {
      {"confirmed", [](auto&, auto&) {}, {}, true},
      {"negative confirmation", [](auto&, auto& s) { s.negative = true; }, {kNoConfirmation}, true},
      {"refused: unknown address", [](auto&, auto& s) { s.refuseCause = 47; },
       {"Неизвестный адрес объекта информации"}, true},
      {"no confirmation", [](auto& c, auto&) { c.noData = true; c.singleCharBits = 0x04; }, {kNoConfirmation}, true},
      // Start after it fails the same way.
      {"link status unanswered", [](auto& c, auto&) { c.silent = true; },
       {"Ошибка при инициализации канала", "Ошибка при инициализации канала"}, false},
  };
  for (const Case& c : cases) {
    iec101.Config() = {};
    iec101.Station().Config() = {};
    ui.Clear();
    ChooseIec101(quenor::kIecPollLinkLevel);
    Click(IDC_START);
    clock.RunFor(1600);
    // Without live polling the click would not test the resumption at all.
    ASSERT_TRUE(dlg->m_bPolling) << c.name;
    size_t next = 0;
    iec101.LogSince(next);
    c.fault(iec101.Config(), iec101.Station().Config());
    Click(IDC_SYNC_CLOCK);
    EXPECT_EQ(Messages(), c.messages) << c.name;
    // Lifted only after the click, so the restart inside it still met the fault. That is why the
    // silent link gives its message twice: once for the clock, once for the start.
    iec101.Config() = {};
    iec101.Station().Config() = {};
    if (!c.resumes) {
      ExpectStopped(c.name);
      continue;
    }
    // Start has run again: a new link initialisation and interrogation.
    ExpectPolling(c.name);
    if (c.messages.empty()) {
      bool set = false;
      // The restart logs lines of its own after the clock is set, so all the new ones are
      // searched, not just one.
      for (const std::string& l : iec101.LogSince(next)) set = set || l.rfind("clock set to 14:07:", 0) == 0;
      EXPECT_TRUE(set);
      const uint64_t passes = dlg->m_nPasses;
      clock.RunFor(3000);
      EXPECT_GT(dlg->m_nPasses, passes);
      EXPECT_TRUE(Messages().empty());
    }
    Click(IDC_STOP);
  }
}

TEST_F(ClockTest, Iec101DelayMeasurement) {
  // The delay shown is half the time to the answer: 34 / 2 = 17 ms. The device's log shows that
  // the same figure is then loaded into it.
  iec101.Config().answerDelayMs = 34;
  ChooseIec101(quenor::kIecPollLinkLevel);
  EXPECT_TRUE(dlg->IsWindowEnabled(IDC_DELAY));
  Click(IDC_START);
  clock.RunFor(1100);
  Click(IDC_DELAY);
  EXPECT_EQ(Text(IDC_DELAY_MS), "17");
  EXPECT_TRUE(Logged(iec101, "transmission delay 17 ms"));
  EXPECT_TRUE(Messages().empty());
  ExpectPolling("measured");
  const uint64_t passes = dlg->m_nPasses;
  clock.RunFor(2000);
  EXPECT_GT(dlg->m_nPasses, passes);

  // The acknowledgement as a single character is an acknowledgement too.
  iec101.Config().singleCharBits = 0x01;
  // Emptied so that the 17 of the first measurement cannot pass for the second.
  dlg->SetDlgItemText(IDC_DELAY_MS, "");
  Click(IDC_DELAY);
  EXPECT_EQ(Text(IDC_DELAY_MS), "17");
  EXPECT_TRUE(Messages().empty());
  iec101.Config().singleCharBits = 0;
  ExpectPolling("E5");

  // No confirmation: no delay.
  iec101.Config().noData = true;
  Click(IDC_DELAY);
  EXPECT_EQ(Messages(), std::vector<std::string>{kNoConfirmation});
  iec101.Config().noData = false;
  ExpectPolling("no delay");

  // Where nothing resumes polling, the dialog shows it stopped.
  ui.Clear();
  iec101.Config().silent = true;
  Click(IDC_DELAY);
  // One message here, not two as for the clock button, because no start is tried afterwards; its
  // wording differs slightly from that one too.
  EXPECT_EQ(Messages(), std::vector<std::string>{"Ошибка инициализации канала"});
  ExpectStopped("link status unanswered");
}

TEST_F(ClockTest, DelayButtonDoesNothingForModbus) {
  ChooseSerial(kPollModbusRtu);
  EXPECT_FALSE(dlg->IsWindowEnabled(IDC_DELAY));
  Click(IDC_START);
  clock.RunFor(600);
  line.ClearHostLog();
  // Virtual time moves only when something waits, so an unchanged clock shows that the click did
  // not begin an exchange.
  const int64_t before = clock.NowMs();
  Click(IDC_DELAY);
  EXPECT_EQ(clock.NowMs(), before);
  EXPECT_TRUE(line.HostBytes().empty());
  EXPECT_TRUE(Messages().empty());
  ExpectPolling("MODBUS");
}

// ---- IEC 60870-5-104 --------------------------------------------------------------------

// The worker sends the clock command; only a negative or missing
// confirmation is told. Polling goes on either way. (In the read mode: the
// station's negative confirmations then concern the clock command alone; an
// interrogation refused ends polling.)
TEST_F(ClockTest, Iec104ClockIsToldWhenNotConfirmed) {
  for (bool negative : {false, true}) {
    SCOPED_TRACE(negative);
    ui.Clear();
    ChooseIec104(quenor::kIecPollRead);
    Click(IDC_START);
    Run(2000);
    ASSERT_TRUE(dlg->m_bPolling);
    // With returns what the callback returns; the 0 is not used here, while clockSet below needs
    // the result.
    iec104->With([&](vqd::sim::Iec104Server& s) {
      s.Station().Config().negative = negative;
      return 0;
    });
    Click(IDC_SYNC_CLOCK);
    ExpectPolling("clock");
    // Reads the log from its beginning, so the negative round holds only if no line of the
    // positive round is left in it.
    auto clockSet = [&] {
      return iec104->With([](vqd::sim::Iec104Server& s) {
        size_t next = 0;
        for (const std::string& l : s.LogSince(next))
          if (l.rfind("clock set to 14:07:", 0) == 0) return true;
        return false;
      });
    };
    // The click returns before the station has answered. Either outcome ends the wait: a message
    // if refused, a log line if the clock was set; 5 s is the limit.
    EXPECT_TRUE(RunUntil([&] { return !ui.messages.empty() || clockSet(); }, 5000));
    iec104->With([&](vqd::sim::Iec104Server& s) {
      s.Station().Config().negative = false;
      return 0;
    });
    EXPECT_EQ(Messages(), negative ? std::vector<std::string>{kClockFailed} : std::vector<std::string>{});
    // A negative confirmation must also mean that the station's clock was left alone.
    EXPECT_EQ(clockSet(), !negative);
    const uint64_t passes = dlg->m_nPasses;
    Run(4000);
    EXPECT_GT(dlg->m_nPasses, passes);
    Click(IDC_STOP);
  }
  // In the cyclic mode the worker's hand-over drives the ticks: no timer.
  ChooseIec104(quenor::kIecPollLinkLevel);
  Click(IDC_START);
  Run(500);
  Click(IDC_SYNC_CLOCK);
  // A timer started by the clock button would add ticks of its own to those of the worker.
  EXPECT_FALSE(clock.TimerRunning(Target(), kPollTimer));
  EXPECT_TRUE(dlg->m_bPolling);
}

}  // namespace
}  // namespace quenor_test
