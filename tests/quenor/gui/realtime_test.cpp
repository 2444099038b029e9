// In real time against an independent MODBUS slave (libmodbus): the main
// dialog polls it over RTU on a pseudo-terminal and over MODBUS TCP on
// loopback, with the program's own timers on the Qt event loop; and the
// simulated IEC 60870-5-104 station on loopback, the worker's hand-over
// reaching the dialog through the event loop.
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "common/gui/scripted_ui.h"
#include "quenor/gui/quenor_dlg.h"
#include "tests/support/gui_test_util.h"
#include "tests/support/libmodbus_slave.h"
#include "tests/support/loopback_connector.h"
#include "tests/support/monitor_config.h"
#include "tests/support/net_time.h"
#include "tools/sim/iec104_sim.h"

namespace {

using namespace vqd::gui;
using enum quenor::PollProtocolIndex;
using quenor::kModbusTcpPort;

// Two runs of addresses: 0..2 and 0x10..0x11.
quenor::MonitorConfig TwoBlockConfig() {
  quenor::MonitorConfig config;
  config.configFileName = "pty.dat";
  // The gap between 0x0002 and 0x0010 splits the rows into two runs, so the readings come out
  // right only if both runs are read and each answer is put back in its own rows.
  config.rows = {{"(Ua)", "0x0000 ", "2"}, {"(Ub)", "0x0001 ", "2"}, {"(Uc)", "0x0002 ", "2"},
                 {"(Ia)", "0x0010 ", "2"}, {"(Ib)", "0x0011 ", "2"}};
  // Divisors and group codes run parallel to the rows, one entry per row, so they are sized only
  // after the rows are filled.
  config.divisors.assign(config.rows.size(), "1.0000");
  config.groupCodes.assign(config.rows.size(), quenor::kGroupNone);
  config.startRegister = 0;
  config.baud = "19200";
  config.parity = "НЕТ";
  config.stopBits = "1";
  return config;
}

// Only input registers exist, 0x12 of them from address 0, so 0x11 is the last valid index. The
// caller owns the map; here it goes to LibmodbusSlave, which frees it.
modbus_mapping_t* TwoBlockMap() {
  modbus_mapping_t* map = modbus_mapping_new_start_address(0, 0, 0, 0, 0, 0, 0, 0x12);
  map->tab_input_registers[0] = 5000;
  map->tab_input_registers[1] = 0xEC78;  // -5000
  map->tab_input_registers[2] = 4321;
  map->tab_input_registers[0x10] = 4000;
  map->tab_input_registers[0x11] = 987;
  return map;
}

// Each test gets a fresh dialog with the two-block configuration already in it, then picks a
// protocol and presses Start as a user would. Messages land in the scripted ui, where the test can
// count them.
class RealTimePoll : public ::testing::Test {
 protected:
  void SetUp() override {
    dlg = std::make_unique<CQuenorDlg>();
    dlg->Create();
    dlg->m_config = TwoBlockConfig();
    dlg->ShowLoadedConfig();
    dlg->FinishConfigLoading();
    // A short period, so that the three passes the polling tests wait for fit well within their 5
    // s limit.
    dlg->SetDlgItemText(IDC_POLL_PERIOD, "150");
  }
  void TearDown() override { dlg.reset(); }

  void ExpectReadings() {
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text.toStdString();
    const quenor::Readings& r = dlg->m_readings;
    EXPECT_EQ(r.codes[quenor::kQUa], 5000);
    // The slave holds 0xEC78 = 60536, and 60536 - 65536 = -5000: the code must be taken as a
    // signed 16-bit value.
    EXPECT_EQ(r.codes[quenor::kQUb], -5000);
    EXPECT_EQ(r.codes[quenor::kQUc], 4321);
    EXPECT_EQ(r.codes[quenor::kQIa], 4000);
    EXPECT_EQ(r.codes[quenor::kQIb], 987);
    EXPECT_EQ(dlg->GetDlgItemText(IDC_UB), "-5000");
  }

