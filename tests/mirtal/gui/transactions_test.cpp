// "Чтение", "Проверка", "Запись" and the clock synchronisation end to end:
// the main dialog on the virtual clock, the simulated transducer on the
// in-memory line. The bytes on the wire, the timers, the messages, and the
// faults mended on the way.
#include <QAbstractButton>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/core/checksum.h"
#include "common/core/clock.h"
#include "common/core/format.h"
#include "common/core/memory_line.h"
#include "common/core/modbus_ascii.h"
#include "common/gui/scripted_ui.h"
#include "mirtal/core/device_image.h"
#include "mirtal/core/service_protocol.h"
#include "mirtal/gui/mirtal_dlg.h"
#include "mirtal/gui/passwor_dlg.h"
#include "tests/mirtal/gui/line_fixture.h"
#include "tools/sim/transducer_sim.h"

namespace {

using namespace vqd::gui;
using Bytes = std::vector<uint8_t>;
using vqd::sim::TransducerConfig;
using Fault = TransducerConfig::Fault;

constexpr char kNoAnswer[] = "Преобразователь не отвечает";
constexpr char kReceiveError[] = "Ошибка при приеме данных";
constexpr char kCheckError[] = "Ошибка при проверке данных";

// A virtual clock that remembers the longest single sleep.
class WatchedClock : public vqd::VirtualClock {
 public:
  void SleepMs(int64_t ms) override {
    longestSleep = std::max(longestSleep, ms);
    VirtualClock::SleepMs(ms);
  }
  int64_t longestSleep = 0;
};

// A transducer without service mode, spoken to in MODBUS ASCII, with a
// table that has the device-time rows.
TransducerConfig AsciiTransducer(Fault fault = Fault::None) {
  TransducerConfig c;
  c.kind = TransducerConfig::Kind::Legacy;
  c.model = 3001;
  c.fault = fault;
  return c;
}

bool Contains(const Bytes& haystack, const Bytes& needle) {
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

class Transactions : public mirtal_test::DialogOnLine<WatchedClock> {
 protected:
  void TearDown() override { dlg.reset(); }

  // A transducer on the line and the dialog as the program starts it.
  CMirtalDlg& Start(TransducerConfig config = {}) {
    Plug(std::move(config));
    dlg = std::make_unique<CMirtalDlg>();
    dlg->Create();
    return *dlg;
  }
  // Another transducer (or the same one anew) on the line.
  void Plug(TransducerConfig config) {
    device = std::make_unique<vqd::sim::TransducerOnLine>(std::move(config));
    device->AttachTo(line);
  }
  vqd::sim::TransducerSim& Sim() { return device->service; }

  void Click(int id) { dlg->SendCommand(id, BN_CLICKED); }
  bool Timer(int id) { return clock.TimerRunning(dlg.get(), id); }
  // Runs the message loop until the transaction has ended: no reply or
  // progress timer left and the port closed.
  void Settle() {
    clock.RunUntil([&] { return !Timer(1) && !Timer(2) && !dlg->m_port.IsOpen(); }, 30000);
  }
  // A whole transaction started by a button.
  void Run(int id) {
    Click(id);
    Settle();
  }
  std::string Label(int id) const { return dlg->GetDlgItemText(id).toStdString(); }
  void Type(int id, const std::string& text) { dlg->Edit(id)->setText(QString::fromStdString(text)); }

  // A write with the password typed when asked: its messages.
  std::vector<std::string> WriteWithPassword(const std::string& password) {
    ui.Clear();
    AnswerPassword(password);
    Run(IDC_WRITE);
    return Messages();
  }
  // The password dialog's answer: the user types a password and presses OK
  // (or cancels).
  void AnswerPassword(const std::string& password, bool ok = true) {
    ui.onModal = [password, ok](Dialog& d) {
      if (!ok) return IDCANCEL;
      d.SetDlgItemText(IDC_PASSWORD, password);
      d.SendCommand(IDOK, BN_CLICKED);
      return d.result();
    };
  }

  std::unique_ptr<vqd::sim::TransducerOnLine> device;
  std::unique_ptr<CMirtalDlg> dlg;
};

// ---- read ------------------------------------------------------------------------

TEST_F(Transactions, FirstReadAfterStart) {
  CMirtalDlg& d = Start();
  Click(IDC_READ);
  // The handler has sent the identify request with ID 0 and returned; the
  // timers do the rest.
  EXPECT_TRUE(Contains(line.HostBytes(), {0x01, 0x64, 0x00, 0x00, 0x40, 0x07}));
  EXPECT_TRUE(Timer(1));
  EXPECT_TRUE(Timer(2));
  EXPECT_TRUE(Timer(3));
  EXPECT_LE(clock.longestSleep, 800);
  clock.RunFor(500);
  EXPECT_EQ(d.m_progress->GetPos(), 100);  // the bar moves while the reply is awaited

  // The refusal names model 4991: its table, then the second identify.
  clock.RunFor(2600);
  EXPECT_EQ(d.m_nModel, 4991);
  EXPECT_EQ(d.Registers.list.size(), 33u);
  EXPECT_TRUE(Contains(line.HostBytes(), mirtal::IdentifyRequest(true, 4991)));
  Settle();
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Label(IDC_FIRMWARE_LABEL), "VQD v. 2.3.0.1");
  EXPECT_EQ(Label(IDC_CHECKSUM_LABEL), vqd::Format("Контрольная сумма 0x%.4X", vqd::Crc16Modbus(Sim().StoredImage())));
  EXPECT_EQ(Label(IDC_MODEL_LABEL), "VQD499-11");
  EXPECT_EQ(d.m_strConfigFileName, "VQD_4XX.dat");
  EXPECT_EQ(d.Combo(IDC_PROTOCOL1)->GetSelText().toStdString(), "MODBUS ASCII");
  EXPECT_EQ(d.Combo(IDC_PROTOCOL2)->GetSelText().toStdString(), "ExtDev");
  EXPECT_EQ(d.m_list->GetItemText(32, 0).toStdString(), "Время (ty)");
  EXPECT_EQ(d.RatioBlock.size(), 18u);
  EXPECT_TRUE(d.m_bExtendedProtocol);
  EXPECT_FALSE(d.m_port.IsOpen());
  // The service mode is counted for 9 s from the wake-up.
  EXPECT_TRUE(d.m_bServiceSession);
  clock.RunFor(9000);
  EXPECT_FALSE(d.m_bServiceSession);
}

TEST_F(Transactions, SuccessfulReadKeepsThePortUntilTheBarIsFull) {
  CMirtalDlg& d = Start();
  d.m_nModel = 4991;  // no refusal this time
  Click(IDC_READ);
  const int64_t sent = clock.NowMs();
  clock.RunFor(3000);
  EXPECT_FALSE(Timer(1));
  EXPECT_EQ(d.m_list->GetItemCount(), 33);
  EXPECT_TRUE(d.m_port.IsOpen());
  clock.RunUntil([&] { return !d.m_port.IsOpen(); }, 5000);
  // The 71st tick of 10 steps on a bar of 700.
  EXPECT_EQ(clock.NowMs() - sent, 71 * 50);
  EXPECT_FALSE(Timer(2));
}

TEST_F(Transactions, ModelsAndVariantsAreShownAsTheyAre) {
  struct Case {
    TransducerConfig config;
    size_t rows;
    const char* firmware;
    const char* model;
    const char* protocol1;
    const char* protocol2;
    const char* tcpPort;
  };
  auto config = [](unsigned model, TransducerConfig::Kind kind, bool ethernet) {
    TransducerConfig c;
    c.model = model;
    c.kind = kind;
    c.ethernet = ethernet;
    return c;
  };
  using Kind = TransducerConfig::Kind;
  const Case cases[] = {
      {config(4110, Kind::Service, false), 10, "VQD v. 2.3.0.1", "VQD110-00", "MODBUS ASCII", "ExtDev", "80"},
      {config(401, Kind::Service, false), 37, "VQD v. 2.3.0.1", "VQD40-11", "MODBUS ASCII", "ExtDev", "80"},
      {config(5991, Kind::Service, true), 40, "VQD-E v. 2.3.0.1.5", "VQD399-11E", "MODBUS ASCII", "MODBUS TCP/IP",
       "502"},
      // Ethernet below the models whose image carries the TCP port: the
      // port shown stays, the version is the transducer's.
      {config(4991, Kind::Service, true), 33, "VQD-E v. 2.3.0.1.5", "VQD499-11E", "MODBUS ASCII", "MODBUS TCP/IP",
       "80"},
      // An older transducer in MODBUS ASCII: short addresses, labels left.
      {config(300, Kind::Legacy, false), 26, "VQD v. XX.XX.XX.XX.XX", "VQDXXX-XX XX", "MODBUS ASCII", "", "80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.config.model);
    CMirtalDlg& d = Start(c.config);
    Run(IDC_READ);
    EXPECT_TRUE(Messages().empty()) << (Messages().empty() ? "" : Messages()[0]);
    EXPECT_EQ(d.Registers.list.size(), c.rows);
    EXPECT_EQ(Label(IDC_FIRMWARE_LABEL), c.firmware);
    EXPECT_EQ(Label(IDC_MODEL_LABEL), c.model);
    EXPECT_EQ(d.Combo(IDC_PROTOCOL1)->GetSelText().toStdString(), c.protocol1);
    EXPECT_EQ(d.Combo(IDC_PROTOCOL2)->GetSelText().toStdString(), c.protocol2);
    EXPECT_EQ(Label(IDC_TCP_PORT), c.tcpPort);
    ui.Clear();
  }
  // The last one: legacy addresses.
  EXPECT_EQ(dlg->m_list->GetItemText(1, 1).toStdString(), "0x0001");
  EXPECT_FALSE(dlg->m_bExtendedProtocol);
}

TEST_F(Transactions, MappedModelIsAskedByItsDeviceId) {
  TransducerConfig c;
  c.model = 4111;
  CMirtalDlg& d = Start(c);
  Run(IDC_READ);
  EXPECT_TRUE(d.m_bMappedModel);
  EXPECT_EQ(d.m_nModel, 4111);
  EXPECT_TRUE(Contains(line.HostBytes(), mirtal::IdentifyRequest(true, 0x9B75)));
  EXPECT_EQ(Label(IDC_MODEL_LABEL), "VQD110-11");
  EXPECT_EQ(d.m_strConfigFileName, "VQD_1X0.dat");
}

TEST_F(Transactions, RefusalWithAnIdOfNoKnownModel) {
  TransducerConfig c;
  c.deviceId = 0x0104;
  CMirtalDlg& d = Start(c);
  Run(IDC_READ);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Ошибка ID устройства"});
  EXPECT_TRUE(d.Registers.list.empty());
  EXPECT_FALSE(d.m_port.IsOpen());
}

TEST_F(Transactions, NoTransducerAtAll) {
  TransducerConfig c;
  c.kind = TransducerConfig::Kind::Silent;
  CMirtalDlg& d = Start(c);
  const int64_t start = clock.NowMs();
  Run(IDC_READ);
  EXPECT_EQ(Messages(), std::vector<std::string>{kNoAnswer});
  EXPECT_EQ(ui.messages[0].caption.toStdString(), "Ошибка");
  EXPECT_EQ(ui.messages[0].Icon(), MB_ICONEXCLAMATION);
  // Two wake-up attempts of about two seconds, then the 3 s reply wait.
  EXPECT_GE(clock.NowMs() - start, 6500);
  EXPECT_LE(clock.NowMs() - start, 8000);
  EXPECT_FALSE(d.m_port.IsOpen());
  EXPECT_FALSE(d.m_bExtendedProtocol);
  // The MODBUS ASCII identify went out at 9600,N,7,2.
  EXPECT_EQ(line.HostMode().baud, 9600u);
  EXPECT_EQ(line.HostMode().dataBits, 7);
}

TEST_F(Transactions, PortThatCannotBeOpened) {
  CMirtalDlg& d = Start();
  d.m_strPort = "COM7";
  for (int id : {IDC_READ, IDC_VERIFY, IDC_SYNC_CLOCK}) {
    ui.Clear();
    Click(id);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Не могу открыть COM7"}) << id;
    EXPECT_EQ(ui.messages[0].Icon(), 0u);
  }
}

TEST_F(Transactions, ReadWhileAWriteAwaitsItsReply) {
  CMirtalDlg& d = Start();
  Run(IDC_READ);
  Click(IDC_WRITE);
  ASSERT_TRUE(d.m_bWriting);
  Click(IDC_READ);
  Click(IDC_VERIFY);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Идет процесс записи", "Идет процесс записи"}));
  EXPECT_EQ(ui.messages[0].Icon(), 0u);
  Settle();
  EXPECT_EQ(Messages().back(), "Запись данных прошла успешно");
}

// ---- faults of the replies ----------------------------------------------------------

TEST_F(Transactions, FaultsOfTheTransducersReplies) {
  struct Case {
    Fault fault;
    bool legacy;  // MODBUS ASCII
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {Fault::Silence, false, {kNoAnswer}},
      {Fault::ShortReply, false, {kNoAnswer}},
      {Fault::ShortReply, true, {kNoAnswer}},
      {Fault::BadChecksum, false, {kReceiveError}},
      {Fault::BadChecksum, true, {kReceiveError}},
      {Fault::NoLineFeed, true, {kReceiveError}},
      {Fault::BadStartOnce, true, {}},  // repeated once, then read
      {Fault::BadStartTwice, true, {kReceiveError}},
      {Fault::ShortImage, false, {kReceiveError}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.fault) * 10 + c.legacy);
    TransducerConfig config = AsciiTransducer(c.fault);
    if (!c.legacy) {
      config = TransducerConfig{};
      config.fault = c.fault;
    }
    CMirtalDlg& d = Start(config);
    d.m_nModel = static_cast<int>(config.model);  // straight to the image
    Run(IDC_READ);
    EXPECT_EQ(Messages(), c.messages);
    EXPECT_FALSE(d.m_port.IsOpen());
    EXPECT_EQ(d.Registers.list.empty(), !c.messages.empty());
    if (c.fault == Fault::NoLineFeed) {
      EXPECT_FALSE(d.m_bServiceSession);
    }
    ui.Clear();
  }
}

// ---- verify ----------------------------------------------------------------------

TEST_F(Transactions, VerifyEqualAndDifferent) {
  CMirtalDlg& d = Start();
  Run(IDC_READ);
  Run(IDC_VERIFY);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Проверка данных прошла успешно"});
  EXPECT_EQ(ui.messages[0].caption.toStdString(), "ОK");
  EXPECT_EQ(ui.messages[0].Icon(), MB_ICONINFORMATION);
  // After a verify the image shown is the device's, labels and all.
  EXPECT_EQ(Label(IDC_FIRMWARE_LABEL), "VQD v. 2.3.0.1");

  ui.Clear();
  Type(IDC_ADDRESS1, "5");
  Run(IDC_VERIFY);
  EXPECT_EQ(Messages(), std::vector<std::string>{kCheckError});
  EXPECT_EQ(d.m_nAddress1, 5u);
  EXPECT_FALSE(d.m_port.IsOpen());
}

TEST_F(Transactions, VerifyOfAnotherTransducer) {
  TransducerConfig mapped;
  mapped.model = 4110;
  CMirtalDlg& d = Start(mapped);
  Run(IDC_READ);
  ASSERT_TRUE(d.m_bMappedModel);
  Plug(TransducerConfig{});  // model 4991 now on the line
  Run(IDC_VERIFY);
  EXPECT_EQ(Messages(), std::vector<std::string>{kCheckError});
  // Neither the refusal nor its ID change the model shown.
  EXPECT_TRUE(d.m_bMappedModel);
  EXPECT_EQ(d.m_nModel, 4110);
  EXPECT_FALSE(d.m_bServiceSession);
}

// A verify repeated after a reply with a bad start is a verify again: as a
// read it would replace the configuration the user has not written yet.
TEST_F(Transactions, VerifyRepeatedAfterABadStartStaysAVerify) {
  TransducerConfig c = AsciiTransducer();
  CMirtalDlg& d = Start(c);
  Run(IDC_READ);
  ASSERT_TRUE(Messages().empty());
  c.fault = Fault::BadStartOnce;
  c.image = Sim().StoredImage();
  Plug(c);
  Type(IDC_ADDRESS1, "5");
  Run(IDC_VERIFY);
  EXPECT_EQ(Messages(), std::vector<std::string>{kCheckError});
  EXPECT_EQ(d.m_nAddress1, 5u);
  EXPECT_EQ(d.GetDlgItemText(IDC_ADDRESS1).toStdString(), "5");
}

// ---- write ---------------------------------------------------------------------

TEST_F(Transactions, WriteWithoutPassword) {
  CMirtalDlg& d = Start();
  Run(IDC_READ);
  line.ClearHostLog();
  d.Button(IDC_THREE_WIRE)->click();
  Run(IDC_WRITE);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Запись данных прошла успешно"});
  EXPECT_EQ(Sim().WritesStored(), 1);
  EXPECT_EQ(Sim().StoredImage()[4], 32);  // wiring, in read form after the address
  // The probe, then the image in RTU framing after 01 65.
  const Bytes wire = line.HostBytes();
  EXPECT_TRUE(Contains(wire, {0x01, 0x65, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x17, 0xB5}));
  mirtal::Configuration expected = d.TakeConfiguration();
  EXPECT_TRUE(Contains(wire, mirtal::WriteRequest(mirtal::BuildDeviceImage(expected, std::nullopt).value(), true)));
  EXPECT_TRUE(ui.modals.empty());
  EXPECT_FALSE(d.m_port.IsOpen());
}

TEST_F(Transactions, WriteWithNothingToWrite) {
  CMirtalDlg& d = Start();
  Click(IDC_WRITE);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Нет данных для записи"});
  EXPECT_FALSE(d.m_port.IsOpen());
  EXPECT_TRUE(line.HostBytes().empty());
}

TEST_F(Transactions, WriteInModbusAscii) {
  Start(AsciiTransducer());
  Run(IDC_READ);
  Run(IDC_WRITE);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Запись данных прошла успешно"});
  EXPECT_TRUE(ui.modals.empty());
}

TEST_F(Transactions, WriteWithPassword) {
  TransducerConfig c;
  c.password = "secret";
  CMirtalDlg& d = Start(c);
  Run(IDC_READ);
  line.ClearHostLog();
  const std::vector<std::string> messages = WriteWithPassword("secret");
  ASSERT_EQ(ui.modals.size(), 1u);
  EXPECT_EQ(ui.modals[0].templateId, IDD_PASSWORD);
  EXPECT_EQ(messages, std::vector<std::string>{"Запись данных прошла успешно"});
  EXPECT_TRUE(Contains(line.HostBytes(), {0x01, 0x65, 's', 'e', 'c', 'r', 'e', 0x13, 0x7F}));
  // The password is not kept once it went into the image.
  EXPECT_TRUE(d.m_strPassword.empty());
  EXPECT_FALSE(d.m_port.IsOpen());
}

TEST_F(Transactions, WrongPasswordLeavesTheModelAsItWas) {
  TransducerConfig c;
  c.model = 4110;
  c.password = "right";
  CMirtalDlg& d = Start(c);
  Run(IDC_READ);
  EXPECT_EQ(WriteWithPassword("wrong"), std::vector<std::string>{"Неверный пароль"});
  EXPECT_FALSE(d.m_port.IsOpen());
  // The refusal's 0x0400 is no device ID: the model stays mapped, so the
  // next write names it by its ID.
  EXPECT_TRUE(d.m_bMappedModel);
  EXPECT_EQ(d.m_nModel, 4110);
  EXPECT_EQ(WriteWithPassword("right"), std::vector<std::string>{"Запись данных прошла успешно"});
}

TEST_F(Transactions, WriteForAnotherTransducerIsRefused) {
  CMirtalDlg& d = Start();
  Run(IDC_READ);
  TransducerConfig other;
  other.model = 3001;
  Plug(other);
  Run(IDC_WRITE);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Ошибка ID устройства"});
  EXPECT_EQ(d.m_nModel, 4991);
  EXPECT_FALSE(d.m_bMappedModel);
  EXPECT_EQ(Sim().WritesStored(), 0);
}

// Every way a write stops before its image closes the port.
TEST_F(Transactions, WriteThatStopsEarlyClosesThePort) {
  const auto noAnswer = [&] { Sim().Config().fault = Fault::Silence; };
  const auto cancel = [&] {
    Sim().Config().password = "pw";
    AnswerPassword("", false);
  };
  const auto noServiceMode = [&] {
    Sim().Config().password = "pw";
    ui.onModal = [&](Dialog& p) {
      Sim().Config().kind = TransducerConfig::Kind::Silent;
      p.SetDlgItemText(IDC_PASSWORD, "pw");
      p.SendCommand(IDOK, BN_CLICKED);
      return p.result();
    };
  };
  struct Case {
    std::function<void()> arrange;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {noAnswer, {kNoAnswer}},
      {cancel, {}},
      {noServiceMode, {"Преобразователь не вошел в служебный режим"}},
  };
  for (const Case& c : cases) {
    CMirtalDlg& d = Start();
    Run(IDC_READ);
    ui.Clear();
    c.arrange();
    Click(IDC_WRITE);
    EXPECT_EQ(Messages(), c.messages);
    EXPECT_FALSE(d.m_port.IsOpen());
    EXPECT_FALSE(d.m_bWriting);
    EXPECT_TRUE(Timer(3));
    EXPECT_EQ(Sim().WritesStored(), 0);
    ui.onModal = nullptr;
  }
}

// A configuration without its ratio block and setpoints (read from an older
// transducer, or left by a read whose image came garbled) is not written to
// a transducer that answers the service-mode probe: it would take the
// shorter image into the wrong places. Nothing goes out, no password is
// asked for, and a read makes the configuration whole again. (The
// simulated transducer refuses such an image too.)
TEST_F(Transactions, WriteWithoutTheWholeLayoutSendsNothing) {
  const auto olderTransducerRead = [&] {
    Start(AsciiTransducer());
    Run(IDC_READ);
    TransducerConfig serviceMode;
    serviceMode.model = 3001;
    Plug(serviceMode);
  };
  const auto garbledImage = [&] {
    TransducerConfig c;
    c.fault = Fault::ShortImage;
    c.password = "pw";
    Start(c);
    Run(IDC_READ);  // the identify refused, then the image cut short
    ASSERT_EQ(Messages(), std::vector<std::string>{kReceiveError});
    Sim().Config().fault = Fault::None;
  };
  const std::function<void()> arrangements[] = {olderTransducerRead, garbledImage};
  for (const std::function<void()>& arrange : arrangements) {
    ui.Clear();
    arrange();
    ui.Clear();
    line.ClearHostLog();
    const uint16_t code = Sim().DeviceId();
    Run(IDC_WRITE);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Нет данных для записи"});
    EXPECT_TRUE(ui.modals.empty());
    EXPECT_FALSE(Contains(line.HostBytes(), {0x01, 0x65, static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code)}));
    EXPECT_EQ(Sim().WritesStored(), 0);
    EXPECT_FALSE(dlg->m_port.IsOpen());
    EXPECT_TRUE(Timer(3));  // the wake-up's service mode is counted

    ui.Clear();
    Run(IDC_READ);
    EXPECT_EQ(WriteWithPassword("pw"), std::vector<std::string>{"Запись данных прошла успешно"});
    EXPECT_EQ(Sim().WritesStored(), 1);
  }
}

