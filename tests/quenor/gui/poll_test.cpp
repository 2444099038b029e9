// The poll cycle on the virtual clock against the simulated transducer:
// Start, the ticks of timer 1 and Stop over MODBUS RTU and ASCII on the
// serial line and MODBUS TCP on a connection; a pass over several blocks;
// the recorder; every message of a failed start or a bad answer.
#include <QLineEdit>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/core/checksum.h"
#include "common/core/modbus_ascii.h"
#include "common/core/text.h"
#include "quenor/core/poll_status.h"
#include "quenor/gui/popups.h"
#include "tests/support/babbling_line.h"
#include "tests/support/file_size_limit.h"
#include "tests/quenor/gui/quenor_fixture.h"

namespace quenor_test {
namespace {

using namespace vqd::gui;
using Bytes = std::vector<uint8_t>;

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return vqd::Cp1251ToUtf8(s.str());
}

class PollTest : public QuenorFixture {
 protected:
  void SetUp() override { Load(vqd::test::DefaultMonitorConfig()); }
};

TEST_F(PollTest, RtuPassIsDecodedShownAndRecorded) {
  ChooseSerial(kPollModbusRtu);
  dlg->CheckDlgButton(IDC_SAVE, 1);
  Click(IDC_START);
  // The port runs with 8 data bits whatever the configuration said; the
  // first request asks for the 33 rows of the table at once.
  ASSERT_TRUE(line.HostOpen());
  EXPECT_EQ(vqd::DescribeLineMode(line.HostMode()), "9600,N,8,2");
  EXPECT_EQ(line.HostBytes(), quenor::BuildRtuRequest(1, 4, 0, {0, 33}));
  EXPECT_TRUE(dlg->m_bPolling);
  EXPECT_TRUE(clock.TimerRunning(Target(), kPollTimer));
  EXPECT_FALSE(dlg->IsWindowEnabled(IDC_START));
  EXPECT_TRUE(dlg->IsWindowEnabled(IDC_STOP));
  EXPECT_FALSE(dlg->IsWindowEnabled(IDC_PROTOCOL));
  EXPECT_FALSE(dlg->IsWindowEnabled(IDC_ADDRESS));
  EXPECT_FALSE(dlg->IsWindowEnabled(IDC_SAVE));
  EXPECT_TRUE(dlg->Edit(IDC_POLL_PERIOD)->isReadOnly());

  clock.RunFor(2100);
  EXPECT_EQ(dlg->m_nPasses, 4u);
  EXPECT_EQ(Text(IDC_ANSWER_COUNT), "4");
  EXPECT_EQ(Text(IDC_REQUEST_COUNT), "4");
  ExpectPlausibleReadings(dlg->m_readings);
  EXPECT_EQ(Text(IDC_UA), std::to_string(dlg->m_readings.codes[quenor::kQUa]));
  // The device's clock, and the time of the request before.
  EXPECT_EQ(Text(IDC_DEVICE_TIME).substr(0, 10), "14 : 07 : ");
  EXPECT_EQ(Text(IDC_PC_TIME).substr(0, 10), "14 : 07 : ");
  EXPECT_TRUE(Messages().empty());

  // Physical units from the next pass on.
  dlg->Button(IDC_CODE)->click();
  clock.RunFor(500);
  EXPECT_NEAR(std::stod(Text(IDC_UA)), 57.735, 0.5);
  EXPECT_NEAR(std::stod(Text(IDC_F)), 50.0, 0.05);

  Click(IDC_STOP);
  EXPECT_FALSE(line.HostOpen());
  EXPECT_FALSE(dlg->m_bPolling);
  EXPECT_TRUE(dlg->IsWindowEnabled(IDC_START));
  EXPECT_TRUE(dlg->IsWindowEnabled(IDC_PROTOCOL));
  EXPECT_FALSE(dlg->Edit(IDC_ADDRESS)->isReadOnly());
  EXPECT_FALSE(clock.TimerRunning(Target(), kPollTimer));

  // One record line per pass; the device time stands first, the physical
  // values with a decimal comma.
  const std::string text = ReadFile(records.Path() + "/05_03__14_07_09.txt");
  std::vector<std::string> lines;
  std::stringstream s(text);
  for (std::string l; std::getline(s, l);) lines.push_back(l);
  ASSERT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[0], "05_03__14_07_09\r");
  EXPECT_EQ(lines[2].rfind("Время    \tUa\tUb\tUc\tUo\t", 0), 0u);
  EXPECT_EQ(lines[2].find("PF"), std::string::npos);
  EXPECT_EQ(lines[3].rfind("14:07:", 0), 0u);
  EXPECT_NE(lines[7].find(','), std::string::npos);
}

