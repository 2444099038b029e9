// In real time over a pseudo-terminal: Talvik reaches the simulated
// indicator unit through the port folder, as a person does with
// vqd-sim indicator.
#include <QAbstractButton>
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <thread>

#include "common/core/registry.h"
#include "common/gui/scripted_ui.h"
#include "panels/talvik/gui/talvik_dlg.h"
#include "tests/support/gui_test_util.h"
#include "tools/sim/indicator_sim.h"
#include "tools/sim/pty_server.h"

namespace {

using namespace vqd::gui;

TEST(TalvikOverPty, WriteReadAndCheck) {
  vqd::test::TempDir ports;
  vqd::test::TempDir registry;
  vqd::test::ScopedEnv portsEnv("VQD_PORTS", ports.Path());
  vqd::test::ScopedEnv registryEnv(vqd::kMachineRegistryVariable, registry.Path());
  vqd::sim::IndicatorSim unit;
  vqd::sim::PtyServer server(unit);
  std::string error;
  ASSERT_TRUE(server.Start(error)) << error;
  ASSERT_EQ(symlink(server.SlavePath().c_str(), (ports.Path() + "/COM6").c_str()), 0);
  std::atomic<bool> stop{false};
  std::thread thread([&] {
    while (!stop) server.Serve(10);
  });
  ScriptedUi ui;
  ScopedUi scope(&ui);
  {
    CTalvikDlg d;
    d.Create();
    vqd::test::UserSelect(d.m_cbPort, 5);
    vqd::test::UserSelect(d.m_cbLine[1], 29);  // f
    d.SetDlgItemText(IDC_NAME, "Ввод 1");
    d.Button(IDC_WRITE)->click();
    d.Button(IDC_CHECK)->click();
    vqd::test::UserSelect(d.m_cbLine[1], 0);
    d.SetDlgItemText(IDC_NAME, "x");
    d.Button(IDC_READ)->click();
    EXPECT_EQ(d.Combo(IDC_LINE2)->GetSelText(), "f");
    EXPECT_EQ(d.GetDlgItemText(IDC_NAME), QString::fromUtf16(u"\u0012\u0032\u003E\u0034 1"));
  }
  stop = true;
  thread.join();
  EXPECT_EQ(ui.Texts(), (std::vector<QString>{"Данные успешно записаны", "Проверка прошла успешно",
                                              "Данные успешно прочитаны"}));
  EXPECT_EQ(unit.WritesTaken(), 1);
  EXPECT_EQ(unit.ReadsSeen(), 2);
}

}  // namespace
