// The window while the poll cycle waits for a device, on the virtual clock
// with the program's event loop attached to it: what falls due during a
// wait is painted at that moment, as the program paints during its waits on
// the real clock. The clock's own run of the message loop (RunFor) handles
// no window events, so every paint counted here happened inside a wait.
#include <QTest>

#include "common/gui/application.h"
#include "tests/quenor/gui/quenor_fixture.h"

namespace quenor_test {
namespace {

// The clock's times of the paint events a widget gets.
class PaintTimes : public QObject {
 public:
  explicit PaintTimes(vqd::Clock& clock) : clock_(clock) {}
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint) times.push_back(clock_.NowMs());
    return false;
  }
  std::vector<int64_t> times;

 private:
  vqd::Clock& clock_;
};

class WaitsTest : public QuenorFixture {
 protected:
  void SetUp() override {
    Load(vqd::test::DefaultMonitorConfig());
    clock.SetEventLoop(vqd::gui::ApplicationTimers());
    dlg->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.get()));
    QCoreApplication::processEvents();
    dlg->installEventFilter(&painted);
  }
  void TearDown() override {
    dlg->removeEventFilter(&painted);
    clock.SetEventLoop(nullptr);
  }
  // Something in the window to paint every 50 ms, as another window moved
  // across it would give.
  std::vector<int64_t> AskForPaintsUntil(int64_t endMs) {
    std::vector<int64_t> asked;
    for (int64_t t = clock.NowMs() + 25; t < endMs; t += 50) {
      asked.push_back(t);
      clock.Schedule(t - clock.NowMs(), [this] { dlg->update(); });
    }
    return asked;
  }
  // The asked-for paints that came at the moment they were asked for.
  size_t PaintedOnTime(const std::vector<int64_t>& asked) const {
    size_t n = 0;
    for (int64_t t : asked) n += std::count(painted.times.begin(), painted.times.end(), t) > 0;
    return n;
  }

  PaintTimes painted{clock};
};

// A MODBUS TCP device that answers 400 ms after each request, polled every
// 150 ms: each tick waits for the reply, and the window paints meanwhile.
TEST_F(WaitsTest, LateTcpDeviceKeepsTheWindowPainting) {
  slave.Config().answerDelayMs = 400;
  ChooseTcp();
  dlg->m_nPollPeriod = 150;
  dlg->UpdateData(false);
  const std::vector<int64_t> asked = AskForPaintsUntil(clock.NowMs() + 2000);
  Click(IDC_START);
  clock.RunFor(2000);
  EXPECT_TRUE(Messages().empty());
  EXPECT_GE(dlg->m_nPasses, 4u);
  ExpectPlausibleReadings(dlg->m_readings);
  // The ticks wait from the poll period to the reply: nearly all the time.
  EXPECT_GE(PaintedOnTime(asked), asked.size() * 3 / 4);
  Click(IDC_STOP);
}

// The IEC-101 link's waits are sleeps: the link set-up and the
// interrogation at Start, the answer collected at every tick.
TEST_F(WaitsTest, Iec101WaitsKeepTheWindowPainting) {
  const std::vector<int64_t> asked = AskForPaintsUntil(clock.NowMs() + 2000);
  ChooseIec101(quenor::kIecPollLinkLevel);
  const int64_t start = clock.NowMs();
  Click(IDC_START);
  const int64_t started = clock.NowMs();
  ASSERT_TRUE(dlg->m_bPolling);
  EXPECT_GE(started - start, 500);  // link status, reset, interrogation
  clock.RunFor(2000 - (started - start));
  EXPECT_TRUE(Messages().empty());
  EXPECT_GE(PaintedOnTime(asked), 10u);
  // Start's own waits painted too.
  EXPECT_TRUE(std::any_of(painted.times.begin(), painted.times.end(), [&](int64_t t) { return t > start && t < started; }));
  Click(IDC_STOP);
}

}  // namespace
}  // namespace quenor_test