TEST_F(PollTest, AsciiRunsWithSevenDataBits) {
  dlg->m_config.dataBits = "8";
  slave.Config().line = vqd::LineMode{9600, 7, vqd::Parity::None, vqd::StopBits::Two};
  ChooseSerial(kPollModbusAscii);
  Click(IDC_START);
  EXPECT_EQ(vqd::DescribeLineMode(line.HostMode()), "9600,N,7,2");
  clock.RunFor(1100);
  EXPECT_EQ(dlg->m_nPasses, 2u);
  ExpectPlausibleReadings(dlg->m_readings);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(PollTest, TcpRequestsCountTheirTransactions) {
  ChooseTcp();
  Click(IDC_START);
  EXPECT_EQ(connector.Requests().back(), (vqd::Ipv4Endpoint{kDeviceIp, 502}));
  clock.RunFor(1600);
  EXPECT_EQ(dlg->m_nPasses, 3u);
  ExpectPlausibleReadings(dlg->m_readings);
  const auto sends = stream.HostSends();
  ASSERT_EQ(sends.size(), 4u);
  for (uint16_t i = 0; i < sends.size(); ++i) EXPECT_EQ(quenor::MbapTransactionId(sends[i]), i);
  Click(IDC_STOP);
  EXPECT_TRUE(stream.HostHasShutDown());
  EXPECT_FALSE(stream.HostConnected());
  // A new run counts from 0 again.
  Click(IDC_START);
  EXPECT_EQ(quenor::MbapTransactionId(stream.HostSends().back()), 0);
}

// Rows in two runs of addresses: two requests make one pass, decoded after
// the second answer.
TEST_F(PollTest, PassOverTwoBlocks) {
  const std::vector<vqd::sim::ModbusRegister> map = {
      {"(Ua)", 0x0100, 2}, {"(Ub)", 0x0101, 2}, {"(Uc)", 0x0102, 2}, {"(Ia)", 0x0200, 2}, {"(Ib)", 0x0201, 2}};
  slave.Config().map = map;
  Load(vqd::test::MonitorConfigFromMap(map));
  ChooseSerial(kPollModbusRtu);
  Click(IDC_START);
  EXPECT_EQ(line.HostBytes(), quenor::BuildRtuRequest(1, 4, 0x0100, {0, 3}));
  line.ClearHostLog();
  clock.RunFor(500);
  EXPECT_EQ(line.HostBytes(), quenor::BuildRtuRequest(1, 4, 0x0200, {0, 2}));
  EXPECT_EQ(dlg->m_nPasses, 0u);
  EXPECT_EQ(Text(IDC_UA), "0");
  clock.RunFor(500);
  EXPECT_EQ(dlg->m_nPasses, 1u);
  EXPECT_NEAR(dlg->m_readings.codes[quenor::kQUc], 5000, 40);
  EXPECT_NEAR(dlg->m_readings.codes[quenor::kQIb], 4000, 300);
}

// A table whose time rows do not continue the addresses before them: the
// planner never reaches them, and a pass ends when it starts over.
TEST_F(PollTest, PassEndsWhereThePlannerStartsOver) {
  const std::vector<vqd::sim::ModbusRegister> map = {
      {"(Ua)", 0x0000, 2}, {"(Ia)", 0x0001, 2}, {"Время (tms)", 0x0040, 2}, {"Время (thm)", 0x0041, 2}};
  slave.Config().map = map;
  Load(vqd::test::MonitorConfigFromMap(map));
  ChooseSerial(kPollModbusRtu);
  Click(IDC_START);
  clock.RunFor(1100);
  EXPECT_EQ(dlg->m_nPasses, 2u);
  EXPECT_NEAR(dlg->m_readings.codes[quenor::kQIa], 4000, 300);
  EXPECT_TRUE(dlg->AnswerAccumulator.empty());
}

struct FaultCase {
  const char* name;
  void (*setUp)(vqd::sim::ModbusSlaveConfig&);
  const char* message;  // nullptr: polling stops without one
};

TEST_F(PollTest, BadAnswersStopPollingWithTheirMessage) {
  const FaultCase cases[] = {
      {"exception 1", [](vqd::sim::ModbusSlaveConfig& c) { c.exceptionCode = 1; },
       "Принятый код функции не может быть обработан на подчиненном"},
      {"exception 2", [](vqd::sim::ModbusSlaveConfig& c) { c.exceptionCode = 2; },
       "Адрес данных указанный в запросе не доступен данному подчиненному"},
      {"exception 3", [](vqd::sim::ModbusSlaveConfig& c) { c.exceptionCode = 3; },
       "Величина содержащаяся в поле данных запроса является не допустимой величиной для подчиненного"},
      {"exception 4", [](vqd::sim::ModbusSlaveConfig& c) { c.exceptionCode = 4; }, "Подчиненный не отвечает"},
      {"exception 6", [](vqd::sim::ModbusSlaveConfig& c) { c.exceptionCode = 6; }, nullptr},
      {"silent", [](vqd::sim::ModbusSlaveConfig& c) { c.silentEvery = 1; }, "Буфер обмена пуст"},
      {"late", [](vqd::sim::ModbusSlaveConfig& c) { c.answerDelayMs = 800; }, "Буфер обмена пуст"},
      {"checksum", [](vqd::sim::ModbusSlaveConfig& c) { c.badChecksum = true; }, "Ошибка контрольной суммы"},
  };
  for (const FaultCase& c : cases) {
    slave.Config() = {};
    c.setUp(slave.Config());
    ui.Clear();
    ChooseSerial(kPollModbusRtu);
    Click(IDC_START);
    clock.RunFor(600);
    EXPECT_FALSE(dlg->m_bPolling) << c.name;
    EXPECT_FALSE(line.HostOpen()) << c.name;
    EXPECT_FALSE(clock.TimerRunning(Target(), kPollTimer)) << c.name;
    if (c.message) {
      ASSERT_EQ(Messages(), std::vector<std::string>{c.message}) << c.name;
      EXPECT_EQ(ui.messages[0].caption, "Ошибка");
    } else {
      EXPECT_TRUE(Messages().empty()) << c.name;
    }
    clock.RunFor(1000);  // what the device still sends
  }
}

TEST_F(PollTest, AsciiFramingFaults) {
  line.Attach(nullptr);  // the answers below come from the test
  const struct {
    std::string reply;
    const char* message;
  } cases[] = {
      {"X01040200017A\r\n", "Ошибка при приеме стартового байта"},
      {":01040200017A\r", "Ошибка при приеме стопового байта"},
      {":0104020001FF\r\n", "Ошибка контрольной суммы"},
  };
  for (const auto& c : cases) {
    ui.Clear();
    ChooseSerial(kPollModbusAscii);
    Click(IDC_START);
    line.DeviceSend(Bytes(c.reply.begin(), c.reply.end()), line.HostMode(), 50);
    clock.RunFor(600);
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message}) << c.reply;
  }
}

