// The settings pop-ups: where they open, that each is made once and shows
// the main dialog's state every time, when they close, the port list, the
// minimum poll period, the nominal values and the IEC field sizes.
#include <QApplication>
#include <QLineEdit>

#include <unistd.h>

#include "common/core/file_io.h"
#include "common/gui/data_exchange.h"
#include "quenor/core/config_reader.h"
#include "quenor/gui/popups.h"
#include "tests/quenor/gui/quenor_fixture.h"
#include "tests/support/device_node.h"
#include "tests/support/fifo.h"

namespace quenor_test {
namespace {

using namespace vqd::gui;

class PopupTest : public QuenorFixture {
 protected:
  // The RS-485 pop-up with the given ports on the machine.
  CRS485Dlg& Rs485(std::vector<std::string> (*ports)()) {
    if (!dlg->m_pRs485) dlg->m_pRs485 = std::make_unique<CRS485Dlg>(dlg.get());
    dlg->m_pRs485->enumeratePorts = ports;
    dlg->SendCommand(IDC_RS485, STN_CLICKED);
    return *dlg->m_pRs485;
  }
  QStringList Items(const ComboBox* c) const {
    QStringList items;
    for (int i = 0; i < c->GetCount(); ++i) items << c->GetLBText(i);
    return items;
  }
  // A configuration of n rows.
  void LoadRows(size_t n) {
    std::vector<vqd::sim::ModbusRegister> map;
    for (size_t i = 0; i < n; ++i) map.push_back({"(Ua)", static_cast<uint32_t>(i), 2});
    Load(vqd::test::MonitorConfigFromMap(map));
  }
};

std::vector<std::string> NoPorts() { return {}; }
std::vector<std::string> SomePorts() { return {"COM3", "COM10", "COM1", "/dev/serial/by-id/usb-FTDI_A50285BI-if00-port0"}; }

TEST_F(PopupTest, OpenUnderTheTopStripOnceMadeAndReused) {
  ASSERT_TRUE(vqd::test::ShowActive(dlg.get()));
  vqd::test::UserSelect(dlg->m_cbProtocol, kPollIec101);
  struct Case {
    int id;
    int x;
    std::function<QWidget*()> popup;
  };
  const Case cases[] = {
      {IDC_FILE, 10, [&] { return dlg->m_pOpenFile.get(); }},
      {IDC_RS485, 100, [&] { return dlg->m_pRs485.get(); }},
      {IDC_IEC101, 180, [&] { return dlg->m_pIecProperty.get(); }},
      {IDC_NOMINAL, 310, [&] { return dlg->m_pNominal.get(); }},
  };
  for (const Case& c : cases) {
    dlg->SendCommand(c.id, STN_CLICKED);
    QWidget* first = c.popup();
    ASSERT_NE(first, nullptr) << c.id;
    EXPECT_TRUE(first->isVisible());
    // The platform's pixels, grown with the dialog's font.
    const QPoint offset(dlg->Units().FromPlatformX(c.x), dlg->Units().FromPlatformY(60));
    EXPECT_EQ(first->pos(), dlg->frameGeometry().topLeft() + offset) << c.id;
    EXPECT_TRUE(first->windowFlags() & Qt::FramelessWindowHint);
    static_cast<Dialog*>(first)->EndDialog(IDCANCEL);
    EXPECT_FALSE(first->isVisible());
    dlg->SendCommand(c.id, STN_CLICKED);
    EXPECT_EQ(c.popup(), first) << c.id;
    EXPECT_TRUE(first->isVisible());
  }
  // A reopened pop-up shows the state of now.
  dlg->m_config.nominalVoltage = 380;
  dlg->m_pNominal->EndDialog(IDCANCEL);
  dlg->SendCommand(IDC_NOMINAL, STN_CLICKED);
  EXPECT_EQ(dlg->m_pNominal->m_cbVoltage->GetSelText(), "380");
}

TEST_F(PopupTest, CloseRule) {
  CRS485Dlg& p = Rs485(NoPorts);
  ASSERT_TRUE(p.IsOpen());
  // From one of its combos to another: it stays.
  p.ApplyCloseRule(p.Item(IDC_BAUD));
  EXPECT_TRUE(p.IsOpen());
  // To the open list of one of its combos, a window of its own: it stays.
  p.ApplyCloseRule(p.m_cbPort->view());
  EXPECT_TRUE(p.IsOpen());
  // The focus left the program: it stays until the focus comes back.
  p.ApplyCloseRule(nullptr);
  EXPECT_TRUE(p.IsOpen());
  // To the main dialog: it closes, and the main dialog makes no new one.
  p.ApplyCloseRule(dlg->Item(IDC_POLL_PERIOD));
  EXPECT_FALSE(p.IsOpen());
  Rs485(NoPorts);
  EXPECT_EQ(dlg->m_pRs485.get(), &p);
}

// With real windows: the focus moving within the pop-up keeps it, moving to
// the main dialog ends it.
TEST_F(PopupTest, CloseRuleWithTheFocus) {
  ASSERT_TRUE(vqd::test::ShowActive(dlg.get()));
  CRS485Dlg& p = Rs485(NoPorts);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&p, 2000));
  p.Item(IDC_PARITY)->setFocus();
  p.Item(IDC_BAUD)->setFocus();
  EXPECT_TRUE(p.IsOpen());
  dlg->activateWindow();
  dlg->Item(IDC_POLL_PERIOD)->setFocus();
  QTRY_VERIFY_WITH_TIMEOUT(!p.IsOpen(), 2000);
}