TEST_F(Transactions, ShortEchoFailsTheCheck) {
  TransducerConfig c;
  c.fault = Fault::ShortEcho;
  CMirtalDlg& d = Start(c);
  d.m_nModel = 4991;
  Run(IDC_READ);
  Run(IDC_WRITE);
  EXPECT_EQ(Messages(), std::vector<std::string>{kCheckError});
  EXPECT_FALSE(d.m_port.IsOpen());
}

TEST_F(Transactions, PasswordChangeAndNoWrite) {
  TransducerConfig c;
  c.password = "old";
  CMirtalDlg& d = Start(c);
  Run(IDC_READ);
  ui.onModal = [](Dialog& p) {
    p.SendCommand(IDC_NEW_PASSWORD_BUTTON, BN_CLICKED);
    p.SetDlgItemText(IDC_PASSWORD, "old");
    p.SetDlgItemText(IDC_NEW_PASSWORD, "fresh");
    p.SetDlgItemText(IDC_CONFIRM_PASSWORD, "fresh");
    p.SendCommand(IDOK, BN_CLICKED);
    return p.result();
  };
  Run(IDC_WRITE);
  ASSERT_EQ(Messages(), std::vector<std::string>{"Пароль изменен"});
  EXPECT_EQ(ui.messages[0].caption.toStdString(), "ОK");
  EXPECT_EQ(Sim().Config().password, "fresh");
  EXPECT_EQ(Sim().WritesStored(), 0);
  EXPECT_FALSE(d.m_port.IsOpen());
  // The next write takes the new password.
  EXPECT_EQ(WriteWithPassword("fresh"), std::vector<std::string>{"Запись данных прошла успешно"});
}