// A reply with another byte count than the rows asked for is not taken as
// theirs.
TEST_F(PollTest, ReplyOfAnotherSizeIsNotDecoded) {
  quenor::MonitorConfig config = vqd::test::DefaultMonitorConfig();
  config.rows[0].size = "4";  // the device holds 2 bytes there
  Load(config);
  ChooseSerial(kPollModbusRtu);
  Click(IDC_START);
  clock.RunFor(600);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Ответ преобразователя не соответствует запросу"});
  EXPECT_EQ(dlg->m_nPasses, 0u);
  EXPECT_EQ(Text(IDC_UA), "0");
}

// Over TCP a reply to an earlier request that arrives late is passed over
// by its transaction identifier: each block gets its own reply.
class LateTcpDevice : public vqd::StreamDevice {
 public:
  explicit LateTcpDevice(vqd::sim::ModbusSlave& slave) : slave_(slave) {}
  void OnData(vqd::MemoryStream& stream, const std::vector<uint8_t>& data) override {
    std::vector<uint8_t> buffer;
    auto pieces = slave_.ReceiveTcp(buffer, data.data(), data.size());
    // The reply to the request before comes again, ahead of this one's.
    if (!previous_.empty()) stream.PeerSend(previous_, 1);
    for (auto& p : pieces) {
      stream.PeerSend(p.bytes, 2);
      previous_ = p.bytes;
    }
  }
  void OnHostShutdown(vqd::MemoryStream& stream) override { stream.PeerClose(); }

 private:
  vqd::sim::ModbusSlave& slave_;
  std::vector<uint8_t> previous_;
};

TEST_F(PollTest, LateTcpReplyIsPassedOver) {
  const std::vector<vqd::sim::ModbusRegister> map = {
      {"(Ua)", 0x0100, 2}, {"(Ub)", 0x0101, 2}, {"(Uc)", 0x0102, 2}, {"(Ia)", 0x0200, 2}, {"(Ib)", 0x0201, 2}};
  slave.Config().map = map;
  LateTcpDevice late(slave);
  stream.Attach(&late);
  Load(vqd::test::MonitorConfigFromMap(map));
  ChooseTcp();
  Click(IDC_START);
  clock.RunFor(2100);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(dlg->m_nPasses, 2u);
  EXPECT_NEAR(dlg->m_readings.codes[quenor::kQUa], 5000, 40);
  EXPECT_NEAR(dlg->m_readings.codes[quenor::kQIa], 4000, 300);
  EXPECT_NEAR(dlg->m_readings.codes[quenor::kQIb], 4000, 300);
  Click(IDC_STOP);
  stream.Attach(&slave);
}

