// The poll cycle over IEC 60870-5-101 (on the serial line, GUI thread) and
// IEC 60870-5-104 (its worker thread on a connection) against the simulated
// stations, on the virtual clock: every poll mode shows and records the
// readings; the stations' faults end with their messages; Stop, closing and
// destroying the dialog end the worker.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "quenor/core/poll_status.h"
#include "tests/quenor/gui/quenor_fixture.h"

namespace quenor_test {
namespace {

using namespace vqd::gui;
using Bytes = std::vector<uint8_t>;

// How long Stop waits for the worker's stop handshake before it gives up.
constexpr int64_t kStopWaitMs = quenor::Iec104Client::kStopSteps * quenor::Iec104Client::kStopStepMs;

size_t RecordFiles(const std::string& folder) {
  size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) n += e.is_regular_file();
  return n;
}

// The lines of the one record file in folder, line ends dropped.
std::vector<std::string> RecordLines(const std::string& folder) {
  std::vector<std::string> lines;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    std::ifstream in(e.path(), std::ios::binary);
    for (std::string l; std::getline(in, l);) {
      if (!l.empty() && l.back() == '\r') l.pop_back();
      lines.push_back(l);
    }
  }
  return lines;
}

// Whether a line begins with pattern, '?' standing for any digit.
bool TimeColumnIs(const std::string& line, const std::string& pattern) {
  if (line.size() < pattern.size()) return false;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '?' ? !std::isdigit(static_cast<unsigned char>(line[i])) : line[i] != pattern[i]) return false;
  }
  return true;
}

class IecPollTest : public QuenorFixture {
 protected:
  void SetUp() override { Load(vqd::test::DefaultMonitorConfig()); }

  // Polling over IEC-104 with a station that sends its values this often.
  void StartCyclic104(int64_t periodMs) {
    vqd::sim::Iec104SimConfig config;
    config.cyclicPeriodMs = periodMs;
    ChooseIec104(quenor::kIecPollLinkLevel, config);
    Click(IDC_START);
  }
};

// ---- IEC 60870-5-101 ---------------------------------------------------------------

TEST_F(IecPollTest, Iec101EveryPollModeShowsAndRecordsTheReadings) {
  for (int mode : {quenor::kIecPollGroup, quenor::kIecPollRead, quenor::kIecPollLinkLevel}) {
    SCOPED_TRACE(mode);
    const uint64_t passes = dlg->m_nPasses;
    ChooseIec101(mode);
    dlg->CheckDlgButton(IDC_SAVE, 1);
    Click(IDC_START);
    ASSERT_TRUE(dlg->m_bPolling);
    EXPECT_TRUE(clock.TimerRunning(Target(), kPollTimer));
    EXPECT_EQ(vqd::DescribeLineMode(line.HostMode()), "9600,N,8,2");
    // Link status, reset of the remote link, then the interrogation:
    // activation for the group mode, deactivation for the others.
    const Bytes sent = line.HostBytes();
    ASSERT_GE(sent.size(), 20u);
    EXPECT_EQ(Bytes(sent.begin(), sent.begin() + 10), (Bytes{0x10, 0x49, 1, 0x4A, 0x16, 0x10, 0x40, 1, 0x41, 0x16}));
    EXPECT_EQ(sent[16], quenor::kTypeInterrogation);
    EXPECT_EQ(sent[18], mode == quenor::kIecPollGroup ? quenor::kCauseActivation : quenor::kCauseDeactivation);
    clock.RunFor(12000);
    EXPECT_GT(dlg->m_nPasses, passes + 1);
    EXPECT_TRUE(dlg->m_bPolling);
    EXPECT_TRUE(Messages().empty());
    ExpectPlausibleReadings(dlg->m_readings);
    EXPECT_EQ(Text(IDC_UA), std::to_string(dlg->m_readings.codes[quenor::kQUa]));
    EXPECT_EQ(Text(IDC_ASDU), "9");
    Click(IDC_STOP);
    ExpectStopped("stop");
    line.ClearHostLog();
  }
  // One record file per run.
  EXPECT_EQ(RecordFiles(records.Path()), 3u);
}

