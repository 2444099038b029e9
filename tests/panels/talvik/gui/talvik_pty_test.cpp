// In real time over a pseudo-terminal: Talvik reaches the simulated
// indicator unit through the port folder, as a person does with
// vqd-sim indicator.
#include <QAbstractButton>
#include <gtest/gtest.h>

#include "common/core/registry.h"
#include "common/gui/scripted_ui.h"
#include "panels/talvik/gui/talvik_dlg.h"
#include "tests/support/gui_test_util.h"
#include "tests/support/served_pty.h"
#include "tools/sim/indicator_sim.h"

namespace {

using namespace vqd::gui;

TEST(TalvikOverPty, WriteReadAndCheck) {
  vqd::test::TempDir registry;
  vqd::test::ScopedEnv registryEnv(vqd::kMachineRegistryVariable, registry.Path());
  vqd::sim::IndicatorSim unit;
  vqd::test::ServedOnPty served(unit, "COM6");
  ASSERT_EQ(served.Error(), "");
  ScriptedUi ui;
  ScopedUi scope(&ui);
  {
    // The inner block destroys the dialog while the unit is still being served and the scripted UI
    // is still installed.
    CTalvikDlg d;
    d.Create();
    // Index 5 is COM6, the port the unit is served on.
    vqd::test::UserSelect(d.m_cbPort, 5);
    vqd::test::UserSelect(d.m_cbLine[1], 29);  // f
    d.SetDlgItemText(IDC_NAME, "Ввод 1");
    d.Button(IDC_WRITE)->click();
    d.Button(IDC_CHECK)->click();
    // Overwrites both fields, so the values expected below can only come from the read.
    vqd::test::UserSelect(d.m_cbLine[1], 0);
    d.SetDlgItemText(IDC_NAME, "x");
    d.Button(IDC_READ)->click();
    EXPECT_EQ(d.Combo(IDC_LINE2)->GetSelText(), "f");
    // Only the low byte of each UTF-16 unit comes back: U+0412 returns as 0x12, while the space
    // and "1" fit in one byte and survive.
    EXPECT_EQ(d.GetDlgItemText(IDC_NAME), QString::fromUtf16(u"\u0012\u0032\u003E\u0034 1"));
  }
  served.Stop();
  EXPECT_EQ(ui.Texts(), (std::vector<QString>{"Данные успешно записаны", "Проверка прошла успешно",
                                              "Данные успешно прочитаны"}));
  EXPECT_EQ(unit.WritesTaken(), 1);
  // One read for the check and one for the read button; writing reads nothing back.
  EXPECT_EQ(unit.ReadsSeen(), 2);
}

}  // namespace