// A line that never goes quiet (a device that keeps transmitting) holds
// neither Start nor a tick of the poll timer: each returns within a second,
// so that "Стоп" and closing the window act at once. Start empties the
// input within its bound and sends the first request; the first tick takes
// the babble for the bad answer it is and stops polling with its message.
// Over IEC-101 the link's initialisation gets no answer.
TEST_F(PollTest, ALineThatNeverGoesQuiet) {
  const struct {
    int protocol;
    uint8_t dataBits;
    const char* message;
  } cases[] = {
      {kPollModbusRtu, 8, "Ошибка контрольной суммы"},
      {kPollModbusAscii, 7, "Ошибка при приеме стартового байта"},
      {kPollIec101, 8, "Ошибка при инициализации канала"},
  };
  vqd::test::BabblingDevice babbler;
  line.Attach(&babbler);
  quenor::MonitorConfig config = vqd::test::DefaultMonitorConfig();
  config.baud = "38400";
  config.parity = "НЕТ";
  config.stopBits = "1";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    Load(config);
    ui.Clear();
    line.ClearHostLog();
    ChooseSerial(c.protocol);
    vqd::test::BabblingDevice::Babble(line, {38400, c.dataBits, vqd::Parity::None, vqd::StopBits::One}, 20000);
    int64_t start = clock.NowMs();
    Click(IDC_START);
    EXPECT_LT(clock.NowMs() - start, 1000);
    EXPECT_FALSE(line.HostBytes().empty());  // the first request went out
    if (c.protocol != kPollIec101) {
      ExpectPolling("after Start");
      clock.RunFor(dlg->m_nPollPeriod - 1);
      start = clock.NowMs();
      dlg->OnTimer(kPollTimer);
      EXPECT_LT(clock.NowMs() - start, 1000);
    }
    EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
    ExpectStopped("after the first answer");
    clock.RunFor(20000);  // the rest of the babble goes by
  }
  // A station that starts babbling once polling runs: the tick's
  // collection of its answer ends within its bound too.
  Load(vqd::test::DefaultMonitorConfig());
  ui.Clear();
  ChooseIec101(quenor::kIecPollLinkLevel);
  Click(IDC_START);
  ExpectPolling("IEC-101");
  vqd::test::BabblingDevice::Babble(line, line.HostMode(), 20000);
  clock.RunFor(dlg->m_nPollPeriod - 1);
  const int64_t start = clock.NowMs();
  dlg->OnTimer(kPollTimer);
  EXPECT_LT(clock.NowMs() - start, 1000);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Ошибка при приеме стартового байта"});
  EXPECT_FALSE(dlg->m_bPolling);
  clock.RunFor(20000);
}

// Answers as the simulated transducer gives them, changed on the way: from
// another address, to another function, over TCP behind another unit
// identifier or protocol identifier.
class AlteredSerialReplies : public vqd::LineDevice {
 public:
  AlteredSerialReplies(vqd::sim::ModbusSlave& slave, std::function<void(Bytes&)> alter)
      : slave_(slave), alter_(std::move(alter)) {
    slave_.SetSink([this](const Bytes& frame, const vqd::LineMode& mode, int64_t delayMs) {
      Bytes body;
      if (frame[0] == ':') {
        uint8_t hi = 0, lo = 0;
        vqd::DecodeAsciiReply(frame, body, hi, lo);
        alter_(body);
        line_->DeviceSend(vqd::BuildAsciiFrame(body), mode, delayMs);
      } else {
        body.assign(frame.begin(), frame.end() - 2);
        alter_(body);
        vqd::AppendCrc16(body);
        line_->DeviceSend(body, mode, delayMs);
      }
    });
  }
  ~AlteredSerialReplies() override { slave_.SetSink(nullptr); }
  void OnByte(vqd::MemoryLine& line, uint8_t byte, const vqd::LineMode& mode) override {
    line_ = &line;
    slave_.Receive(byte, mode, true);
  }

 private:
  vqd::sim::ModbusSlave& slave_;
  std::function<void(Bytes&)> alter_;
  vqd::MemoryLine* line_ = nullptr;
};

class AlteredTcpReplies : public vqd::StreamDevice {
 public:
  AlteredTcpReplies(vqd::sim::ModbusSlave& slave, std::function<void(Bytes&)> alter)
      : slave_(slave), alter_(std::move(alter)) {}
  void OnData(vqd::MemoryStream& stream, const std::vector<uint8_t>& data) override {
    for (auto& p : slave_.ReceiveTcp(buffer_, data.data(), data.size())) {
      alter_(p.bytes);
      stream.PeerSend(p.bytes, p.delayMs);
    }
  }
  void OnHostShutdown(vqd::MemoryStream& stream) override { stream.PeerClose(); }