// The interrogations follow one another (each activation termination
// begins the next without a new link initialisation) within one run: its
// record file and its recording time go on.
TEST_F(IecPollTest, Iec101InterrogationsFollowOneAnotherInOneRun) {
  ChooseIec101(quenor::kIecPollGroup);
  dlg->CheckDlgButton(IDC_SAVE, 1);
  dlg->CheckDlgButton(IDC_RECORD_TIME, 1);
  Click(IDC_RECORD_TIME);
  dlg->SetDlgItemText(IDC_DURATION, "00 : 00 : 20");
  Click(IDC_START);
  clock.RunFor(19000);
  EXPECT_TRUE(dlg->m_bPolling);
  size_t next = 0;
  int interrogations = 0;
  for (const std::string& l : iec101.LogSince(next)) interrogations += l == "station interrogation";
  EXPECT_GE(interrogations, 3);
  const Bytes reset = quenor::BuildFixedFrame(quenor::kCtrlResetLink, 1, 1);
  const Bytes sent = line.HostBytes();
  EXPECT_EQ(std::search(sent.begin() + 10, sent.end(), reset.begin(), reset.end()), sent.end());
  EXPECT_GE(dlg->m_nPasses, 3u);
  clock.RunFor(1500);
  EXPECT_FALSE(dlg->m_bPolling);
  EXPECT_EQ(RecordFiles(records.Path()), 1u);
  EXPECT_TRUE(Messages().empty());
}

// Values with a time tag show the device's time.
TEST_F(IecPollTest, Iec101DeviceTimeOfTimeTaggedValues) {
  iec101.Station().Config().dataType = quenor::kTypeMeasuredNormalizedCp56;
  ChooseIec101(quenor::kIecPollLinkLevel);
  Click(IDC_START);
  clock.RunFor(4000);
  EXPECT_GE(dlg->m_nPasses, 1u);
  EXPECT_EQ(Text(IDC_DEVICE_TIME).substr(0, 10), "14 : 07 : ");
  EXPECT_EQ(Text(IDC_ASDU), "34");
  ExpectPlausibleReadings(dlg->m_readings);
}

