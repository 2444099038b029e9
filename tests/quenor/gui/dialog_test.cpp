// The main dialog itself: what it starts with, the controls per protocol,
// the address cut, the code toggle, the colours of absent quantities,
// Enter, the caption after loading, the window menu and every way of
// closing it.
#include <QAbstractButton>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGroupBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>

#include "common/gui/data_exchange.h"
#include "quenor/core/poll_status.h"
#include "quenor/gui/quenor_app.h"
#include "tests/quenor/gui/quenor_fixture.h"

namespace quenor_test {
namespace {

using namespace vqd::gui;
using quenor::kReadingCount;

bool Enabled(const CQuenorDlg& d, int id) { return d.IsWindowEnabled(id); }

TEST_F(QuenorFixture, StartsWithTheDefaults) {
  EXPECT_EQ(dlg->windowTitle(), "Quenor");
  EXPECT_EQ(dlg->m_cbProtocol->GetCurSel(), -1);
  EXPECT_EQ(dlg->PollProtocol(), kPollNone);
  const QStringList protocols = {"MODBUS ASCII", "MODBUS RTU", "MODBUS TCP/IP", "МЭК-101", "МЭК-104"};
  for (int i = 0; i < protocols.size(); ++i) EXPECT_EQ(dlg->m_cbProtocol->GetLBText(i), protocols[i]);
  EXPECT_EQ(dlg->m_cbGroup->GetCount(), 17);
  EXPECT_EQ(dlg->m_cbGroup->GetSelText(), "Общий");

  EXPECT_EQ(Text(IDC_POLL_PERIOD), "500");
  EXPECT_EQ(Text(IDC_MIN_POLL_PERIOD), "150");
  EXPECT_EQ(Text(IDC_ADDRESS), "1");
  EXPECT_EQ(dlg->m_spinAddress->Lower(), 1);
  EXPECT_EQ(dlg->m_spinAddress->Upper(), 65535);
  EXPECT_EQ(Text(IDC_DURATION), "00 : 00 : 15");
  EXPECT_EQ(Text(IDC_REMAINING), "00 : 00 : 00");
  EXPECT_EQ(Text(IDC_DELAY_MS), "0");
  EXPECT_EQ(Text(IDC_ASDU), "143");
  EXPECT_EQ(Text(IDC_IP_ADDRESS), "255.255.255.255");
  EXPECT_EQ(Text(IDC_UA), "0");
  EXPECT_EQ(Text(IDC_F), "0");
  EXPECT_EQ(dlg->m_nIecPollMode, 2);
  EXPECT_TRUE(dlg->IsDlgButtonChecked(IDC_MODE_LINK));
  EXPECT_TRUE(dlg->IsDlgButtonChecked(IDC_FCB_ON));
  EXPECT_EQ(dlg->m_strInternal, "244.140625");

  // The line: port "НЕТ", 9600 baud, no parity, 7 data bits, 2 stop bits.
  EXPECT_EQ(dlg->m_port.portName, "НЕТ");
  EXPECT_EQ(dlg->ModeText(), "9600,НЕТ,7,2");
  EXPECT_EQ(dlg->m_config.scale, quenor::DefaultScaleFactors());
  EXPECT_EQ(dlg->m_config.present, quenor::AllPresent());

  EXPECT_FALSE(Enabled(*dlg, IDC_STOP));
  EXPECT_FALSE(Enabled(*dlg, IDC_DELAY));
  EXPECT_FALSE(Enabled(*dlg, IDC_IP_ADDRESS));
  EXPECT_FALSE(Enabled(*dlg, IDC_IP_LABEL));
  EXPECT_FALSE(Enabled(*dlg, IDC_RS485));
  EXPECT_FALSE(Enabled(*dlg, IDC_IEC101));
  EXPECT_TRUE(Enabled(*dlg, IDC_FILE));
  EXPECT_TRUE(Enabled(*dlg, IDC_NOMINAL));
  for (int id : {IDC_MODE_GROUP, IDC_MODE_READ, IDC_MODE_LINK, IDC_GROUP}) EXPECT_FALSE(Enabled(*dlg, id)) << id;
  EXPECT_TRUE(dlg->Edit(IDC_DURATION)->isReadOnly());
  for (int id : {IDC_I1, IDC_I2, IDC_HIDDEN_QF, IDC_HIDDEN_SL, IDC_COS_A, IDC_REQUEST_COUNT, IDC_ANSWER_COUNT,
                 IDC_MIN_POLL_PERIOD, IDC_FCB_OFF, IDC_FCB_ON, IDC_DEFAULT})
    EXPECT_FALSE(dlg->IsWindowVisible(id)) << id;
  // The quantity edits are read-only; "Код" is a button that stays down.
  for (int id : kReadingEditIds) EXPECT_TRUE(dlg->Edit(id)->isReadOnly()) << id;
  auto* code = qobject_cast<QPushButton*>(dlg->Item(IDC_CODE));
  ASSERT_NE(code, nullptr);
  EXPECT_TRUE(code->isCheckable());

  // The record folder is made at every start.
  EXPECT_TRUE(std::filesystem::is_directory(records.Path()));
  // The window menu carries the about entry.
  ASSERT_EQ(dlg->SystemMenu().size(), 2u);
  EXPECT_EQ(dlg->SystemMenu()[1].text, "&About Quenor 4");
}

TEST_F(QuenorFixture, ControlsFollowTheProtocol) {
  struct Case {
    int protocol;
    bool iecModes, ip, delay, iec101, rs485;
    const char* linkCaption;
  };
  const Case cases[] = {
      {kPollModbusAscii, false, false, false, false, true, "Чтение на канальном уровне"},
      {kPollModbusRtu, false, false, false, false, true, "Чтение на канальном уровне"},
      {kPollModbusTcp, false, true, false, false, false, "Чтение на канальном уровне"},
      {kPollIec101, true, false, true, true, true, "Чтение на канальном уровне"},
      {kPollIec104, true, true, false, false, false, "Циклический прием данных"},
  };
  for (const Case& c : cases) {
    vqd::test::UserSelect(dlg->m_cbProtocol, c.protocol);
    for (int id : {IDC_MODE_GROUP, IDC_MODE_READ, IDC_MODE_LINK, IDC_GROUP})
      EXPECT_EQ(Enabled(*dlg, id), c.iecModes) << c.protocol << " " << id;
    EXPECT_EQ(Enabled(*dlg, IDC_IP_ADDRESS), c.ip) << c.protocol;
    EXPECT_EQ(Enabled(*dlg, IDC_IP_LABEL), c.ip) << c.protocol;
    EXPECT_EQ(Enabled(*dlg, IDC_DELAY), c.delay) << c.protocol;
    EXPECT_EQ(Enabled(*dlg, IDC_IEC101), c.iec101) << c.protocol;
    EXPECT_EQ(Enabled(*dlg, IDC_RS485), c.rs485) << c.protocol;
    EXPECT_EQ(Text(IDC_MODE_LINK), c.linkCaption) << c.protocol;
  }
  // Without a selection the statics keep what they had.
  dlg->m_cbProtocol->SetCurSel(-1);
  dlg->UpdateProtocolControls();
  EXPECT_FALSE(Enabled(*dlg, IDC_IP_ADDRESS));
  EXPECT_FALSE(Enabled(*dlg, IDC_MODE_GROUP));
  EXPECT_FALSE(Enabled(*dlg, IDC_RS485));
  EXPECT_EQ(Text(IDC_MODE_LINK), "Циклический прием данных");
}

TEST_F(QuenorFixture, AddressIsCutForTheProtocol) {
  struct Case {
    int protocol;
    uint8_t commonAddressSize;
    uint16_t address;
  };
  const Case cases[] = {
      {kPollModbusRtu, 1, 44}, {kPollModbusAscii, 2, 44}, {kPollModbusTcp, 1, 44},
      {kPollIec104, 1, 300},   {kPollIec101, 1, 44},      {kPollIec101, 2, 300},
  };
  for (const Case& c : cases) {
    dlg->m_cbProtocol->SetCurSel(c.protocol);
    dlg->m_config.iec.commonAddressSize = c.commonAddressSize;
    dlg->SetDlgItemText(IDC_ADDRESS, "300");
    dlg->SendCommand(IDC_ADDRESS, EN_KILLFOCUS);
    EXPECT_EQ(dlg->m_nDeviceAddress, c.address) << c.protocol;
    EXPECT_EQ(Text(IDC_ADDRESS), std::to_string(c.address)) << c.protocol;
  }
  // The low 16 bits of a larger number.
  dlg->SetDlgItemText(IDC_ADDRESS, "65537");
  dlg->SendCommand(IDC_ADDRESS, EN_KILLFOCUS);
  EXPECT_EQ(dlg->m_nDeviceAddress, 1);
  EXPECT_EQ(Text(IDC_ADDRESS), "1");
}

TEST_F(QuenorFixture, CodeToggleRelabelsAndRescales) {
  dlg->m_readings.codes[quenor::kQUa] = 5000;
  dlg->m_readings.codes[quenor::kQQ] = -5000;
  dlg->m_readings.frequency = 4999;
  dlg->UpdateReadings();
  dlg->UpdateData(false);
  EXPECT_EQ(Text(IDC_UA), "5000");
  EXPECT_EQ(Text(IDC_Q), "-5000");

  dlg->Button(IDC_CODE)->click();
  EXPECT_EQ(Text(IDC_CODE), "Физ. ед");
  EXPECT_EQ(Text(IDC_CURRENT_GROUP), "Ток, А");
  EXPECT_EQ(Text(IDC_QF_GROUP), "Реактивная мощность Qf,вар");
  EXPECT_EQ(Text(IDC_FREQUENCY_GROUP), "Частота, Гц");
  EXPECT_EQ(Text(IDC_PF_GROUP), "Коэффициент мощности PF");
  EXPECT_EQ(Text(IDC_UA), "57.735");
  EXPECT_EQ(Text(IDC_F), "49.990");

  dlg->Button(IDC_CODE)->click();
  EXPECT_EQ(Text(IDC_CODE), "Код");
  EXPECT_EQ(Text(IDC_APPARENT_GROUP), "Полная мощность");
  EXPECT_EQ(Text(IDC_UA), "5000");
  EXPECT_EQ(Text(IDC_F), "4999");
}

bool Black(CQuenorDlg& d, int id) { return d.Edit(id)->palette().color(QPalette::Base) == Qt::black; }

TEST_F(QuenorFixture, AbsentQuantitiesArePaintedBlack) {
  quenor::MonitorConfig config = vqd::test::DefaultMonitorConfig();
  config.wiring = quenor::kWiringThreeWire;
  Load(config);
  // 3-wire: the phase voltages go, the line voltages and currents stay; the
  // table has no power-factor rows.
  EXPECT_TRUE(Black(*dlg, IDC_UA));
  EXPECT_TRUE(Black(*dlg, IDC_UO));
  EXPECT_TRUE(Black(*dlg, IDC_PF));
  EXPECT_FALSE(Black(*dlg, IDC_UAB));
  EXPECT_FALSE(Black(*dlg, IDC_IA));
  EXPECT_FALSE(Black(*dlg, IDC_P));
  EXPECT_FALSE(Black(*dlg, IDC_F));

  // Group interrogation of group 2: rows of no group or of group 1 go black.
  config.wiring = quenor::kWiringFourWire;
  config.groupCodes.assign(config.rows.size(), quenor::kGroupNone);
  config.groupCodes[1] = 22;  // Ub
  config.groupCodes[2] = 21;  // Uc
  Load(config);
  dlg->m_nIecPollMode = 0;
  vqd::test::UserSelect(dlg->m_cbGroup, 2);
  EXPECT_FALSE(Black(*dlg, IDC_UB));
  EXPECT_TRUE(Black(*dlg, IDC_UC));
  EXPECT_TRUE(Black(*dlg, IDC_UA));
  // "Общий" paints nothing black for group reasons.
  vqd::test::UserSelect(dlg->m_cbGroup, 0);
  EXPECT_FALSE(Black(*dlg, IDC_UA));
  EXPECT_FALSE(Black(*dlg, IDC_UC));
}

TEST_F(QuenorFixture, EnterGoesToTheHiddenDefaultButton) {
  dlg->m_strInternal = "3.5";
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QCoreApplication::sendEvent(dlg.get(), &enter);
  EXPECT_EQ(dlg->m_strInternal, "3.500000");
  EXPECT_EQ(dlg->result(), 0);  // still open
}

// A line under the strip of pop-up statics, from the left edge to x = 850
// and up to the top.
TEST_F(QuenorFixture, SeparatorLine) {
  // The platform's pixels, grown with the dialog's font.
  const int y = dlg->Units().FromPlatformY(30);
  const int x = dlg->Units().FromPlatformX(850);
  const QImage image = dlg->grab().toImage();
  EXPECT_EQ(image.pixelColor(600, y), QColor(Qt::black));
  EXPECT_NE(image.pixelColor(600, y + 3), QColor(Qt::black));
  // Its upright part is beyond the right edge, as on the platform.
  EXPECT_GE(x, dlg->width());
}

// The widgets sent a paint event, in order.
class PaintedWidgets : public QObject {
 public:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint) widgets.push_back(o);
    return false;
  }
  std::vector<QObject*> widgets;
};

