// Quenor on a real desktop while its poll cycle waits for a MODBUS TCP
// device that is slow to accept the connection and slow to answer: focus
// that moves to another window in the middle of a wait reaches the dialog
// once the waiting handler has returned, and the run goes on as without it;
// and a message of the IEC 60870-5-104 worker that comes while a handler
// waits opens its box after the handler, a box that works.
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QThread>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "common/core/memory_stream.h"
#include "common/gui/scripted_ui.h"
#include "quenor/gui/quenor_dlg.h"
#include "tests/desktop/support/desktop_fixture.h"
#include "tests/support/monitor_config.h"
#include "tests/support/scoped_env.h"
#include "tools/sim/iec104_sim.h"
#include "tools/sim/modbus_slave.h"

namespace vqd::test {
namespace {

using namespace vqd::gui;
using enum quenor::PollProtocolIndex;

constexpr uint32_t kDeviceIp = 0x0A000007;  // 10.0.0.7
// The device takes this long to accept the connection and to answer each
// request, on the real clock: long enough to move the focus in the wait.
constexpr int64_t kLateMs = 1000;

int LoopLevel() { return QThread::currentThread()->loopLevel(); }

// A press as the accessibility bus brings it (a screen reader's): the
// button's delayed click, the way its mnemonic presses it too.
void PressThroughAccessibility(QWidget* w) {
  QAccessible::queryAccessibleInterface(w)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// Quenor's main dialog with a note of what reaches it: the focus leaving
// its edits, at the loop level of a wait when it comes inside one (the
// test's own handlers run outside every wait), and Start's end.
class WatchedQuenorDlg : public CQuenorDlg {
 public:
  void OnCommand(Notification& n) override {
    if (n.code == EN_KILLFOCUS)
      log.push_back("kill focus " + std::to_string(n.id) + (LoopLevel() > 0 ? " inside a wait" : ""));
    CQuenorDlg::OnCommand(n);
    if (n.id == IDC_START && n.code == BN_CLICKED) {
      log.push_back("Start returned");
      startReturned = true;
    }
  }
  // The entries about one edit, with Start's end among them.
  std::vector<std::string> About(int id) const {
    std::vector<std::string> out;
    const std::string kill = "kill focus " + std::to_string(id);
    for (const std::string& e : log)
      if (e == "Start returned" || e.rfind(kill, 0) == 0) out.push_back(e);
    return out;
  }

  std::vector<std::string> log;
  bool startReturned = false;
};

class QuenorWaitsDesktop : public DesktopTest {
 protected:
  TempDir records;
  ScopedEnv recordEnv{"VQD_RECORDS", records.Path()};
  TempDir ports;
  ScopedEnv portEnv{"VQD_PORTS", ports.Path()};
};

// Polling over MODBUS TCP, started (by the accessibility bus, as a screen
// reader presses) with the focus in the device address, where a new
// address has just been typed; another window is activated while Start
// waits for the connection, or while a poll waits for its reply. The focus
// leaving the address edit (whose handler takes every field in and would
// ask about one that fails its check) or the period edit reaches the dialog
// after the handler, not inside its wait: no message is asked for, and the
// device gets the same requests, to the address typed, as when the focus
// stays.
TEST_F(QuenorWaitsDesktop, FocusLeavingDuringATcpWaitReachesTheDialogAfterIt) {
  enum class Away { Never, WhileConnecting, WhileAPollWaits };
  struct Case {
    const char* what;
    Away away;
  };
  std::vector<std::vector<uint8_t>> sentWhenTheFocusStays;
  for (const Case& c : {Case{"the focus stays", Away::Never}, Case{"away while Start connects", Away::WhileConnecting},
                        Case{"away while a poll waits for its reply", Away::WhileAPollWaits}}) {
    SCOPED_TRACE(c.what);
    vqd::sim::ModbusSlave slave;
    slave.Config().address = 7;
    slave.Config().answerDelayMs = kLateMs;
    MemoryStream stream;
    stream.Attach(&slave);
    stream.SetConnectDelayMs(kLateMs);
    MemoryStreamConnector connector;
    connector.Bind({kDeviceIp, quenor::kModbusTcpPort}, &stream);
    ScopedStreamConnector useConnector(&connector);
    ScriptedUi ui;
    ScopedUi useUi{&ui};

    WatchedQuenorDlg dlg;
    dlg.Create();
    dlg.m_config = DefaultMonitorConfig();
    dlg.ShowLoadedConfig();
    dlg.FinishConfigLoading();
    UserSelect(dlg.m_cbProtocol, kPollModbusTcp);
    dlg.m_ipAddress->SetAddress(kDeviceIp);
    QWidget other;
    other.setWindowTitle(QStringLiteral("Another window"));
    other.resize(200, 100);
    ASSERT_TRUE(ShowFocused(&other));
    ASSERT_TRUE(ShowFocused(&dlg));

    // The other window is activated at the first wait from now on.
    QTimer away;
    QObject::connect(&away, &QTimer::timeout, &other, [&] {
      if (LoopLevel() == 0) return;
      away.stop();
      other.activateWindow();
    });
    const auto goAwayInTheNextWait = [&] { away.start(5); };

    input.DoubleClick(dlg.Edit(IDC_ADDRESS));
    input.Type(QStringLiteral("7"));
    ASSERT_EQ(FocusIsOn(dlg.Edit(IDC_ADDRESS)), "");
    if (c.away == Away::WhileConnecting) goAwayInTheNextWait();
    PressThroughAccessibility(dlg.Item(IDC_START));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dlg.startReturned; }, 2 * kLateMs + kWindowWaitMs));
    ASSERT_TRUE(dlg.m_bPolling);
    EXPECT_EQ(dlg.m_nDeviceAddress, 7);
    if (c.away == Away::WhileAPollWaits) {
      // The user has moved on to the period field while polling.
      dlg.SetItemFocus(IDC_POLL_PERIOD);
      ASSERT_EQ(FocusIsOn(dlg.Edit(IDC_POLL_PERIOD)), "");
      goAwayInTheNextWait();
    }
    // Start's request and the first poll's.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stream.HostSends().size() >= 2; }, 3 * kLateMs + kWindowWaitMs));
    if (c.away != Away::Never) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return other.isActiveWindow(); }, kWindowWaitMs));
      // The held focus change is handed over once the handler has returned.
      QTest::qWait(100);
    }
    dlg.SendCommand(IDC_STOP, BN_CLICKED);
    EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text.toStdString();

    switch (c.away) {
      case Away::Never:
        sentWhenTheFocusStays = stream.HostSends();
        ASSERT_GE(sentWhenTheFocusStays.size(), 2u);
        sentWhenTheFocusStays.resize(2);
        for (const std::vector<uint8_t>& request : sentWhenTheFocusStays) EXPECT_EQ(request.at(6), 7) << "unit id";
        continue;
      case Away::WhileConnecting:
        EXPECT_EQ(dlg.About(IDC_ADDRESS), (std::vector<std::string>{"Start returned", "kill focus 1142"}));
        break;
      case Away::WhileAPollWaits:
        EXPECT_EQ(dlg.About(IDC_POLL_PERIOD), (std::vector<std::string>{"Start returned", "kill focus 1090"}));
        break;
    }
    std::vector<std::vector<uint8_t>> sent = stream.HostSends();
    ASSERT_GE(sent.size(), 2u);
    sent.resize(2);
    EXPECT_EQ(sent, sentWhenTheFocusStays);
  }
}

