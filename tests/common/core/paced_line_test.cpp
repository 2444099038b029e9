// The port handle as the display configurators use it: a whole line mode
// with DTR and RTS on, writes that return before the bytes have left, and
// draining before the port is closed; on a line that takes its time.
#include <gtest/gtest.h>

#include <vector>

#include "common/core/clock.h"
#include "common/core/memory_line.h"
#include "common/core/serial_link.h"

namespace vqd {
namespace {

struct Collector : LineDevice {
  std::vector<uint8_t> bytes;
  std::vector<int64_t> times;
  void OnByte(MemoryLine&, uint8_t byte, const LineMode&) override {
    bytes.push_back(byte);
    times.push_back(GetClock().NowMs());
  }
};

class PacedLine : public ::testing::Test {
 protected:
  PacedLine() : clockScope_(&clock_), openerScope_(&opener_) {
    opener_.Bind("COM2", &line_);
    line_.Attach(&device_);
  }
  LineMode Display() const {
    LineMode m;
    m.baud = 19200;
    m.dataBits = 8;
    m.parity = Parity::Even;
    m.stopBits = StopBits::One;
    m.dtr = true;
    m.rts = true;
    return m;
  }

  VirtualClock clock_;
  ScopedClock clockScope_;
  MemoryLine line_;
  Collector device_;
  MemoryPortOpener opener_;
  ScopedPortOpener openerScope_;
};

TEST_F(PacedLine, SetLineModeSetsFramingAndBothModemLines) {
  SerialLink link;
  ASSERT_EQ(link.Open("COM2"), 1);
  ASSERT_EQ(link.SetMode("9600,N,7,2"), 1);  // DTR off, RTS on
  ASSERT_EQ(link.SetLineMode(Display()), 1);
  EXPECT_EQ(line_.HostMode(), Display());
  EXPECT_EQ(link.LastMode(), Display());
  LineMode refused = Display();
  refused.stopBits = StopBits::OnePointFive;
  EXPECT_EQ(link.SetLineMode(refused), 0);
  EXPECT_EQ(line_.HostMode(), Display());
  link.Close();
  EXPECT_EQ(link.SetLineMode(Display()), 0);
}

TEST_F(PacedLine, BytesLeaveOneCharacterTimeApartAfterTheAdapterLatency) {
  line_.PaceOutput(&clock_, 20);
  SerialLink link;
  ASSERT_EQ(link.Open("COM2"), 1);
  ASSERT_EQ(link.SetLineMode(Display()), 1);
  const std::vector<uint8_t> frame(165, 0x5A);
  const int64_t t0 = clock_.NowMs();
  ASSERT_TRUE(link.Write(frame));
  EXPECT_EQ(clock_.NowMs(), t0);  // the write does not wait
  EXPECT_TRUE(device_.bytes.empty());
  // 11 bits a character at 19200 baud: 165 characters take 94.6 ms.
  EXPECT_TRUE(link.Drain(1000));
  EXPECT_EQ(device_.bytes, frame);
  EXPECT_EQ(device_.times.front(), t0 + 21);
  EXPECT_EQ(device_.times.back(), t0 + 115);
  EXPECT_EQ(clock_.NowMs(), t0 + 115);
  link.Close();
  EXPECT_EQ(line_.DroppedBytes(), 0u);
}

TEST_F(PacedLine, ClosingUnderAWriteDropsWhatHasNotLeft) {
  line_.PaceOutput(&clock_, 20);
  SerialLink link;
  ASSERT_EQ(link.Open("COM2"), 1);
  ASSERT_EQ(link.SetLineMode(Display()), 1);
  ASSERT_TRUE(link.Write(std::vector<uint8_t>(165, 1)));
  clock_.SleepMs(100);
  link.Close();
  clock_.RunFor(100);
  EXPECT_EQ(device_.bytes.size(), 139u);  // 80 ms of characters at 0.573 ms
  EXPECT_EQ(line_.DroppedBytes(), 26u);

  // A drain that runs out of time says so.
  ASSERT_EQ(link.Open("COM2"), 1);
  ASSERT_EQ(link.SetLineMode(Display()), 1);
  ASSERT_TRUE(link.Write(std::vector<uint8_t>(165, 2)));
  EXPECT_FALSE(link.Drain(50));
  EXPECT_TRUE(link.Drain(100));
  EXPECT_EQ(device_.bytes.size(), 139u + 165u);
}

TEST_F(PacedLine, QueuedCountsWhatHasArrived) {
  SerialLink link;
  EXPECT_EQ(link.Queued(), 0u);
  ASSERT_EQ(link.Open("COM2"), 1);
  line_.DeviceSend({1, 2, 3}, line_.HostMode());
  line_.DeviceSend({4}, line_.HostMode(), 10);
  EXPECT_EQ(link.Queued(), 3u);
  clock_.SleepMs(10);
  EXPECT_EQ(link.Queued(), 4u);
  line_.SetVanished(true);
  EXPECT_EQ(link.Queued(), 0u);
  EXPECT_FALSE(link.Drain(10));
}

}  // namespace
}  // namespace vqd
