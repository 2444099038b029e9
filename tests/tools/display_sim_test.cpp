// The simulated display unit on an in-memory line: what it takes, what it
// answers and what it logs.
#include "tools/sim/display_sim.h"

#include <gtest/gtest.h>

#include "common/core/checksum.h"
#include "common/core/clock.h"
#include "common/core/memory_line.h"
#include "common/core/serial_link.h"
#include "panels/dorvane/core/display_frames.h"

namespace vqd::sim {
namespace {

// The fixture joins a SerialLink to the display unit through a memory line bound to COM4, under a
// virtual clock. A frame written to the port reaches the unit within the Write call, so tests look
// at its counters straight after; a reply is collected only once virtual time has moved on.
class DisplayUnit : public ::testing::Test {
 protected:
  // The port can open only after COM4 is bound, and it needs the profile's line mode, since the
  // unit ignores frames sent with other settings. EXPECT is used because ASSERT cannot return from
  // a constructor.
  DisplayUnit() : clockScope_(&clock_), openerScope_(&opener_) {
    opener_.Bind("COM4", &line_);
    line_.Attach(&unit_);
    EXPECT_EQ(port_.Open("COM4"), 1);
    EXPECT_EQ(port_.SetLineMode(dorvane::VqdDisplayProfile().lineMode), 1);
  }
  const dorvane::DisplayFrameLayout& Frame() const { return dorvane::VqdDisplayProfile().frame; }
  std::vector<uint8_t> Read() {
    port_.Write(dorvane::BuildDisplayReadRequest(Frame()));
    clock_.SleepMs(1000);
    return port_.ReadAvailable(1000);
  }

  // The clock and the opener stand before the scopes that point to them, and port_ stands last, so
  // it is destroyed while all it relies on still lives.
  VirtualClock clock_;
  ScopedClock clockScope_;
  MemoryLine line_;
  DisplaySim unit_;
  MemoryPortOpener opener_;
  ScopedPortOpener openerScope_;
  SerialLink port_;
};

TEST_F(DisplayUnit, StoresAWriteAndAnswersAReadInTheWriteArrangement) {
  std::vector<uint8_t> codes(40, 255);
  // Only the first and last of the 40 places differ from the filler, so a shifted or reversed
  // order would show.
  codes[0] = 17;
  codes[39] = 29;
  port_.Write(dorvane::BuildDisplayWriteFrame(Frame(), 2, 12, codes));
  EXPECT_EQ(unit_.WritesTaken(), 1);
  EXPECT_EQ(unit_.Layout().screenCount, 2);
  EXPECT_EQ(unit_.Layout().timeS, 12);
  EXPECT_EQ(unit_.Layout().codes, codes);
  EXPECT_EQ(line_.PendingForHost(), 0u);  // a write is never answered

  const std::vector<uint8_t> reply = Read();
  ASSERT_EQ(reply.size(), 130u);
  std::vector<uint8_t> expected = dorvane::BuildDisplayWriteFrame(Frame(), 2, 12, codes);
  expected[1] = 0x6E;
  // The reply is the write frame with another second byte. Cutting it to 128 bytes drops the old
  // checksum, and the new one brings it to 130.
  expected.resize(128);
  dorvane::AppendCrc16ModbusFrame(expected);
  EXPECT_EQ(reply, expected);
  EXPECT_NE(unit_.Log().back().find("read request answered with 130 bytes"), std::string::npos);
}

TEST_F(DisplayUnit, RefusesAWriteWithABadChecksum) {
  const auto before = unit_.Layout().codes;
  std::vector<uint8_t> frame = dorvane::BuildDisplayWriteFrame(Frame(), 1, 9, std::vector<uint8_t>(40, 4));
  frame[129] ^= 1;
  port_.Write(frame);
  EXPECT_EQ(unit_.WritesTaken(), 0);
  EXPECT_EQ(unit_.FramesRefused(), 1);
  EXPECT_EQ(unit_.Layout().codes, before);
  // The refused frame carried a screen count of 1; 5 is what the unit held from the start.
  EXPECT_EQ(unit_.Layout().screenCount, 5);
}

TEST_F(DisplayUnit, SilentAndShortAnswers) {
  unit_.Config().silent = true;
  EXPECT_TRUE(Read().empty());
  // A silent unit still counts the request it leaves unanswered.
  EXPECT_EQ(unit_.ReadsSeen(), 1);
  unit_.Config().silent = false;
  unit_.Config().shortReply = 126;
  EXPECT_EQ(Read().size(), 126u);
}

TEST_F(DisplayUnit, LogsTestFramesWithTheirTimesAndDropsCutFrames) {
  clock_.SleepMs(600);
  port_.Write(dorvane::BuildDisplayTestFrame(40));
  clock_.SleepMs(300);
  std::vector<uint8_t> cut = dorvane::BuildDisplayTestFrame(16);
  // Only 50 of this frame's 69 bytes are sent. The 300 ms pause that follows separates it from the
  // next frame, which must still be taken whole.
  cut.resize(50);
  port_.Write(cut);
  clock_.SleepMs(300);
  port_.Write(dorvane::BuildDisplayTestFrame(16));
  ASSERT_EQ(unit_.TestFrames().size(), 2u);
  EXPECT_EQ(unit_.TestFrames()[0].timeMs, 600);
  EXPECT_EQ(unit_.TestFrames()[0].length, 165u);
  EXPECT_TRUE(unit_.TestFrames()[0].checksumOk);
  // 600 + 300 + 300 ms of virtual time have passed. The lengths follow 5 + 4 bytes per value: 165
  // for 40 values, 69 for 16.
  EXPECT_EQ(unit_.TestFrames()[1].timeMs, 1200);
  EXPECT_EQ(unit_.TestFrames()[1].length, 69u);
  EXPECT_EQ(unit_.IncompleteFrames(), 1);
  bool logged = false;
  for (const std::string& line : unit_.Log()) logged |= line.find("   0.600 s  test frame, 165 bytes (40 values)") == 0;
  EXPECT_TRUE(logged);
}

TEST_F(DisplayUnit, HearsOnlyItsOwnLineSettings) {
  LineMode other = dorvane::VqdDisplayProfile().lineMode;
  other.parity = Parity::None;
  ASSERT_EQ(port_.SetLineMode(other), 1);
  port_.Write(dorvane::BuildDisplayWriteFrame(Frame(), 1, 9, std::vector<uint8_t>(40, 4)));
  EXPECT_EQ(unit_.WritesTaken(), 0);
  // Stray bytes before a frame are skipped.
  ASSERT_EQ(port_.SetLineMode(dorvane::VqdDisplayProfile().lineMode), 1);
  std::vector<uint8_t> bytes = {0x55, 0x13};
  const std::vector<uint8_t> frame = dorvane::BuildDisplayWriteFrame(Frame(), 1, 9, std::vector<uint8_t>(40, 4));
  bytes.insert(bytes.end(), frame.begin(), frame.end());
  port_.Write(bytes);
  EXPECT_EQ(unit_.WritesTaken(), 1);
}

}  // namespace
}  // namespace vqd::sim