  // Order matters here: recordEnv takes the path of records, and useUi points to ui, so each is
  // declared after what it uses and destroyed before it.
  vqd::test::TempDir records;
  vqd::test::ScopedEnv recordEnv{"VQD_RECORDS", records.Path()};
  ScriptedUi ui;
  ScopedUi useUi{&ui};
  std::unique_ptr<CQuenorDlg> dlg;
};

TEST_F(RealTimePoll, RtuOverAPseudoTerminal) {
  int master = -1, slaveFd = -1;
  char name[256] = {};
  ASSERT_EQ(openpty(&master, &slaveFd, name, nullptr, nullptr), 0);
  {
    // The context only supplies the RTU framing: /dev/null is not opened, because Serve gives the
    // context the master descriptor instead.
    vqd::test::LibmodbusSlave slave(modbus_new_rtu("/dev/null", 19200, 'N', 8, 1), TwoBlockMap());
    slave.Serve(master);
    vqd::test::UserSelect(dlg->m_cbProtocol, kPollModbusRtu);
    dlg->m_port.portName = name;
    dlg->SendCommand(IDC_START, BN_CLICKED);
    ASSERT_TRUE(dlg->m_bPolling);
    // The macro runs the Qt event loop while it waits, which lets the dialog's poll timer fire.
    QTRY_VERIFY_WITH_TIMEOUT(dlg->m_nPasses >= 3, 5000);
    ExpectReadings();
    dlg->SendCommand(IDC_STOP, BN_CLICKED);
    EXPECT_FALSE(dlg->m_port.IsOpen());
    slave.Stop();
  }
  // Held open until now: on Linux, reads on the master fail once the last descriptor of the other
  // side is closed, and that would end the slave's loop.
  close(slaveFd);
  close(master);
}

// A line that never goes quiet, in real time: a device on a
// pseudo-terminal that sends 12 random bytes every 6 ms. Start returns at
// once, and the first tick takes the babble for the bad answer it is.
TEST_F(RealTimePoll, ALineThatNeverGoesQuiet) {
  int master = -1, slaveFd = -1;
  char name[256] = {};
  ASSERT_EQ(openpty(&master, &slaveFd, name, nullptr, nullptr), 0);
  // Without O_NONBLOCK the draining read below would wait for the PC's next byte and the bursts
  // would stop.
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  std::atomic<bool> done{false};
  std::thread babbler([&] {
    uint32_t seed = 27;
    uint8_t burst[12], discard[256];
    while (!done) {
      // The fixed seed gives the same babble on every run. Bits 16 to 23 are taken because the low
      // bits of such a generator repeat quickly; the first byte is 0xEA.
      for (uint8_t& b : burst) b = static_cast<uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
      if (write(master, burst, sizeof burst) < 0) break;
      while (read(master, discard, sizeof discard) > 0) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(6));
    }
  });
  vqd::test::UserSelect(dlg->m_cbProtocol, kPollModbusRtu);
  dlg->m_port.portName = name;
  QElapsedTimer timer;
  timer.start();
  dlg->SendCommand(IDC_START, BN_CLICKED);
  EXPECT_LT(timer.elapsed(), 1000);
  ASSERT_TRUE(dlg->m_bPolling);
  // The poll is stopped by a timer tick, so the event loop has to run here.
  QTRY_VERIFY_WITH_TIMEOUT(!dlg->m_bPolling, 3000);
  EXPECT_LT(timer.elapsed(), 2000);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Ошибка контрольной суммы");
  EXPECT_FALSE(dlg->m_port.IsOpen());
  done = true;
  // The thread uses master, so it is joined before the descriptor is closed.
  babbler.join();
  close(slaveFd);
  close(master);
}