// ---- through the configuration file ------------------------------------------------

// A configuration read from the transducer, saved, opened in a new dialog and
// written back puts the same image into the transducer.
TEST_F(Transactions, DeviceImageSurvivesSaveAndOpen) {
  struct Case {
    unsigned model;
    TransducerConfig::Kind kind;
    bool ethernet;
  };
  using Kind = TransducerConfig::Kind;
  for (const Case& c : {Case{4991, Kind::Service, false}, Case{401, Kind::Service, false},
                        Case{5991, Kind::Service, true}, Case{3001, Kind::Legacy, false},
                        Case{300, Kind::Legacy, false}}) {
    SCOPED_TRACE(c.model);
    TransducerConfig config;
    config.model = c.model;
    config.kind = c.kind;
    config.ethernet = c.ethernet;
    Start(config);
    Run(IDC_READ);
    const Bytes stored = Sim().StoredImage();
    const std::string file = home.Path() + "/read.dat";
    ui.fileAnswers.push_back(QString::fromStdString(file));
    Click(IDC_SAVE);

    dlg = std::make_unique<CMirtalDlg>();
    dlg->Create();
    ui.fileAnswers.push_back(QString::fromStdString(file));
    Click(IDC_OPEN);
    Run(IDC_WRITE);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Запись данных прошла успешно"});
    EXPECT_EQ(Sim().WritesStored(), 1);
    EXPECT_EQ(Sim().StoredImage(), stored);
    ui.Clear();
  }
}