// Whether the PC has sent an IEC-104 interrogation command: an I-frame
// whose ASDU is of that type.
bool InterrogationSent(const MemoryStream& stream) {
  for (const std::vector<uint8_t>& apdu : stream.HostSends())
    if (apdu.size() > 6 && (apdu[2] & 1) == 0 && apdu[6] == quenor::kTypeInterrogation) return true;
  return false;
}

// "Синхронизация часов" pressed while IEC-104 polling starts, just after
// the worker has sent its interrogation: the handler waits a poll period
// before it asks for the clock command, and meanwhile the station refuses
// the interrogation. The worker's message opens its box once the handler
// has returned, and the box's OK works with the mouse, through the
// accessibility bus (the delayed click of a mnemonic: Quenor's boxes have
// none of their own) and with Enter; the worker's end stops polling.
TEST_F(QuenorWaitsDesktop, AWorkerMessageDuringAWaitShowsItsBoxAfterIt) {
  ScopedUi realUi{nullptr};
  struct Case {
    const char* answer;
    std::function<void(QDialog*)> press;
  };
  const Case cases[] = {
      {"a click", [&](QDialog* box) { ClickButton(box, QStringLiteral("OK")); }},
      {"the accessibility bus",
       [&](QDialog* box) {
         for (QPushButton* b : box->findChildren<QPushButton*>())
           if (b->text() == QStringLiteral("OK")) PressThroughAccessibility(b);
       }},
      {"Enter", [&](QDialog*) { input.Key(XK_Return); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    vqd::sim::ModbusSlave readings;
    vqd::sim::Iec104SimConfig config;
    config.station.sizes = quenor::kIec104Sizes;
    config.station.refuseCause = 47;  // unknown information object address
    config.answerDelayMs = 200;
    vqd::sim::Iec104MemoryDevice station(readings, config);
    MemoryStream stream;
    stream.Attach(&station);
    MemoryStreamConnector connector;
    connector.Bind({kDeviceIp, quenor::kIec104Port}, &stream);
    ScopedStreamConnector useConnector(&connector);

    CQuenorDlg dlg;
    dlg.Create();
    dlg.m_config = DefaultMonitorConfig();
    dlg.ShowLoadedConfig();
    dlg.FinishConfigLoading();
    UserSelect(dlg.m_cbProtocol, kPollIec104);
    dlg.m_ipAddress->SetAddress(kDeviceIp);
    dlg.m_nIecPollMode = quenor::kIecPollGroup;
    dlg.m_nPollPeriod = 1500;  // the clock handler's wait
    dlg.UpdateData(false);
    ASSERT_TRUE(ShowFocused(&dlg));

    std::vector<std::string> seen;
    AnswerNextModal([&](QDialog* box) {
      seen.push_back("box: " + MessageOf(box));
      c.press(box);
    });
    dlg.SendCommand(IDC_START, BN_CLICKED);
    ASSERT_TRUE(dlg.m_bPolling);
    ASSERT_TRUE(QTest::qWaitFor([&] { return InterrogationSent(stream); }, kWindowWaitMs));
    dlg.SendCommand(IDC_SYNC_CLOCK, BN_CLICKED);
    seen.push_back("clock handler returned");
    EXPECT_TRUE(QTest::qWaitFor([&] { return seen.size() == 2 && !dlg.m_bPolling; }, 2 * kWindowWaitMs));
    EXPECT_EQ(seen, (std::vector<std::string>{"clock handler returned", "box: Неизвестный адрес объекта информации"}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == nullptr; }, kWindowWaitMs));
  }
}

}  // namespace
}  // namespace vqd::test