TEST_F(RealTimePoll, TcpOverLoopback) {
  uint16_t port = 0;
  const int listener = vqd::test::ListenOnLoopback(port);
  ASSERT_GE(listener, 0);
  // The dialog connects to the standard port, and the connector swaps in the free port that
  // ListenOnLoopback chose.
  vqd::test::LoopbackConnector connector(kModbusTcpPort, port);
  vqd::ScopedStreamConnector useConnector(&connector);
  {
    vqd::test::LibmodbusSlave slave(modbus_new_tcp("127.0.0.1", port), TwoBlockMap());
    // With true the slave first accepts one connection, waiting up to 5 s for it, and then serves
    // that.
    slave.Serve(listener, true);
    vqd::test::UserSelect(dlg->m_cbProtocol, kPollModbusTcp);
    dlg->m_ipAddress->SetAddress(0x7F000001);
    dlg->SendCommand(IDC_START, BN_CLICKED);
    ASSERT_TRUE(dlg->m_bPolling);
    QTRY_VERIFY_WITH_TIMEOUT(dlg->m_nPasses >= 3, 5000);
    ExpectReadings();
    dlg->SendCommand(IDC_STOP, BN_CLICKED);
    EXPECT_FALSE(dlg->m_socket);
    slave.Stop();
  }
  close(listener);
}

TEST_F(RealTimePoll, Iec104CyclicReceptionOverLoopback) {
  vqd::sim::ModbusSlave readings;
  vqd::sim::Iec104SimConfig config;
  config.station.sizes = quenor::kIec104Sizes;
  config.cyclicPeriodMs = 200;
  vqd::sim::Iec104TcpServer server(readings, config);
  std::string error;
  // Port 0 lets the system choose a free port, which server.Port() gives to the connector below.
  ASSERT_TRUE(server.Start(0, error)) << error;
  std::atomic<bool> done{false};
  // The station needs its own thread: SendCommand blocks this one while Stop waits for the
  // confirmation, so serving ends only after that.
  std::thread serving([&] {
    while (!done) server.Serve(50);
  });
  vqd::test::LoopbackConnector connector(quenor::kIec104Port, server.Port());
  vqd::ScopedStreamConnector useConnector(&connector);
  // Replaces the two-block configuration from SetUp with the rows of the simulated transducer's
  // map.
  dlg->m_config = vqd::test::DefaultMonitorConfig();
  dlg->ShowLoadedConfig();
  dlg->FinishConfigLoading();
  vqd::test::UserSelect(dlg->m_cbProtocol, kPollIec104);
  dlg->m_ipAddress->SetAddress(0x7F000001);
  dlg->SendCommand(IDC_START, BN_CLICKED);
  ASSERT_TRUE(dlg->m_bPolling);
  QTRY_VERIFY_WITH_TIMEOUT(dlg->m_nPasses >= 3, 5000);
  EXPECT_TRUE(ui.messages.empty());
  // The simulated reading may differ from nominal: 4960 to 5040 passes.
  EXPECT_NEAR(dlg->m_readings.codes[quenor::kQUa], 5000, 40);
  QElapsedTimer timer;
  timer.start();
  dlg->SendCommand(IDC_STOP, BN_CLICKED);
  EXPECT_LT(timer.elapsed(), 2000);  // the station confirms the stop
  EXPECT_FALSE(dlg->m_iec104.Running());
  EXPECT_FALSE(dlg->m_bPolling);
  done = true;
  serving.join();
}

// Nothing listens on the port: the refusal is a failure at once, not a
// connection that then stays silent.
TEST_F(RealTimePoll, RefusedConnection) {
  uint16_t port = 0;
  const int listener = vqd::test::ListenOnLoopback(port);
  ASSERT_GE(listener, 0);
  // Closing the listener leaves a port number that was free a moment ago, so the connection is
  // refused rather than left to time out.
  close(listener);
  vqd::test::LoopbackConnector connector(kModbusTcpPort, port);
  vqd::ScopedStreamConnector useConnector(&connector);
  vqd::test::UserSelect(dlg->m_cbProtocol, kPollModbusTcp);
  dlg->m_ipAddress->SetAddress(0x7F000001);
  QElapsedTimer timer;
  timer.start();
  dlg->SendCommand(IDC_START, BN_CLICKED);
  EXPECT_LT(timer.elapsed(), 2000);
  ASSERT_EQ(ui.messages.size(), 1u);
  EXPECT_EQ(ui.messages[0].text, "Преобразователь не отвечает");
  EXPECT_FALSE(dlg->m_bPolling);
  EXPECT_FALSE(dlg->m_socket);
}

}  // namespace