// ---- clock ---------------------------------------------------------------------

// Right after a read, while the service session is still counted: the
// clock's answer is judged as the MODBUS ASCII it is.
TEST_F(Transactions, ClockSynchronisation) {
  CMirtalDlg& d = Start();
  Run(IDC_READ);
  ASSERT_TRUE(d.m_bServiceSession);
  line.ClearHostLog();
  // Friday 2025-03-14 15:09:26.535 UTC once the port has settled (250 ms).
  clock.SetUtc({2025, 3, 14, 15, 9, 26, 285, 5});
  Click(IDC_SYNC_CLOCK);
  EXPECT_FALSE(Timer(2));  // no progress bar
  const Bytes frame = line.HostBytes();
  EXPECT_EQ(std::string(frame.begin(), frame.end()), ":0110001E00030767A70F091903AED7\r\n");
  Settle();
  EXPECT_EQ(Messages(), std::vector<std::string>{"Синхронизация часов прошла успешно"});
  EXPECT_FALSE(d.m_port.IsOpen());
  EXPECT_FALSE(d.m_bClockSync);

  ui.Clear();
  device->modbus.Config().refuseClock = true;
  Run(IDC_SYNC_CLOCK);
  EXPECT_EQ(Messages(), std::vector<std::string>{kReceiveError});
}

