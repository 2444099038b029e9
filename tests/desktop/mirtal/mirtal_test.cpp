// Mirtal on a real desktop: the IP address boxes of the Ethernet port.
#include <memory>

#include "common/gui/scripted_ui.h"
#include "mirtal/gui/mirtal_dlg.h"
#include "tests/desktop/support/desktop_fixture.h"
#include "tests/desktop/support/ip_forms.h"
#include "tests/support/scoped_env.h"

namespace vqd::test {
namespace {

using namespace vqd::gui;

class MirtalDesktop : public DesktopTest {
 protected:
  void SetUp() override {
    dlg = std::make_unique<CMirtalDlg>();
    dlg->Create();
    ASSERT_TRUE(ShowActive(dlg.get()));
  }
  void TearDown() override { dlg.reset(); }

  TempDir home;
  ScopedEnv config{"XDG_CONFIG_HOME", home.Path()};
  ScriptedUi ui;
  ScopedUi useUi{&ui};
  std::unique_ptr<CMirtalDlg> dlg;
};

TEST_F(MirtalDesktop, IpAddressMaskAndGatewayTakeTypedAddresses) {
  for (int id : {IDC_IP_ADDRESS, IDC_IP_MASK, IDC_IP_GATEWAY}) {
    SCOPED_TRACE(id);
    dlg->EnableWindow(id, true);  // as for a transducer with Ethernet
    TypeEveryForm(input, dlg->IpAddress(id));
  }
}

}  // namespace
}  // namespace vqd::test
