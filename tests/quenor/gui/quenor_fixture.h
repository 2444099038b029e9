// The main dialog on the virtual clock with the simulated transducer behind
// a serial line in memory (COM3) and a TCP connection in memory (the
// monitor's MODBUS TCP port 502 on 10.0.0.7), records in a folder of the
// test, message boxes answered by a script.
#pragma once

#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/core/clock.h"
#include "common/core/memory_line.h"
#include "common/core/memory_stream.h"
#include "common/gui/scripted_ui.h"
#include "quenor/gui/quenor_dlg.h"
#include "tests/support/gui_test_util.h"
#include "tests/support/monitor_config.h"
#include "tests/support/net_time.h"
#include "tools/sim/modbus_slave.h"

namespace quenor_test {

inline constexpr uint32_t kDeviceIp = 0x0A000007;  // 10.0.0.7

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
  void ChooseTcp() {
    vqd::test::UserSelect(dlg->m_cbProtocol, kPollModbusTcp);
    dlg->m_ipAddress->SetAddress(kDeviceIp);
  }
  void Click(int id) { dlg->SendCommand(id, vqd::gui::BN_CLICKED); }
  std::string Text(int id) const { return dlg->GetDlgItemText(id).toStdString(); }
  std::vector<std::string> Messages() const {
    std::vector<std::string> out;
    for (const QString& t : ui.Texts()) out.push_back(t.toStdString());
    return out;
  }
  vqd::TimerTarget* Target() const { return dlg.get(); }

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
  std::unique_ptr<CQuenorDlg> dlg;
};

}  // namespace quenor_test