// The clock's echo after a verify that succeeded is the clock's, not an
// image to compare.
TEST_F(Transactions, ClockAfterAVerify) {
  CMirtalDlg& d = Start();
  Run(IDC_READ);
  Run(IDC_VERIFY);
  ASSERT_EQ(Messages(), std::vector<std::string>{"Проверка данных прошла успешно"});
  ui.Clear();
  Run(IDC_SYNC_CLOCK);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Синхронизация часов прошла успешно"});
  EXPECT_FALSE(d.m_bVerify);
  EXPECT_FALSE(d.m_port.IsOpen());
}

TEST_F(Transactions, ClockWithoutATimeRegisterClosesThePort) {
  TransducerConfig c;
  c.model = 3000;  // no device-time rows
  CMirtalDlg& d = Start(c);
  Run(IDC_READ);
  Click(IDC_SYNC_CLOCK);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Выбранная конфигурация не поддерживает время"});
  EXPECT_EQ(ui.messages[0].Icon(), 0u);
  EXPECT_FALSE(d.m_port.IsOpen());
  EXPECT_FALSE(Timer(1));
}

// ---- what the line may do besides ----------------------------------------------------

// Answers every MODBUS ASCII request with one fixed reply.
class FixedReply : public vqd::LineDevice {
 public:
  explicit FixedReply(Bytes reply) : reply_(std::move(reply)) {}
  void OnByte(vqd::MemoryLine& line, uint8_t byte, const vqd::LineMode&) override {
    if ((byte & 0x7F) == '\n') line.DeviceSend(reply_, vqd::sim::TransducerSim::AsciiMode(), 5);
  }