// Answers of a station that keeps to the standard: "no data" (0xE5 or FC 9)
// to a request is a tick without new values, user data with ACD or DFC set
// is shown (ACD brings a class-1 request next), and polling goes on. Before,
// each of them ended polling.
TEST_F(IecPollTest, Iec101PollingGoesOnThroughNoDataAndAcd) {
  struct Case {
    const char* name;
    int mode;
    std::function<void(vqd::sim::Iec101SimConfig&)> station;
    bool values;  // readings come
  };
  const Case cases[] = {
      {"no data as a single character", 2, [](auto& c) { c.noData = true; c.singleCharBits = 0x04; }, false},
      {"no data (FC 9)", 2, [](auto& c) { c.noData = true; }, false},
      {"values every 2 s, no data between (FC 9)", 2, [](auto& c) { c.cyclicPeriodMs = 2000; }, true},
      {"values every 2 s, no data between (E5)", 2, [](auto& c) { c.cyclicPeriodMs = 2000; c.singleCharBits = 0x04; },
       true},
      {"ACD in every answer", 2, [](auto& c) { c.acd = true; }, true},
      {"DFC in every answer", 2, [](auto& c) { c.dfc = true; }, true},
      {"command answers in class 1", 0, [](auto& c) { c.class1 = true; }, true},
      {"command answers in class 1, link level", 2, [](auto& c) { c.class1 = true; }, true},
      {"command answers in class 1, read", 1, [](auto& c) { c.class1 = true; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    iec101.Config() = {};
    iec101.Station().Config() = {};
    c.station(iec101.Config());
    ui.Clear();
    const uint64_t passes = dlg->m_nPasses;
    ChooseIec101(c.mode);
    Click(IDC_START);
    clock.RunFor(3000);
    const uint64_t early = dlg->m_nPasses;
    clock.RunFor(6000);
    EXPECT_TRUE(Messages().empty());
    ExpectPolling(c.name);
    if (c.values) {
      // Shown, and refreshed.
      EXPECT_GT(early, passes);
      EXPECT_GT(dlg->m_nPasses, early);
      ExpectPlausibleReadings(dlg->m_readings);
    } else {
      EXPECT_EQ(dlg->m_nPasses, passes);
    }
    Click(IDC_STOP);
    ExpectStopped(c.name);
  }
  iec101.Config() = {};
}

TEST_F(IecPollTest, Iec101FaultsEndWithTheirMessage) {
  struct Case {
    const char* name;
    int mode;
    std::function<void(vqd::sim::Iec101SimConfig&, vqd::sim::IecStationConfig&)> fault;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"negative confirmation of the interrogation", 0, [](auto&, auto& s) { s.negative = true; },
       {"Нет подтверждения активации/деактивации опроса"}},
      {"negative confirmation of the interrogation in class 1", 0,
       [](auto& c, auto& s) { c.class1 = true; s.negative = true; }, {"Нет подтверждения активации/деактивации опроса"}},
      {"interrogation refused: unknown common address", 0, [](auto&, auto& s) { s.refuseCause = 46; },
       {"Нет подтверждения активации/деактивации опроса"}},
      {"interrogation refused: unknown address", 0, [](auto&, auto& s) { s.refuseCause = 47; },
       {"Неизвестный адрес объекта информации"}},
      {"read refused: unknown type", 1, [](auto&, auto& s) { s.refuseCause = 44; }, {"Неизвестный идентификатор типа"}},
      {"silent", 2, [](auto& c, auto&) { c.silent = true; }, {"Ошибка при инициализации канала"}},
  };
  for (const Case& c : cases) {
    iec101.Config() = {};
    iec101.Station().Config() = {};
    c.fault(iec101.Config(), iec101.Station().Config());
    ui.Clear();
    ChooseIec101(c.mode);
    Click(IDC_START);
    clock.RunFor(3000);
    EXPECT_EQ(Messages(), c.messages) << c.name;
    if (!ui.messages.empty()) {
      EXPECT_EQ(ui.messages[0].caption, "Ошибка") << c.name;
    }
    ExpectStopped(c.name);
  }
  iec101.Station().Config() = {};
  // A station that falls silent while polling runs.
  iec101.Config() = {};
  ui.Clear();
  Click(IDC_START);
  clock.RunFor(1000);
  ASSERT_TRUE(dlg->m_bPolling);
  iec101.Config().silent = true;
  clock.RunFor(1000);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Буфер обмена пуст"});
  ExpectStopped("fell silent");
}

// ---- IEC 60870-5-104 -----------------------------------------------------------------

TEST_F(IecPollTest, Iec104EveryPollModeShowsAndRecordsTheReadings) {
  for (int mode : {quenor::kIecPollGroup, quenor::kIecPollRead, quenor::kIecPollLinkLevel}) {
    SCOPED_TRACE(mode);
    const uint64_t passes = dlg->m_nPasses;
    vqd::sim::Iec104SimConfig config;
    config.cyclicPeriodMs = 1000;
    ChooseIec104(mode, config);
    dlg->CheckDlgButton(IDC_SAVE, 1);
    Click(IDC_START);
    ASSERT_TRUE(dlg->m_bPolling);
    EXPECT_EQ(connector.Requests().back(), (vqd::Ipv4Endpoint{kDeviceIp, 2404}));
    EXPECT_TRUE(dlg->m_iec104.Running());
    // The worker hands the batches over itself in the cyclic mode.
    EXPECT_EQ(clock.TimerRunning(Target(), kPollTimer), mode != quenor::kIecPollLinkLevel);
    Run(6000);
    EXPECT_GT(dlg->m_nPasses, passes + 1);
    EXPECT_TRUE(Messages().empty());
    ExpectPlausibleReadings(dlg->m_readings);
    EXPECT_EQ(Text(IDC_UA), std::to_string(dlg->m_readings.codes[quenor::kQUa]));
    EXPECT_EQ(Text(IDC_PC_TIME).substr(0, 10), "14 : 07 : ");
    Click(IDC_STOP);
    ExpectStopped("stop");
    // The stop handshake went out; the connection is closed.
    const auto sends = stream104->HostSends();
    EXPECT_NE(std::find(sends.begin(), sends.end(), quenor::BuildUFrame(quenor::kStopDtAct)), sends.end());
    EXPECT_FALSE(stream104->HostConnected());
  }
  EXPECT_EQ(RecordFiles(records.Path()), 3u);
}

TEST_F(IecPollTest, Iec104FaultsEndWithTheirMessage) {
  struct Case {
    const char* name;
    int mode;
    std::function<void(vqd::sim::Iec104SimConfig&)> fault;
    std::vector<std::string> messages;
    bool polling;  // still polling afterwards
  };
  const Case cases[] = {
      {"silent", 0, [](auto& c) { c.silent = true; }, {"Буфер обмена пуст"}, false},
      {"negative confirmation of the interrogation", 0, [](auto& c) { c.station.negative = true; }, {"Ошибка"}, false},
      {"interrogation refused: unknown common address", 0, [](auto& c) { c.station.refuseCause = 46; }, {"Ошибка"},
       false},
      {"read refused: unknown address", 1, [](auto& c) { c.station.refuseCause = 47; },
       {"Неизвестный адрес объекта информации"}, false},
      {"APDUs split over segments", 0, [](auto& c) { c.splitParts = 3; }, {}, true},
      {"APDUs joined in segments", 1, [](auto& c) { c.joinApdus = true; }, {}, true},
      {"peer closes, interrogation", 0, [](auto& c) { c.closeAfter = 3; }, {}, false},
  };
  for (const Case& c : cases) {
    vqd::sim::Iec104SimConfig config;
    c.fault(config);
    ui.Clear();
    ChooseIec104(c.mode, config);
    Click(IDC_START);
    ASSERT_TRUE(dlg->m_bPolling) << c.name;
    Run(16000);
    EXPECT_EQ(Messages(), c.messages) << c.name;
    if (!ui.messages.empty()) {
      EXPECT_EQ(ui.messages[0].caption, "Ошибка") << c.name;
    }
    EXPECT_EQ(dlg->m_bPolling, c.polling) << c.name;
    if (c.polling) {
      ExpectPlausibleReadings(dlg->m_readings);
      Click(IDC_STOP);
    }
    ExpectStopped(c.name);
  }
}

// Two runs of addresses in read mode: each read asks for the next block in
// turn, so that every pass reads both, over IEC-104 as over IEC-101.
TEST_F(IecPollTest, ReadModeReadsEveryBlockInTurn) {
  const std::vector<vqd::sim::ModbusRegister> map = {
      {"(Ua)", 0x0100, 2}, {"(Ub)", 0x0101, 2}, {"(Uc)", 0x0102, 2}, {"(Ia)", 0x0200, 2}, {"(Ib)", 0x0201, 2}};
  slave.Config().map = map;
  Load(vqd::test::MonitorConfigFromMap(map));
  for (int protocol : {kPollIec101, kPollIec104}) {
    SCOPED_TRACE(protocol);
    const uint64_t passes = dlg->m_nPasses;
    size_t next = 0;
    if (protocol == kPollIec101) {
      iec101.LogSince(next);
      ChooseIec101(quenor::kIecPollRead);
    } else {
      ChooseIec104(quenor::kIecPollRead);
    }
    Click(IDC_START);
    Run(20000);
    const std::vector<std::string> log =
        protocol == kPollIec101 ? iec101.LogSince(next)
                                : iec104->With([&](vqd::sim::Iec104Server& s) { return s.LogSince(next); });
    std::vector<std::string> reads;
    for (const std::string& l : log)
      if (l.rfind("read of", 0) == 0) reads.push_back(l);
    ASSERT_GE(reads.size(), 30u);
    for (size_t i = 0; i < reads.size(); ++i)
      ASSERT_EQ(reads[i], i % 2 ? "read of 2 objects from IOA 0x200" : "read of 3 objects from IOA 0x100") << i;
    EXPECT_GE(dlg->m_nPasses - passes, 15u);
    EXPECT_NEAR(dlg->m_readings.codes[quenor::kQUc], 5000, 40);
    EXPECT_NEAR(dlg->m_readings.codes[quenor::kQIb], 4000, 300);
    EXPECT_TRUE(Messages().empty());
    Click(IDC_STOP);
  }
}

// The "ASDU" box shows the type of the last data ASDU, not the command
// answers after it (an interrogation ends with its termination, type 100);
// for a device whose port 1 speaks IEC-101, a record line of values
// without a time tag takes the computer's time ("hh:mm:ss,d"), one of
// time-tagged values the device's ("hh:mm:ss,ss").
TEST_F(IecPollTest, AsduTypeAndRecordTimeOfTheLastDataType) {
  dlg->m_config.deviceProtocol = 1;
  struct Case {
    uint8_t type;
    const char* timeColumn;  // how a record line begins
  };
  const Case cases[] = {{quenor::kTypeMeasuredNormalized, "14:07:??,?\t"},
                        {quenor::kTypeMeasuredNormalizedCp56, "14:07:??,??\t"}};
  for (int protocol : {kPollIec101, kPollIec104}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << protocol << " type " << int(c.type));
      std::filesystem::remove_all(records.Path());
      if (protocol == kPollIec101) {
        iec101.Station().Config().dataType = c.type;
        ChooseIec101(quenor::kIecPollGroup);
      } else {
        vqd::sim::Iec104SimConfig config;
        config.station.dataType = c.type;
        ChooseIec104(quenor::kIecPollGroup, config);
      }
      dlg->CheckDlgButton(IDC_SAVE, 1);
      Click(IDC_START);
      Run(3000);
      Click(IDC_STOP);
      ASSERT_GE(dlg->m_nPasses, 1u);
      EXPECT_EQ(Text(IDC_ASDU), std::to_string(c.type));
      ASSERT_EQ(RecordFiles(records.Path()), 1u);
      const std::vector<std::string> lines = RecordLines(records.Path());
      ASSERT_GE(lines.size(), 4u);
      for (size_t i = 3; i < lines.size(); ++i) EXPECT_TRUE(TimeColumnIs(lines[i], c.timeColumn)) << lines[i];
    }
  }
}