 private:
  vqd::sim::ModbusSlave& slave_;
  std::function<void(Bytes&)> alter_;
  std::vector<uint8_t> buffer_;
};

// An answer from another device (on a shared line) or to another function
// is not taken as this device's readings: it stops polling as a reply that
// does not fit the request does. An exception reply of another device too.
TEST_F(PollTest, AnswerOfAnotherDeviceIsNotShown) {
  const struct {
    const char* what;
    int protocol;
    std::function<void(Bytes&)> alter;  // the serial body, or the TCP frame
  } cases[] = {
      {"RTU from address 2", kPollModbusRtu, [](Bytes& b) { b[0] = 2; }},
      {"RTU of function 3", kPollModbusRtu, [](Bytes& b) { b[1] = 3; }},
      {"RTU exception of address 2", kPollModbusRtu, [](Bytes& b) { b = {2, 0x84, 2}; }},
      {"ASCII from address 0x11", kPollModbusAscii, [](Bytes& b) { b[0] = 0x11; }},
      {"ASCII of function 3", kPollModbusAscii, [](Bytes& b) { b[1] = 3; }},
      {"TCP unit 2", kPollModbusTcp, [](Bytes& b) { b[6] = 2; }},
      {"TCP function 3", kPollModbusTcp, [](Bytes& b) { b[7] = 3; }},
      {"TCP protocol 1", kPollModbusTcp, [](Bytes& b) { b[3] = 1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ui.Clear();
    AlteredSerialReplies serial(slave, c.alter);
    AlteredTcpReplies tcp(slave, c.alter);
    line.Attach(&serial);
    stream.Attach(&tcp);
    if (c.protocol == kPollModbusTcp) ChooseTcp();
    else ChooseSerial(c.protocol);
    Click(IDC_START);
    clock.RunFor(600);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Ответ преобразователя не соответствует запросу"});
    EXPECT_EQ(dlg->m_nPasses, 0u);
    EXPECT_EQ(Text(IDC_UA), "0");
    EXPECT_FALSE(dlg->m_bPolling);
    clock.RunFor(1000);
  }
  line.Attach(&slave);
  stream.Attach(&slave);
}

TEST_F(PollTest, StartRefusals) {
  struct Case {
    const char* name;
    std::function<void()> setUp;
    std::string message;
    const char* caption;
  };
  const Case cases[] = {
      {"no configuration", [&] { dlg->m_config.configFileName.clear(); ChooseSerial(kPollModbusRtu); },
       "Для правильной работы программы необходим файл конфигурации", "Ой"},
      {"no port", [&] { ChooseSerial(kPollModbusRtu); dlg->m_port.portName = "НЕТ"; }, "Не выбран COM порт", "Ошибка"},
      {"missing port", [&] { ChooseSerial(kPollModbusAscii); dlg->m_port.portName = "COM7"; }, "Не могу открыть COM7",
       "Ошибка"},
      {"no protocol", [&] { dlg->m_cbProtocol->SetCurSel(-1); }, "Не выбран протокол опроса", "Ошибка"},
      // A device whose port 1 speaks ExtDev leaves the protocol unchosen.
      {"ExtDev", [&] { dlg->m_cbProtocol->SetCurSel(-1); dlg->m_config.deviceProtocol = 4; },
       quenor::kExtDevText, "Ошибка"},
  };
  for (const Case& c : cases) {
    Load(vqd::test::DefaultMonitorConfig());
    ui.Clear();
    line.ClearHostLog();
    c.setUp();
    Click(IDC_START);
    ASSERT_EQ(ui.messages.size(), 1u) << c.name;
    EXPECT_EQ(ui.messages[0].text.toStdString(), c.message) << c.name;
    EXPECT_EQ(ui.messages[0].caption.toStdString(), c.caption) << c.name;
    EXPECT_FALSE(dlg->m_bPolling) << c.name;
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_START)) << c.name;
    EXPECT_FALSE(clock.TimerRunning(Target(), kPollTimer)) << c.name;
    EXPECT_TRUE(line.HostBytes().empty()) << c.name;
    EXPECT_FALSE(line.HostOpen()) << c.name;
  }
}