 private:
  Bytes reply_;
};

TEST_F(Transactions, RepliesTooShortForTheirTest) {
  struct Case {
    int button;
    Bytes reply;
  };
  const Case cases[] = {
      {IDC_SYNC_CLOCK, vqd::BuildAsciiFrame({0x01, 0x10, 0x00, 0x1E})},  // echo without the count
      {IDC_READ, vqd::BuildAsciiFrame({0x01, 0xE4})},                      // refusal without an ID
      {IDC_READ, vqd::BuildAsciiFrame({0x01})},                            // no function
  };
  for (const Case& c : cases) {
    CMirtalDlg& d = Start();
    Run(IDC_READ);
    ui.Clear();
    FixedReply replies(c.reply);
    line.Attach(&replies);
    d.m_bServiceSession = false;
    Run(c.button);
    EXPECT_EQ(Messages(), std::vector<std::string>{kReceiveError}) << c.button;
    EXPECT_FALSE(d.m_port.IsOpen());
    EXPECT_EQ(d.Registers.list.size(), 33u);
    line.Attach(nullptr);
  }
}

TEST_F(Transactions, AdapterUnpluggedDuringATransaction) {
  CMirtalDlg& d = Start();
  Run(IDC_READ);
  Type(IDC_ADDRESS1, "9");
  Click(IDC_READ);
  line.SetVanished(true);
  Settle();
  EXPECT_EQ(Messages(), std::vector<std::string>{kReceiveError});
  EXPECT_FALSE(d.m_port.IsOpen());
  EXPECT_EQ(d.Registers.list.size(), 33u);
  EXPECT_EQ(d.m_nAddress1, 9u);
  line.SetVanished(false);
}

