// Mirtal on a real desktop: the IP address boxes of the Ethernet port, the
// texts of its dialogs.
#include <memory>

#include "common/gui/about_box.h"
#include "common/gui/scripted_ui.h"
#include "mirtal/gui/mirtal_app.h"
#include "mirtal/gui/mirtal_dlg.h"
#include "mirtal/gui/new_adr_dlg.h"
#include "mirtal/gui/passwor_dlg.h"
#include "tests/desktop/support/desktop_fixture.h"
#include "tests/desktop/support/ip_forms.h"
#include "tests/desktop/support/text_fit.h"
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

// Every text of every dialog of Mirtal can be read whole at the desktop's
// font, in each state that changes texts.
TEST_F(MirtalDesktop, EveryTextFits) {
  ExpectEveryTextFits(*dlg, "mirtal");

  PassworDlg password(*dlg);
  password.Create();
  ASSERT_TRUE(ShowActive(&password));
  ExpectEveryTextFits(password, "mirtal-password");
  input.Click(password.Item(IDC_NEW_PASSWORD_BUTTON));
  ASSERT_EQ(password.CurrentMode(), PassworDlg::kNewPassword);
  QTest::qWait(50);
  ExpectEveryTextFits(password, "mirtal-password-new");
  password.EndDialog(IDCANCEL);

  // The properties of a power row of a transducer with the extended
  // protocol and setpoints ("ExtDev").
  ASSERT_TRUE(dlg->BuildRegisterTable(4991));
  dlg->m_bExtendedProtocol = true;
  dlg->ShowRegisterList();
  CNewAdrDlg properties(dlg.get());
  properties.Create();
  ASSERT_TRUE(ShowActive(&properties));
  ExpectEveryTextFits(properties, "mirtal-properties");
  properties.EndDialog(IDCANCEL);

  CAboutDlg about(MirtalAboutTexts(), dlg.get());
  about.Create();
  ASSERT_TRUE(ShowActive(&about));
  ExpectEveryTextFits(about, "mirtal-about");
}

}  // namespace
}  // namespace vqd::test