// A blank IP address (or 0.0.0.0) is no device: the system would take it
// for this machine. It fails as an unreachable device does, without any
// connection attempt, over MODBUS TCP and IEC-104 alike.
TEST_F(PollTest, BlankAddressIsNoDevice) {
  // Were the address taken, it would reach this device.
  connector.Bind({0, kModbusTcpPort}, &stream);
  connector.Bind({0, quenor::kIec104Port}, &stream);
  for (int protocol : {kPollModbusTcp, kPollIec104}) {
    for (bool blank : {true, false}) {
      ui.Clear();
      ChooseTcp(protocol);
      if (blank) dlg->m_ipAddress->ClearAddress();
      else dlg->m_ipAddress->SetAddress(0);
      const size_t attempts = connector.Requests().size();
      Click(IDC_START);
      EXPECT_EQ(Messages(), std::vector<std::string>{"Преобразователь не отвечает"}) << protocol << blank;
      EXPECT_EQ(connector.Requests().size(), attempts) << protocol << blank;
      EXPECT_FALSE(dlg->m_bPolling);
      EXPECT_FALSE(dlg->m_socket);
      EXPECT_TRUE(stream.HostSends().empty());
    }
  }
}

// A refused connection fails at once, an unanswered one after 10 s; both
// are reported and leave no connection behind.
TEST_F(PollTest, TcpConnectFailures) {
  for (auto accept : {vqd::MemoryStream::Accept::Refuse, vqd::MemoryStream::Accept::NoAnswer}) {
    stream.SetAccept(accept);
    ui.Clear();
    ChooseTcp();
    const int64_t before = clock.NowMs();
    Click(IDC_START);
    EXPECT_EQ(clock.NowMs() - before, accept == vqd::MemoryStream::Accept::Refuse ? 0 : 10000);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Преобразователь не отвечает"});
    EXPECT_FALSE(dlg->m_bPolling);
    EXPECT_FALSE(dlg->m_socket);
    EXPECT_TRUE(stream.HostSends().empty());
    EXPECT_FALSE(clock.TimerRunning(Target(), kPollTimer));
  }
}

TEST_F(PollTest, PopUpsStayShutWhilePolling) {
  ChooseSerial(kPollModbusRtu);
  Click(IDC_START);
  for (int id : {IDC_FILE, IDC_RS485, IDC_NOMINAL}) dlg->SendCommand(id, STN_CLICKED);
  EXPECT_FALSE(dlg->m_pOpenFile);
  EXPECT_FALSE(dlg->m_pRs485);
  EXPECT_FALSE(dlg->m_pNominal);
}

// Pop-ups open when "Старт" is pressed close: none stays over the readings,
// and no configuration is loaded under the running poll.
TEST_F(PollTest, StartClosesThePopUps) {
  ChooseSerial(kPollModbusRtu);
  for (int id : {IDC_FILE, IDC_RS485, IDC_NOMINAL}) dlg->SendCommand(id, STN_CLICKED);
  ASSERT_TRUE(dlg->m_pOpenFile && dlg->m_pRs485 && dlg->m_pNominal);
  EXPECT_TRUE(dlg->m_pOpenFile->IsOpen());
  Click(IDC_START);
  ExpectPolling("Start");
  EXPECT_FALSE(dlg->m_pOpenFile->IsOpen());
  EXPECT_FALSE(dlg->m_pRs485->IsOpen());
  EXPECT_FALSE(dlg->m_pNominal->IsOpen());
  // Its "Открыть" (were it reached) loads nothing.
  const std::string file = dlg->m_config.configFileName;
  dlg->m_pOpenFile->SendCommand(IDC_OPEN_FILE, STN_CLICKED);
  EXPECT_TRUE(ui.fileDialogs.empty());
  EXPECT_EQ(dlg->m_config.configFileName, file);
  ExpectPolling("after the click");
}

TEST_F(PollTest, RecordingTimeEndsTheRun) {
  ChooseSerial(kPollModbusRtu);
  dlg->CheckDlgButton(IDC_RECORD_TIME, 1);
  Click(IDC_RECORD_TIME);
  EXPECT_FALSE(dlg->Edit(IDC_DURATION)->isReadOnly());
  dlg->SetDlgItemText(IDC_DURATION, "00 : 00 : 02");
  Click(IDC_START);
  EXPECT_TRUE(clock.TimerRunning(Target(), kRecordTimer));
  clock.RunFor(1000);
  EXPECT_EQ(Text(IDC_REMAINING), "00 : 00 : 01");
  EXPECT_TRUE(dlg->m_bPolling);
  clock.RunFor(1100);
  EXPECT_FALSE(dlg->m_bPolling);
  EXPECT_EQ(Text(IDC_REMAINING), "00 : 00 : 00");
  EXPECT_FALSE(clock.TimerRunning(Target(), kRecordTimer));
  EXPECT_FALSE(line.HostOpen());
}