// A station that closes the connection between two batches of the cyclic
// reception, where no timer ticks: the dialog shows polling stopped.
TEST_F(IecPollTest, Iec104PeerCloseEndsTheCyclicReception) {
  StartCyclic104(1000);
  Run(3500);
  ASSERT_GE(dlg->m_nPasses, 2u);
  stream104->PeerClose();
  Run(3000);
  EXPECT_TRUE(Messages().empty());
  ExpectStopped("peer close");
}

// Stop with a station that never answers the stop handshake: it gives up
// after its wait, and returns with the worker ended.
TEST_F(IecPollTest, Iec104StopWithASilentStation) {
  vqd::sim::Iec104SimConfig config;
  config.silent = true;
  ChooseIec104(quenor::kIecPollGroup, config);
  Click(IDC_START);
  Run(1500);
  const int64_t before = clock.NowMs();
  Click(IDC_STOP);
  EXPECT_LE(clock.NowMs() - before, kStopWaitMs + quenor::Iec104Client::kEndWaitMs + 100);
  ExpectStopped("stop");
  EXPECT_FALSE(stream104->HostConnected());
  EXPECT_TRUE(Messages().empty());
}

// A station that floods the connection with TESTFR act and never reads:
// the worker's answer that finds no room ends the connection, and the dialog
// shows polling stopped, without a message. "Стоп" and closing the window
// before that return within the worker's send budget.
TEST_F(IecPollTest, Iec104AStationThatFloodsIsLeft) {
  for (int how = 0; how < 3; ++how) {
    SCOPED_TRACE(how);
    vqd::sim::Iec104SimConfig config;
    config.flood = true;
    ChooseIec104(quenor::kIecPollLinkLevel, config);
    Click(IDC_START);
    ASSERT_TRUE(dlg->m_bPolling);
    const int64_t before = clock.NowMs();
    if (how == 0) {
      EXPECT_TRUE(RunUntil([&] { return !dlg->m_bPolling; }, 5000));
    } else {
      Run(quenor::Iec104Client::kWaitMs);
      if (how == 1) Click(IDC_STOP);
      else dlg->OnCancel();
    }
    EXPECT_LT(clock.NowMs() - before, 2 * quenor::Iec104Client::kWaitMs + quenor::Iec104Client::kSendBudgetMs);
    ExpectStopped("flood");
    EXPECT_FALSE(stream104->HostConnected());
    EXPECT_TRUE(Messages().empty());
  }
}

