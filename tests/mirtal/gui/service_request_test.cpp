// The main dialog's identify request on the simulated line: framing by the
// service session, the device ID of mapped models, the reply timer.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/core/clock.h"
#include "common/core/memory_line.h"
#include "common/gui/scripted_ui.h"
#include "mirtal/core/service_protocol.h"
#include "mirtal/gui/mirtal_dlg.h"
#include "tests/mirtal/gui/line_fixture.h"

namespace {

using namespace vqd::gui;

class IdentifyRequestTest : public mirtal_test::DialogOnLine<> {
 protected:
  void SetUp() override {
    dlg = std::make_unique<CMirtalDlg>();
    dlg->Create();
    ASSERT_EQ(dlg->m_port.Open("COM1"), 1);
  }
  void TearDown() override { dlg.reset(); }

  std::unique_ptr<CMirtalDlg> dlg;
};

TEST_F(IdentifyRequestTest, FramingAndIdFollowTheSession) {
  struct Case {
    bool session;
    bool mapped;
    int model;
    std::vector<uint8_t> frame;
  };
  const Case cases[] = {
      // Before a model is known the request carries 0.
      {true, false, 0, {0x01, 0x64, 0x00, 0x00, 0x40, 0x07}},
      {false, false, 0, mirtal::IdentifyRequest(false, 0)},
      // A mapped model is named by its device ID in RTU...
      {true, true, 4110, mirtal::IdentifyRequest(true, 0x5C90)},
      // ... and by its plain number in MODBUS ASCII.
      {false, true, 4110, mirtal::IdentifyRequest(false, 4110)},
      {true, false, 0x12345, mirtal::IdentifyRequest(true, 0x2345)},
  };
  for (const Case& c : cases) {
    line.ClearHostLog();
    dlg->m_bServiceSession = c.session;
    dlg->m_bMappedModel = c.mapped;
    dlg->m_nModel = c.model;
    dlg->SendIdentifyRequest();
    EXPECT_EQ(line.HostBytes(), c.frame) << "model " << c.model;
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(mirtal::IdentifyRequest(false, 0).data()), 13),
            ":016400009B\r\n");
}

TEST_F(IdentifyRequestTest, StartsTheThreeSecondReplyTimer) {
  dlg->SendIdentifyRequest();
  vqd::TimerTarget* target = dlg.get();
  EXPECT_TRUE(clock.TimerRunning(target, 1));
  clock.RunFor(2999);
  EXPECT_TRUE(clock.TimerRunning(target, 1));
}

}  // namespace