// Start reads its fields before it opens a port or connects: a field that
// fails its check gets the framework's prompt with the field focused, a
// recording duration in the wrong format its message with the duration
// focused, and nothing is sent, polled or recorded; the dialog stays
// stopped.
TEST_F(PollTest, StartRefusesWhatTheFieldsDoNotHold) {
  constexpr char kPositive[] = "Введите положительное целое число.";
  constexpr char kBadDuration[] = "Задан неверный формат времени";
  struct Case {
    int protocol;
    int field;
    const char* typed;
    const char* message;
    const char* caption;
  };
  const Case cases[] = {
      {kPollModbusRtu, IDC_POLL_PERIOD, "5oo", kPositive, "Quenor"},
      {kPollModbusTcp, IDC_POLL_PERIOD, "5oo", kPositive, "Quenor"},
      {kPollModbusAscii, IDC_ADDRESS, "3x", kPositive, "Quenor"},
      {kPollModbusRtu, IDC_DURATION, "1:30", kBadDuration, "Ошибка"},
      {kPollModbusTcp, IDC_DURATION, "1:30", kBadDuration, "Ошибка"},
      {kPollModbusRtu, IDC_DURATION, "25 : 00 : 00", kBadDuration, "Ошибка"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.protocol) + " " + c.typed);
    Load(vqd::test::DefaultMonitorConfig());
    ui.Clear();
    line.ClearHostLog();
    const size_t opened = opener.Requests().size();
    const size_t connected = connector.Requests().size();
    if (c.protocol == kPollModbusTcp) ChooseTcp();
    else ChooseSerial(c.protocol);
    dlg->CheckDlgButton(IDC_SAVE, 1);
    dlg->CheckDlgButton(IDC_RECORD_TIME, c.field == IDC_DURATION ? 1 : 0);
    Click(IDC_RECORD_TIME);
    dlg->SetDlgItemText(c.field, c.typed);
    Click(IDC_START);
    ASSERT_EQ(Messages(), std::vector<std::string>{c.message});
    EXPECT_EQ(ui.messages[0].caption.toStdString(), c.caption);
    EXPECT_EQ(dlg->GetFocusId(), c.field);
    EXPECT_EQ(Text(c.field), c.typed);
    ExpectStopped("after the refusal");
    EXPECT_FALSE(clock.TimerRunning(Target(), kRecordTimer));
    EXPECT_EQ(Text(IDC_REMAINING), "00 : 00 : 00");
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_RECORD_TIME));
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_SAVE));
    EXPECT_FALSE(dlg->Edit(IDC_POLL_PERIOD)->isReadOnly());
    EXPECT_EQ(dlg->Edit(IDC_DURATION)->isReadOnly(), c.field != IDC_DURATION);
    clock.RunFor(3000);
    // Nothing went out, nothing was polled or recorded.
    EXPECT_EQ(opener.Requests().size(), opened);
    EXPECT_EQ(connector.Requests().size(), connected);
    EXPECT_TRUE(line.HostBytes().empty());
    EXPECT_TRUE(stream.HostSends().empty());
    EXPECT_EQ(dlg->m_nPasses, 0u);
    EXPECT_TRUE(std::filesystem::is_empty(records.Path()));
    EXPECT_EQ(Messages().size(), 1u);
    dlg->SetDlgItemText(IDC_POLL_PERIOD, "500");
    dlg->SetDlgItemText(IDC_ADDRESS, "1");
    dlg->SetDlgItemText(IDC_DURATION, "00 : 00 : 15");
  }
}

// The device polled is the one the address edit shows, also after a step of
// its spin, which the edit never had the focus for; a number beyond 16 bits
// shows as the address it gives.
TEST_F(PollTest, StartPollsTheAddressTheEditShows) {
  ChooseSerial(kPollModbusRtu);
  dlg->Edit(IDC_POLL_PERIOD)->setFocus();
  dlg->m_spinAddress->UpButton()->click();
  ASSERT_EQ(Text(IDC_ADDRESS), "2");
  slave.Config().address = 2;
  Click(IDC_START);
  const Bytes wire = line.HostBytes();
  ASSERT_FALSE(wire.empty());
  EXPECT_EQ(wire[0], 2);
  clock.RunFor(1100);
  EXPECT_TRUE(Messages().empty());
  EXPECT_GE(dlg->m_nPasses, 1u);
  Click(IDC_STOP);
}

// Two runs within one second each get a record file of their own.
TEST_F(PollTest, TwoStartsInOneSecondKeepBothRecords) {
  ChooseSerial(kPollModbusRtu);
  dlg->CheckDlgButton(IDC_SAVE, 1);
  dlg->SetDlgItemText(IDC_POLL_PERIOD, "150");
  for (int run = 0; run < 2; ++run) {
    Click(IDC_START);
    clock.RunFor(160);
    Click(IDC_STOP);
  }
  EXPECT_LT(clock.NowMs(), 1000);
  EXPECT_TRUE(std::filesystem::exists(records.Path() + "/05_03__14_07_09.txt"));
  EXPECT_TRUE(std::filesystem::exists(records.Path() + "/05_03__14_07_09_2.txt"));
  EXPECT_EQ(ReadFile(records.Path() + "/05_03__14_07_09_2.txt").substr(0, 17), "05_03__14_07_09_2");
}

