// The main dialog on the virtual clock with the simulated transducer behind
// a serial line in memory (COM3; a MODBUS slave, or an IEC 60870-5-101
// station once attached) and TCP connections in memory (MODBUS TCP on port
// 502 and an IEC 60870-5-104 station on port 2404 of 10.0.0.7), records in
// a folder of the test, message boxes answered by a script.
#pragma once

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/core/clock.h"
#include "common/core/memory_line.h"
#include "common/core/memory_stream.h"
#include "common/gui/scripted_ui.h"
#include "quenor/gui/quenor_dlg.h"
#include "tests/support/gui_test_util.h"
#include "tests/support/monitor_config.h"
#include "tests/support/net_time.h"
#include "tools/sim/iec101_sim.h"
#include "tools/sim/iec104_sim.h"
#include "tools/sim/modbus_slave.h"

namespace quenor_test {

using enum quenor::PollProtocolIndex;
using quenor::kModbusTcpPort;

inline constexpr uint32_t kDeviceIp = 0x0A000007;  // 10.0.0.7

// The readings move around their levels; a reading decoded from the wrong
// bytes lands far from them.
inline void ExpectPlausibleReadings(const quenor::Readings& r) {
  EXPECT_NEAR(r.codes[quenor::kQUa], 5000, 40);
  EXPECT_NEAR(r.codes[quenor::kQUcp], 5000, 40);
  EXPECT_NEAR(r.codes[quenor::kQIa], 4000, 300);
  EXPECT_NEAR(r.codes[quenor::kQQ], -1200, 150);
  EXPECT_NEAR(r.frequency, 5000, 4);
}

class QuenorFixture : public ::testing::Test {
 protected:
  QuenorFixture() {
    clock.SetUtc(vqd::test::Utc(2024, 3, 5, 14, 7, 9, 0));
    opener.Bind("COM3", &line);
    line.Attach(&slave);
    stream.Attach(&slave);
    connector.Bind({kDeviceIp, kModbusTcpPort}, &stream);
    dlg = std::make_unique<CQuenorDlg>();
    dlg->Create();
  }
  // The dialog goes first: it joins an IEC-104 worker that still talks to
  // the station.
  ~QuenorFixture() override { dlg.reset(); }

  // Takes a configuration over as loading a file does.
  void Load(const quenor::MonitorConfig& config) {
    dlg->m_config = config;
    dlg->ShowLoadedConfig();
    dlg->FinishConfigLoading();
  }
  // The user's choices for a run on the serial line.
  void ChooseSerial(int protocol) {
    vqd::test::UserSelect(dlg->m_cbProtocol, protocol);
    dlg->m_port.portName = "COM3";
  }
  void ChooseTcp(int protocol = kPollModbusTcp) {
    vqd::test::UserSelect(dlg->m_cbProtocol, protocol);
    dlg->m_ipAddress->SetAddress(kDeviceIp);
  }
  // The IEC-101 station on the line in place of the MODBUS slave.
  void ChooseIec101(int mode) {
    line.Attach(&iec101);
    ChooseSerial(kPollIec101);
    ChooseIecMode(mode);
  }
  // A new IEC-104 station behind port 2404.
  void ChooseIec104(int mode, vqd::sim::Iec104SimConfig config = {}) {
    if (config.station.sizes == quenor::IecAsduSizes{1, 1, 2}) config.station.sizes = quenor::kIec104Sizes;
    // A station replaced stays, with its connection: the clock may still
    // hold its timed work.
    streams104.push_back(std::make_unique<vqd::MemoryStream>());
    iec104s.push_back(std::make_unique<vqd::sim::Iec104MemoryDevice>(slave, config, &clock));
    stream104 = streams104.back().get();
    iec104 = iec104s.back().get();
    stream104->Attach(iec104);
    connector.Bind({kDeviceIp, quenor::kIec104Port}, stream104);
    ChooseTcp(kPollIec104);
    ChooseIecMode(mode);
  }
  void ChooseIecMode(int mode) {
    dlg->m_nIecPollMode = mode;
    dlg->UpdateData(false);
  }
  // The message loop with the IEC-104 worker at work: the clock runs and
  // what the worker posted to the dialog is handled as it comes.
  void Run(int64_t ms) {
    clock.RunUntil([] {
      QCoreApplication::processEvents();
      return false;
    }, ms);
    QCoreApplication::processEvents();
  }
  bool RunUntil(const std::function<bool()>& done, int64_t maxMs) {
    return clock.RunUntil([&] {
      QCoreApplication::processEvents();
      return done();
    }, maxMs);
  }
  void Click(int id) { dlg->SendCommand(id, vqd::gui::BN_CLICKED); }
  std::string Text(int id) const { return dlg->GetDlgItemText(id).toStdString(); }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const QString& t : ui.Texts()) out.push_back(t.toStdString());
    return out;
  }
  vqd::TimerTarget* Target() const { return dlg.get(); }
  // What the dialog shows of a run: polling with its timer, or stopped with
  // the port and any IEC-104 worker ended.
  void ExpectPolling(const std::string& what) {
    EXPECT_TRUE(dlg->m_bPolling) << what;
    EXPECT_TRUE(clock.TimerRunning(Target(), kPollTimer)) << what;
    EXPECT_FALSE(dlg->IsWindowEnabled(IDC_START)) << what;
  }
  void ExpectStopped(const std::string& what) {
    EXPECT_FALSE(dlg->m_bPolling) << what;
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_START)) << what;
    EXPECT_FALSE(dlg->IsWindowEnabled(IDC_STOP)) << what;
    EXPECT_TRUE(dlg->IsWindowEnabled(IDC_PROTOCOL)) << what;
    EXPECT_FALSE(clock.TimerRunning(Target(), kPollTimer)) << what;
    EXPECT_FALSE(line.HostOpen()) << what;
    EXPECT_FALSE(dlg->m_iec104.Running()) << what;
  }

  vqd::test::TempDir records;
  vqd::test::ScopedEnv recordEnv{"VQD_RECORDS", records.Path()};
  vqd::test::TempDir ports;
  vqd::test::ScopedEnv portEnv{"VQD_PORTS", ports.Path()};
  vqd::gui::ScriptedUi ui;
  vqd::gui::ScopedUi useUi{&ui};
  vqd::VirtualClock clock;
  vqd::ScopedClock useClock{&clock};
  vqd::MemoryLine line;
  vqd::MemoryPortOpener opener;
  vqd::ScopedPortOpener useOpener{&opener};
  vqd::MemoryStream stream;
  vqd::MemoryStreamConnector connector;
  vqd::ScopedStreamConnector useConnector{&connector};
  vqd::sim::ModbusSlave slave;
  vqd::sim::Iec101Sim iec101{slave, {}};
  std::vector<std::unique_ptr<vqd::MemoryStream>> streams104;
  std::vector<std::unique_ptr<vqd::sim::Iec104MemoryDevice>> iec104s;
  vqd::MemoryStream* stream104 = nullptr;
  vqd::sim::Iec104MemoryDevice* iec104 = nullptr;
  std::unique_ptr<CQuenorDlg> dlg;
};

}  // namespace quenor_test