// A new reading repaints its own edit and nothing behind it (the group
// box, the dialog) or beside it; a reading whose text did not change is
// not set again and paints nothing. The edits look as they did when the
// dialog and the group box were painted behind them.
TEST_F(QuenorFixture, ANewReadingRepaintsItsOwnEditAlone) {
  dlg->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
  QCoreApplication::processEvents();
  QLineEdit* ua = dlg->Edit(IDC_UA);
  int changes = 0;
  QObject::connect(ua, &QLineEdit::textChanged, [&] { ++changes; });
  PaintedWidgets painted;
  qApp->installEventFilter(&painted);
  dlg->m_strReadings[quenor::kQUa] = "5012";
  dlg->UpdateData(false);
  QCoreApplication::processEvents();
  EXPECT_EQ(painted.widgets, std::vector<QObject*>{ua});
  EXPECT_EQ(changes, 1);
  painted.widgets.clear();
  dlg->UpdateData(false);
  QCoreApplication::processEvents();
  EXPECT_TRUE(painted.widgets.empty());
  EXPECT_EQ(changes, 1);
  qApp->removeEventFilter(&painted);

  // The same edit painted with what lies behind it, as before.
  const QRect at = ua->geometry();
  const QImage opaque = dlg->grab(at).toImage();
  ua->setAttribute(Qt::WA_OpaquePaintEvent, false);
  const QImage behind = dlg->grab(at).toImage();
  ua->setAttribute(Qt::WA_OpaquePaintEvent, true);
  ASSERT_EQ(opaque.size(), behind.size());
  int worst = 0;
  for (int y = 0; y < opaque.height(); ++y)
    for (int x = 0; x < opaque.width(); ++x) {
      const QColor a = opaque.pixelColor(x, y), b = behind.pixelColor(x, y);
      worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
    }
  // The corners outside the rounded frame take the window's colour: inside
  // a group box that is a shade of 3 lighter than its own.
  EXPECT_LE(worst, 3) << "the opaque edit looks different";
}