// A repeat that succeeded belongs to its transaction: a later transaction
// starts without it and may repeat once itself.
TEST_F(Transactions, RetryBelongsToOneTransaction) {
  const TransducerConfig c = AsciiTransducer(Fault::BadStartOnce);
  CMirtalDlg& d = Start(c);
  Run(IDC_READ);
  EXPECT_TRUE(Messages().empty());
  ASSERT_FALSE(d.Registers.list.empty());
  Plug(c);  // one bad start more
  Run(IDC_READ);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(Transactions, ImageThatEndsEarlyChangesNothing) {
  CMirtalDlg& d = Start();
  Run(IDC_READ);
  Type(IDC_CELL_SIZE, "4");
  const std::vector<mirtal::ListRow> rows = d.Registers.list;
  Sim().Config().fault = Fault::ShortImage;
  Run(IDC_READ);
  EXPECT_EQ(Messages(), std::vector<std::string>{kReceiveError});
  EXPECT_EQ(d.Registers.list.size(), rows.size());
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(d.Registers.list[i].columns, rows[i].columns) << i;
  EXPECT_EQ(d.m_nCellSize, 4);
}

// ---- what the user typed ----------------------------------------------------------

// Verify, write and the clock take the fields before anything goes on the
// wire: a field that fails its check gets the framework's prompt, in the
// program's language, with the field focused, and nothing starts. The TCP
// port goes to the transducer in two bytes: above 65535 it is refused.
TEST_F(Transactions, AFieldThatFailsItsCheckStartsNothing) {
  constexpr char kPositive[] = "Введите положительное целое число.";
  constexpr char kPortRange[] = "Введите целое число от 0 до 65535.";
  struct Case {
    int button;
    int field;
    const char* typed;
    const char* prompt;
  };
  const Case cases[] = {
      {IDC_WRITE, IDC_ADDRESS1, "3x", kPositive},     {IDC_VERIFY, IDC_ADDRESS1, "3x", kPositive},
      {IDC_SYNC_CLOCK, IDC_ADDRESS1, "3x", kPositive}, {IDC_WRITE, IDC_TCP_PORT, "70000", kPortRange},
      {IDC_WRITE, IDC_TCP_PORT, "99999", kPortRange},  {IDC_VERIFY, IDC_TCP_PORT, "70000", kPortRange},
      {IDC_WRITE, IDC_ADDRESS2, "2 5", kPositive},
  };
  TransducerConfig ethernet;
  ethernet.model = 5991;  // its image carries the TCP port
  ethernet.ethernet = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.button) + " " + c.typed);
    CMirtalDlg& d = Start(ethernet);
    ui.Clear();
    Run(IDC_READ);
    ASSERT_TRUE(Messages().empty());
    line.ClearHostLog();
    const size_t opened = opener.Requests().size();
    const int wakeUps = Sim().WakeUps();
    Type(c.field, c.typed);
    Click(c.button);
    ASSERT_EQ(Messages(), std::vector<std::string>{c.prompt});
    EXPECT_EQ(ui.messages[0].caption.toStdString(), "Mirtal");
    EXPECT_EQ(ui.messages[0].Icon(), MB_ICONEXCLAMATION);
    EXPECT_EQ(d.GetFocusId(), c.field);
    EXPECT_EQ(Label(c.field), c.typed);
    EXPECT_FALSE(Timer(1));
    EXPECT_FALSE(Timer(2));
    EXPECT_FALSE(d.m_bWriting || d.m_bVerify || d.m_bClockSync);
    clock.RunFor(10000);
    // The wire stayed silent: the port was not even opened.
    EXPECT_EQ(opener.Requests().size(), opened);
    EXPECT_TRUE(line.HostBytes().empty());
    EXPECT_EQ(Sim().WakeUps(), wakeUps);
    EXPECT_EQ(Sim().WritesStored(), 0);
    EXPECT_EQ(Messages().size(), 1u);
  }
}

// The largest TCP port goes out as typed.
TEST_F(Transactions, TheTcpPortIsWrittenAsTyped) {
  TransducerConfig ethernet;
  ethernet.model = 5991;
  ethernet.ethernet = true;
  CMirtalDlg& d = Start(ethernet);
  Run(IDC_READ);
  Type(IDC_TCP_PORT, "65535");
  Run(IDC_WRITE);
  EXPECT_EQ(Messages(), std::vector<std::string>{"Запись данных прошла успешно"});
  const Bytes& stored = Sim().StoredImage();
  ASSERT_GE(stored.size(), 2u);
  EXPECT_EQ(Bytes(stored.end() - 2, stored.end()), (Bytes{0xFF, 0xFF}));
  EXPECT_EQ(d.m_nTcpPort, 65535u);
}

}  // namespace
