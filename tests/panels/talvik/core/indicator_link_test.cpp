// Talvik's serial link on an in-memory line: its mode setting, its reads
// under the read-interval time-out and the framing of requests and replies.
#include "panels/talvik/core/indicator_link.h"

#include <gtest/gtest.h>

#include "common/core/checksum.h"
#include "common/core/clock.h"
#include "common/core/memory_line.h"

namespace talvik {
namespace {

// Exercises a SerialLink end to end without hardware: the fixture binds an in-memory line to COM5,
// installs a virtual clock and a port opener, and opens the link before each test. What the link
// writes is read back from the line, and what the device would send is put there in DeviceMode(),
// the mode the host has set at that moment. Time is virtual, so a test can tell whether a read
// waited.
class IndicatorLink : public ::testing::Test {
 protected:
  IndicatorLink() : clockScope_(&clock_), openerScope_(&opener_) {
    opener_.Bind("COM5", &line_);
    EXPECT_EQ(link_.Open("COM5"), 1);
  }
  vqd::LineMode DeviceMode() const { return line_.HostMode(); }

  vqd::VirtualClock clock_;
  vqd::ScopedClock clockScope_;
  vqd::MemoryLine line_;
  vqd::MemoryPortOpener opener_;
  vqd::ScopedPortOpener openerScope_;
  // Declared last so that it is destroyed first, while the line, the opener and both scopes still
  // exist.
  SerialLink link_;
};

TEST_F(IndicatorLink, SetModeAppliesTheLineStateUnchangedFirst) {
  const vqd::LineMode before = line_.HostMode();
  ASSERT_EQ(link_.SetMode("19200,E,8,1"), 1);
  ASSERT_EQ(line_.HostModeChanges().size(), 2u);
  EXPECT_EQ(line_.HostModeChanges()[0], before);
  EXPECT_EQ(vqd::DescribeLineMode(line_.HostMode()), "19200,E,8,1");
  EXPECT_FALSE(line_.HostMode().dtr);
  EXPECT_TRUE(line_.HostMode().rts);
}

TEST_F(IndicatorLink, ReadAvailableSetsTheIntervalTimeoutAndTakesAtMost2048Bytes) {
  link_.SetMode("19200,E,8,1");
  // 3000 bytes against a cap of 2048 for one read leave 952 for the second.
  std::vector<uint8_t> burst(3000);
  for (size_t i = 0; i < burst.size(); ++i) burst[i] = static_cast<uint8_t>(i);
  line_.DeviceSend(burst, DeviceMode());
  std::vector<uint8_t> buffer(4096);
  const int64_t t0 = clock_.NowMs();
  EXPECT_EQ(link_.ReadAvailable(buffer.data(), buffer.size()), 2048u);
  EXPECT_EQ(link_.GetReadTimeouts(), (vqd::ReadTimeouts{2, 0, 0}));
  EXPECT_EQ(line_.PendingForHost(), 952u);
  // Exactly what is queued: the time-out does not wait for more.
  line_.DeviceSend({0xAA}, DeviceMode(), 1);
  EXPECT_EQ(link_.ReadAvailable(buffer.data(), buffer.size()), 952u);
  EXPECT_EQ(clock_.NowMs(), t0);
  EXPECT_EQ(link_.ReadAvailable(buffer.data(), buffer.size()), 0u);
}

TEST_F(IndicatorLink, SendAndReceiveFrames) {
  link_.SetMode("19200,E,8,1");
  ASSERT_TRUE(link_.SendFrame({}, kFunctionRead, 0x40));
  std::vector<uint8_t> request = {0x40, 0x6E};
  vqd::AppendCrc16(request);
  EXPECT_EQ(line_.HostBytes(), request);

  std::vector<uint8_t> out;
  EXPECT_EQ(link_.ReceiveFrame(out), kFrameNothing);
  std::vector<uint8_t> reply = BuildIndicatorFrame(0x40, kFunctionRead, {0x21, 0x00, 0x04});
  line_.DeviceSend(reply, DeviceMode());
  EXPECT_EQ(link_.ReceiveFrame(out), kFrameAccepted);
  EXPECT_EQ(out, (std::vector<uint8_t>{0x40, 0x6E, 0x21, 0x00, 0x04}));
  // One flipped bit in the checksum leaves the body intact, so the refusal can come from the
  // checksum alone; out is cleared before the receive to show that nothing is appended then.
  reply.back() ^= 1;
  line_.DeviceSend(reply, DeviceMode());
  out.clear();
  EXPECT_EQ(link_.ReceiveFrame(out), kFrameBadChecksum);
  EXPECT_TRUE(out.empty());
}

}  // namespace
}  // namespace talvik