TEST_F(QuenorFixture, CaptionCarriesTheFileName) {
  quenor::MonitorConfig config = vqd::test::DefaultMonitorConfig();
  config.configFileName = "a.dat";
  Load(config);
  EXPECT_EQ(dlg->windowTitle(), "Quenor (a.dat)");
  config.configFileName = "b.dat";
  Load(config);
  EXPECT_EQ(dlg->windowTitle(), "Quenor (b.dat)");
}

TEST_F(QuenorFixture, LoadingShowsAddressProtocolAndIp) {
  quenor::MonitorConfig config = vqd::test::DefaultMonitorConfig();
  config.deviceAddress = 0x0105;
  config.protocol = kPollModbusTcp;
  config.ipAddress = 0xC0A80005;
  Load(config);
  EXPECT_EQ(dlg->PollProtocol(), kPollModbusTcp);
  EXPECT_EQ(Text(IDC_IP_ADDRESS), "192.168.0.5");
  EXPECT_TRUE(Enabled(*dlg, IDC_IP_ADDRESS));
  // MODBUS keeps the low byte of the address.
  EXPECT_EQ(dlg->m_nDeviceAddress, 5);
  EXPECT_EQ(Text(IDC_ADDRESS), "5");
}

TEST_F(QuenorFixture, LineTextsFromALineModeByte) {
  const struct {
    uint8_t mode;
    const char* text;
  } cases[] = {{0x15, "9600,НЕТ,7,2"}, {0xC7, "19200,ЧЕТ,8,1"}, {0x7A, "64000,НЕЧЕТ,7,2"}, {0x8B, ",НЕТ,8,1"}};
  for (const auto& c : cases) {
    dlg->ApplyLineModeByte(c.mode);
    EXPECT_EQ(dlg->ModeText(), c.text) << int(c.mode);
  }
  // An open port takes the line at once.
  dlg->m_port.portName = "COM3";
  ASSERT_EQ(dlg->m_port.Open("COM3"), 1);
  dlg->ApplyLineModeByte(0xC7);
  EXPECT_EQ(vqd::DescribeLineMode(line.HostMode()), "19200,E,8,1");
}