// A station that confirms STOPDT only once its I-frames are acknowledged:
// "Стоп" returns in about a second, with the station's confirmation.
TEST_F(IecPollTest, Iec104StopIsConfirmedByAStationThatWaitsForAcknowledgement) {
  for (int mode : {quenor::kIecPollGroup, quenor::kIecPollLinkLevel}) {
    SCOPED_TRACE(mode);
    vqd::sim::Iec104SimConfig config;
    config.stopConAfterAck = true;
    config.cyclicPeriodMs = 3000;  // fewer I-frames than an acknowledgement takes
    ChooseIec104(mode, config);
    Click(IDC_START);
    Run(7000);
    ASSERT_GE(dlg->m_nPasses, 1u);
    const int64_t before = clock.NowMs();
    Click(IDC_STOP);
    EXPECT_LE(clock.NowMs() - before, quenor::Iec104Client::kWaitMs + 500);
    ExpectStopped("stop");
    EXPECT_TRUE(Messages().empty());
    size_t next = 0;
    const auto log = iec104->With([&](vqd::sim::Iec104Server& s) { return s.LogSince(next); });
    EXPECT_NE(std::find(log.begin(), log.end(), "STOPDT"), log.end());
  }
}

// What the worker of a stopped run posted is dropped: it neither stops
// the next run nor shows its message.
TEST_F(IecPollTest, Iec104PostsOfAStoppedRunAreDropped) {
  vqd::sim::Iec104SimConfig config;
  config.silent = true;
  ChooseIec104(quenor::kIecPollGroup, config);
  Click(IDC_START);
  // The worker reports the empty buffer; the dialog has not seen it yet.
  clock.RunFor(14000);
  Click(IDC_STOP);
  ChooseIec104(quenor::kIecPollGroup);
  Click(IDC_START);
  Run(3000);
  EXPECT_TRUE(dlg->m_bPolling);
  EXPECT_TRUE(Messages().empty());
  EXPECT_GE(dlg->m_nPasses, 1u);
}

// Every way of closing the dialog ends the worker before the dialog goes.
TEST_F(IecPollTest, Iec104ClosingTheDialogEndsTheWorker) {
  for (int how = 0; how < 3; ++how) {
    SCOPED_TRACE(how);
    if (!dlg) {
      dlg = std::make_unique<CQuenorDlg>();
      dlg->Create();
      Load(vqd::test::DefaultMonitorConfig());
    }
    StartCyclic104(300);
    Run(2500);
    ASSERT_GE(dlg->m_nPasses, 1u);
    switch (how) {
      case 0:  // Esc and the close box
        dlg->OnCancel();
        ExpectStopped("cancel");
        break;
      case 1:  // the window goes away while polling
        dlg->close();
        ExpectStopped("close");
        break;
      case 2:  // the dialog is destroyed while polling
        dlg.reset();
        break;
    }
    EXPECT_FALSE(stream104->HostConnected());
    // Posts of the worker still queued reach nothing.
    Run(1000);
    dlg.reset();
  }
}

}  // namespace
}  // namespace quenor_test