TEST_F(PopupTest, PortsOfTheMachineAndTheExactName) {
  dlg->m_port.portName = "COM1";
  CRS485Dlg& p = Rs485(SomePorts);
  EXPECT_EQ(Items(p.m_cbPort),
            (QStringList{"/dev/serial/by-id/usb-FTDI_A50285BI-if00-port0", "COM1", "COM10", "COM3", "НЕТ"}));
  // "COM1" is chosen, not "COM10", the first name after it that begins
  // with the text.
  EXPECT_EQ(p.m_cbPort->GetSelText(), "COM1");
  vqd::test::UserSelect(p.m_cbPort, 0);
  EXPECT_EQ(dlg->m_port.portName, "/dev/serial/by-id/usb-FTDI_A50285BI-if00-port0");

  // Without ports the template's items stay; a name that is not there
  // selects nothing.
  p.EndDialog(IDCANCEL);
  dlg->m_pRs485.reset();
  dlg->m_port.portName = "COM9";
  CRS485Dlg& q = Rs485(NoPorts);
  EXPECT_EQ(Items(q.m_cbPort), (QStringList{"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "НЕТ"}));
  EXPECT_EQ(q.m_cbPort->GetCurSel(), -1);
  EXPECT_EQ(q.m_cbParity->GetSelText(), "НЕТ");
  EXPECT_EQ(q.m_cbBaud->GetSelText(), "9600");
  EXPECT_EQ(q.m_cbStopBits->GetSelText(), "2");
}

TEST_F(PopupTest, LineSettingsNeedAPort) {
  CRS485Dlg& p = Rs485(NoPorts);
  // "НЕТ": nothing is taken.
  vqd::test::UserSelect(p.m_cbParity, p.m_cbParity->FindStringExact(-1, "ЧЕТ"));
  vqd::test::UserSelect(p.m_cbStopBits, 0);
  EXPECT_EQ(dlg->ModeText(), "9600,НЕТ,7,2");
  // With a port the texts are taken and applied to the open port.
  vqd::test::UserSelect(p.m_cbPort, p.m_cbPort->FindStringExact(-1, "COM3"));
  ASSERT_EQ(dlg->m_port.Open("COM3"), 1);
  vqd::test::UserSelect(p.m_cbParity, p.m_cbParity->FindStringExact(-1, "ЧЕТ"));
  vqd::test::UserSelect(p.m_cbStopBits, 0);
  vqd::test::UserSelect(p.m_cbBaud, p.m_cbBaud->FindStringExact(-1, "19200"));
  EXPECT_EQ(dlg->ModeText(), "19200,ЧЕТ,7,1");
  EXPECT_EQ(vqd::DescribeLineMode(line.HostMode()), "19200,E,7,1");
}

TEST_F(PopupTest, MinimumPollPeriod) {
  struct Case {
    size_t rows;
    const char* baud;
    int protocol;
    const char* minimum;
    const char* period;
  };
  const Case cases[] = {
      {12, "9600", kPollModbusRtu, "100", "500"},
      {60, "9600", kPollModbusAscii, "350", "500"},
      {60, "1200", kPollModbusRtu, "1250", "1250"},
  };
  for (const Case& c : cases) {
    LoadRows(c.rows);
    dlg->m_nPollPeriod = 500;
    vqd::test::UserSelect(dlg->m_cbProtocol, c.protocol);
    dlg->m_port.portName = "COM3";
    CRS485Dlg& p = Rs485(NoPorts);
    vqd::test::UserSelect(p.m_cbBaud, p.m_cbBaud->FindStringExact(-1, c.baud));
    EXPECT_EQ(Text(IDC_MIN_POLL_PERIOD), c.minimum) << c.rows << " " << c.baud;
    EXPECT_EQ(Text(IDC_POLL_PERIOD), c.period) << c.rows << " " << c.baud;
    p.EndDialog(IDCANCEL);
  }
  // Without a port the choice is not taken, but the minimum follows the
  // stored baud rate.
  LoadRows(60);
  dlg->m_port.portName = "НЕТ";
  dlg->m_config.baud = "9600";
  CRS485Dlg& p = Rs485(NoPorts);
  vqd::test::UserSelect(p.m_cbBaud, p.m_cbBaud->FindStringExact(-1, "1200"));
  EXPECT_EQ(dlg->m_config.baud, "9600");
  EXPECT_EQ(Text(IDC_MIN_POLL_PERIOD), "200");
}

// A line-mode byte with an unknown baud code leaves the baud text empty:
// the minimum then stays instead of dividing by zero.
TEST_F(PopupTest, EmptyBaudTextLeavesThePeriods) {
  LoadRows(12);
  dlg->ApplyLineModeByte(0x10);
  EXPECT_EQ(dlg->m_config.baud, "");
  vqd::test::UserSelect(dlg->m_cbProtocol, kPollModbusRtu);
  CRS485Dlg& p = Rs485(NoPorts);
  vqd::test::UserSelect(p.m_cbBaud, p.m_cbBaud->FindStringExact(-1, "9600"));
  EXPECT_EQ(Text(IDC_MIN_POLL_PERIOD), "150");
  EXPECT_EQ(Text(IDC_POLL_PERIOD), "500");
}

TEST_F(PopupTest, NominalValuesRescaleTheReadings) {
  dlg->SendCommand(IDC_NOMINAL, STN_CLICKED);
  CNomDlg& p = *dlg->m_pNominal;
  EXPECT_EQ(p.m_cbVoltage->GetSelText(), "100");
  EXPECT_EQ(p.m_cbCurrent->GetSelText(), "5.0");
  EXPECT_EQ(p.m_cbCurrent->GetLBText(0), "0.5");  // sorted

  dlg->m_readings.codes[quenor::kQUa] = 5000;
  vqd::test::UserSelect(p.m_cbVoltage, p.m_cbVoltage->FindStringExact(-1, "380"));
  const quenor::ScaleFactors& f = dlg->m_config.scale;
  EXPECT_NEAR(f[0], 0.043879, 1e-6);
  EXPECT_DOUBLE_EQ(f[1], 0.076);
  EXPECT_DOUBLE_EQ(f[2], 0.001);
  EXPECT_NEAR(f[3], 0.219393, 1e-6);
  EXPECT_NEAR(f[4], 0.658179, 1e-6);
  EXPECT_EQ(dlg->m_readings.codes[quenor::kQUa], 0);  // reset, then shown
  EXPECT_EQ(Text(IDC_F), "0");

  vqd::test::UserSelect(p.m_cbCurrent, p.m_cbCurrent->FindStringExact(-1, "2.5"));
  EXPECT_DOUBLE_EQ(dlg->m_config.nominalCurrent, 2.5);
  EXPECT_DOUBLE_EQ(f[2], 0.0005);
  EXPECT_NEAR(f[4], 0.329090, 1e-6);
}

TEST_F(PopupTest, IecFieldSizes) {
  vqd::test::UserSelect(dlg->m_cbProtocol, kPollIec101);
  dlg->SetDlgItemText(IDC_ADDRESS, "300");
  dlg->SendCommand(IDC_IEC101, STN_CLICKED);
  IEC_Property& p = *dlg->m_pIecProperty;
  EXPECT_EQ(p.m_cbAsduAddressSize->GetSelText(), "1");
  EXPECT_EQ(p.m_cbIoaSize->GetSelText(), "2");
  EXPECT_EQ(p.m_cbCotSize->GetSelText(), "1");
  EXPECT_EQ(p.GetDlgItemText(IDC_FIXED_FRAME_SIZE), "16");

  p.m_cbIoaSize->SetCurSel(2);
  p.m_cbAsduAddressSize->SetCurSel(1);
  p.SendCommand(IDC_IOA_SIZE, CBN_KILLFOCUS);
  EXPECT_EQ(dlg->m_config.iec.ioaSize, 3);
  EXPECT_EQ(dlg->m_config.iec.commonAddressSize, 2);
  // A 2-byte common address keeps the whole address.
  EXPECT_EQ(dlg->m_nDeviceAddress, 300);

  p.m_cbAsduAddressSize->SetCurSel(0);
  p.SendCommand(IDC_ASDU_ADDRESS_SIZE, CBN_KILLFOCUS);
  EXPECT_EQ(dlg->m_nDeviceAddress, 44);
}

// "Открыть" reads the file chosen into the dialog: rows, address, line,
// protocol, IP address, the present quantities and the caption.
TEST_F(PopupTest, FileIsReadIntoTheDialog) {
  mirtal::ConfigFileFields file = vqd::test::Model4991ConfigFile();
  file.protocol2 = 4;  // the Ethernet port leaves port 1's choice
  file.wiring = quenor::kWiringThreeWire;
  const std::string path = records.Path() + "/VQD_4XX.dat";
  const std::vector<uint8_t> bytes = mirtal::EncodeConfigFile(file);
  ASSERT_TRUE(vqd::WriteFileAtomically(path, bytes).ok());
  dlg->SendCommand(IDC_FILE, STN_CLICKED);
  COpenFile& p = *dlg->m_pOpenFile;
  ui.fileAnswers.push_back(QString::fromStdString(path));
  p.SendCommand(IDC_OPEN_FILE, STN_CLICKED);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(dlg->windowTitle(), "Quenor (VQD_4XX.dat)");
  EXPECT_EQ(p.GetDlgItemText(IDC_FILE_NAME), "VQD_4XX.dat");
  EXPECT_EQ(dlg->m_config.rows.size(), 33u);
  EXPECT_EQ(dlg->PollProtocol(), kPollModbusRtu);
  EXPECT_EQ(Text(IDC_ADDRESS), "5");  // MODBUS keeps the low byte
  EXPECT_EQ(Text(IDC_IP_ADDRESS), "192.168.0.5");
  EXPECT_EQ(dlg->ModeText(), "19200,ЧЕТ,8,1");
  EXPECT_EQ(dlg->m_config.present[quenor::kQUa], 0);  // 3-wire
  EXPECT_EQ(dlg->m_config.present[quenor::kQUab], 1);
  EXPECT_FALSE(dlg->m_bFileDialogOpen);

  // And it polls the device.
  dlg->m_port.portName = "COM3";
  slave.Config().address = 5;
  Click(IDC_START);
  clock.RunFor(1100);
  EXPECT_EQ(Messages(), std::vector<std::string>{});
  EXPECT_EQ(dlg->m_nPasses, 2u);
  EXPECT_NEAR(dlg->m_readings.codes[quenor::kQUab], 5000, 40);
}

// A file that cannot be opened or cannot be right changes nothing, and the
// pop-up closes once its message is answered (its name edit does not get
// the focus back to close it later). A FIFO or a device is refused at once,
// not waited on, with a message that names it; junk is refused, not loaded
// as a configuration without rows.
TEST_F(PopupTest, FileThatCannotBeRead) {
  Load(vqd::test::DefaultMonitorConfig());
  const quenor::RowTable rows = dlg->m_config.rows;
  const std::string title = dlg->windowTitle().toStdString();
  std::vector<uint8_t> bytes = mirtal::EncodeConfigFile(vqd::test::Model4991ConfigFile());
  const std::string cut = records.Path() + "/cut.dat", zeros = records.Path() + "/zeros.dat",
                    tooLong = records.Path() + "/long.dat";
  ASSERT_TRUE(vqd::WriteFileAtomically(cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 100)).ok());
  ASSERT_TRUE(vqd::WriteFileAtomically(zeros, std::vector<uint8_t>(4096, 0)).ok());
  bytes.resize(quenor::kMaxMonitorConfigBytes + 1, 0x5A);
  ASSERT_TRUE(vqd::WriteFileAtomically(tooLong, bytes).ok());
  const vqd::test::Fifo fifo(records.Path() + "/pipe.dat");
  ASSERT_TRUE(fifo.Made());
  const vqd::test::DeviceNode node(records.Path() + "/zero.dat");
  const std::string notAFile = ": это не обычный файл";
  struct Case {
    std::string path;
    std::string text;
  };
  std::vector<Case> cases = {
      {records.Path() + "/missing.dat", "Не могу создать файл "},
      {fifo.Path(), "Не могу прочитать файл " + fifo.Path() + notAFile},
      {cut, "Длина текста в файле конфигурации больше самого файла"},
      {zeros, "В файле конфигурации нет ни одного регистра для опроса"},
      {tooLong, "Файл конфигурации длиннее 1 МБ"},
  };
  if (node.Made()) cases.push_back({node.Path(), "Не могу прочитать файл " + node.Path() + notAFile});
  for (const auto& c : cases) {
    ui.Clear();
    dlg->SendCommand(IDC_FILE, STN_CLICKED);
    COpenFile& p = *dlg->m_pOpenFile;
    ASSERT_TRUE(p.IsOpen());
    ui.fileAnswers.push_back(QString::fromStdString(c.path));
    p.SendCommand(IDC_OPEN_FILE, STN_CLICKED);
    ASSERT_EQ(ui.messages.size(), 1u) << c.path;
    EXPECT_EQ(ui.messages[0].text.toStdString(), c.text);
    EXPECT_EQ(ui.messages[0].caption, "Ой");
    EXPECT_EQ(dlg->m_config.rows, rows) << c.path;
    EXPECT_EQ(dlg->m_config.configFileName, "VQD_4XX.dat");
    EXPECT_EQ(dlg->windowTitle().toStdString(), title);
    EXPECT_FALSE(dlg->m_bFileDialogOpen);
    EXPECT_FALSE(p.IsOpen()) << c.path;
  }
  EXPECT_FALSE(fifo.Unblocked());
  if (!node.Made()) GTEST_SKIP() << "the device node's case: " << node.WhyNot();
}

TEST_F(PopupTest, FilePopUp) {
  quenor::MonitorConfig config = vqd::test::DefaultMonitorConfig();
  config.configFileName = "old.dat";
  Load(config);
  dlg->SendCommand(IDC_FILE, STN_CLICKED);
  COpenFile& p = *dlg->m_pOpenFile;
  EXPECT_EQ(p.GetDlgItemText(IDC_FILE_NAME), "old.dat");

  // The file dialog asks for *.dat files.
  ui.fileAnswers.push_back(std::nullopt);
  dlg->setWindowTitle("Quenor (elsewhere.dat)");
  p.SendCommand(IDC_OPEN_FILE, STN_CLICKED);
  ASSERT_EQ(ui.fileDialogs.size(), 1u);
  EXPECT_TRUE(ui.fileDialogs[0].open);
  EXPECT_EQ(ui.fileDialogs[0].filter, "*.dat|*.dat|");
  // Cancelled: the caption is rebuilt with the name loaded.
  EXPECT_EQ(dlg->windowTitle(), "Quenor (old.dat)");
  EXPECT_FALSE(dlg->m_bFileDialogOpen);
  EXPECT_EQ(dlg->m_config.rows.size(), config.rows.size());

  // While the file dialog is open the pop-up stays; otherwise it closes
  // when its name loses the focus.
  dlg->m_bFileDialogOpen = true;
  p.SendCommand(IDC_FILE_NAME, EN_KILLFOCUS);
  EXPECT_TRUE(p.IsOpen());
  dlg->m_bFileDialogOpen = false;
  p.SendCommand(IDC_FILE_NAME, EN_KILLFOCUS);
  EXPECT_FALSE(p.IsOpen());
}

}  // namespace
}  // namespace quenor_test