TEST_F(PollTest, RecordFileThatCannotBeMade) {
  // The record folder's place is taken by a file.
  const std::string blocked = records.Path() + "/blocked";
  std::ofstream(blocked) << "x";
  vqd::test::ScopedEnv env("VQD_RECORDS", blocked);
  ChooseSerial(kPollModbusRtu);
  dlg->CheckDlgButton(IDC_SAVE, 1);
  Click(IDC_START);
  clock.RunFor(1100);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text.toStdString(), "Не могу создать файл, " + blocked + "/05_03__14_07_09.txt");
  EXPECT_EQ(ui.messages[0].caption, "Увы ошибка");
  EXPECT_EQ(ui.messages[0].Icon(), MB_ICONEXCLAMATION);
  EXPECT_EQ(dlg->m_nPasses, 2u);
}

// A record that can no longer be written is told once; polling goes on.
TEST_F(PollTest, RecordWriteErrorIsShown) {
  {
    const vqd::test::FileSizeLimit limit(250);  // the header fits, the first line does not
    ChooseSerial(kPollModbusRtu);
    dlg->CheckDlgButton(IDC_SAVE, 1);
    Click(IDC_START);
    clock.RunFor(1100);
  }
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text.indexOf("Не могу записать в файл, " + QString::fromStdString(records.Path())), 0);
  EXPECT_EQ(ui.messages[0].caption, "Увы ошибка");
  EXPECT_TRUE(dlg->m_bPolling);
  EXPECT_EQ(dlg->m_nPasses, 2u);
  EXPECT_FALSE(dlg->m_recordFile.IsOpen());
  // The line that did not fit left nothing of itself: the file ends with
  // the header's line end.
  const std::string written = ReadFile(records.Path() + "/05_03__14_07_09.txt");
  EXPECT_LT(written.size(), 250u);
  EXPECT_EQ(written.substr(written.size() - 2), "\r\n");
  EXPECT_EQ(written.find("\r\n", written.find("Время")), written.size() - 2);
}

// A record file whose header cannot be written is told as one that cannot
// be made, and is not left behind empty.
TEST_F(PollTest, RecordFileWithoutRoomForItsHeader) {
  {
    const vqd::test::FileSizeLimit limit(20);
    ChooseSerial(kPollModbusRtu);
    dlg->CheckDlgButton(IDC_SAVE, 1);
    Click(IDC_START);
    clock.RunFor(1100);
  }
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text.toStdString(), "Не могу создать файл, " + records.Path() + "/05_03__14_07_09.txt");
  EXPECT_TRUE(std::filesystem::is_empty(records.Path()));
  EXPECT_TRUE(dlg->m_bPolling);
  EXPECT_EQ(dlg->m_nPasses, 2u);
}

// The record file, or its folder, removed while the run goes on: the lines
// would be lost without a word. It is told as a write failure, with the
// file's name, and recording stops; polling goes on. No new file appears.
TEST_F(PollTest, RecordRemovedMidRun) {
  for (bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "folder" : "file");
    const std::string dir = records.Path() + (folder ? "/run" : "");
    vqd::test::ScopedEnv env("VQD_RECORDS", dir);
    ui.Clear();
    ChooseSerial(kPollModbusRtu);
    dlg->CheckDlgButton(IDC_SAVE, 1);
    Click(IDC_START);
    clock.RunFor(1100);
    const std::string path = dlg->m_recordFile.Path();
    ASSERT_TRUE(dlg->m_recordFile.IsOpen());
    const auto passes = dlg->m_nPasses;
    if (folder) std::filesystem::remove_all(dir);
    else std::filesystem::remove(path);
    clock.RunFor(1000);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text.toStdString(), "Не могу записать в файл, " + path + " (No such file or directory)");
    EXPECT_EQ(ui.messages[0].caption, "Увы ошибка");
    EXPECT_FALSE(dlg->m_recordFile.IsOpen());
    EXPECT_TRUE(dlg->m_bPolling);
    EXPECT_EQ(dlg->m_nPasses, passes + 2);
    EXPECT_FALSE(std::filesystem::exists(path));
    Click(IDC_STOP);
    clock.SetUtc(vqd::test::Utc(2024, 3, 5, 14, 8, 9, 0));
  }
}

}  // namespace
}  // namespace quenor_test