TEST_F(QuenorFixture, AboutBoxFromTheWindowMenu) {
  ui.onModal = [](Dialog& d) {
    EXPECT_EQ(d.TemplateId(), IDD_ABOUTBOX);
    EXPECT_EQ(d.windowTitle(), "About Quenor 3.3");
    return IDOK;
  };
  dlg->OnSysCommand(IDM_ABOUTBOX, 0);
  ASSERT_EQ(ui.modals.size(), 1u);
}

// However the dialog is closed, a polling run ends first: the timers stop,
// the port and the connection are closed, the record file is complete.
class ClosingTest : public QuenorFixture {
 protected:
  void StartSerialRun() {
    Load(vqd::test::DefaultMonitorConfig());
    ChooseSerial(kPollModbusRtu);
    dlg->CheckDlgButton(IDC_SAVE, 1);
    Click(IDC_START);
    clock.RunFor(3000);
    ASSERT_TRUE(dlg->m_recordFile.IsOpen());
    ASSERT_TRUE(line.HostOpen());
  }
  void ExpectStopped() {
    EXPECT_FALSE(dlg->m_bPolling);
    EXPECT_FALSE(line.HostOpen());
    EXPECT_FALSE(dlg->m_recordFile.IsOpen());
    EXPECT_FALSE(clock.TimerRunning(Target(), kPollTimer));
  }
};

TEST_F(ClosingTest, EscapeStopsPolling) {
  StartSerialRun();
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QCoreApplication::sendEvent(dlg.get(), &esc);
  ExpectStopped();
}

TEST_F(ClosingTest, CloseBoxAndWindowMenuStopPolling) {
  StartSerialRun();
  QCloseEvent close;
  QCoreApplication::sendEvent(dlg.get(), &close);
  ExpectStopped();

  StartSerialRun();
  dlg->OnSysCommand(SC_CLOSE, 0);
  ExpectStopped();
}

TEST_F(ClosingTest, DestroyingTheDialogClosesTheConnection) {
  Load(vqd::test::DefaultMonitorConfig());
  ChooseTcp();
  dlg->CheckDlgButton(IDC_SAVE, 1);
  Click(IDC_START);
  clock.RunFor(2000);
  ASSERT_TRUE(stream.HostConnected());
  const std::string path = dlg->m_recordFile.Path();
  dlg.reset();
  EXPECT_FALSE(stream.HostConnected());
  EXPECT_TRUE(stream.HostHasShutDown());
  EXPECT_GT(std::filesystem::file_size(path), 0u);
}

}  // namespace
}  // namespace quenor_test
