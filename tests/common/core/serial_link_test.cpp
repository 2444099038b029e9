/*
 * Drives SerialLink against an in-memory line, with the test playing the device at the other end.
 * The fixture installs a virtual clock and a port opener that maps "COM3" to line_, so a link
 * opened by name lands on that line. Tests queue bytes with DeviceSend, some with a delay, then
 * check what the link returns, which mode the line was given and how far the clock moved. Because
 * the clock is virtual, waits can be compared to the exact millisecond.
 */
#include "common/core/serial_link.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/core/clock.h"
#include "common/core/memory_line.h"

namespace vqd {
namespace {

class SerialLinkOnMemoryLine : public ::testing::Test {
 protected:
  SerialLinkOnMemoryLine() : clockScope_(&clock_), openerScope_(&opener_) { opener_.Bind("COM3", &line_); }

  // The order matters: each scope is declared after the object it points to, so it is destroyed
  // first and never refers to a clock or opener that is already gone.
  VirtualClock clock_;
  ScopedClock clockScope_;
  MemoryLine line_;
  MemoryPortOpener opener_;
  ScopedPortOpener openerScope_;
};

// Leaves DTR and RTS at the LineMode defaults; the mode tests check those two separately.
LineMode Mode(uint32_t baud, Parity parity, uint8_t dataBits, StopBits stop) {
  LineMode m;
  m.baud = baud;
  m.parity = parity;
  m.dataBits = dataBits;
  m.stopBits = stop;
  return m;
}

TEST_F(SerialLinkOnMemoryLine, ModeTexts) {
  struct Case {
    const char* text;
    bool ok;
    LineMode framing;
  };
  // Parity may be a letter, an English word or a Russian word, and an empty parity field means
  // none. An empty stop-bits field is refused instead. Blanks around the fields are ignored.
  const Case cases[] = {
      {"9600,N,7,2", true, Mode(9600, Parity::None, 7, StopBits::Two)},
      {"9600,НЕТ,8,1", true, Mode(9600, Parity::None, 8, StopBits::One)},
      {"9600,,8,1", true, Mode(9600, Parity::None, 8, StopBits::One)},
      {"19200,ЧЕТ,8,1", true, Mode(19200, Parity::Even, 8, StopBits::One)},
      {"4800,НЕЧЕТ,8,1", true, Mode(4800, Parity::Odd, 8, StopBits::One)},
      {"9600,Even,8,1", true, Mode(9600, Parity::Even, 8, StopBits::One)},
      {"76800,M,8,1", true, Mode(76800, Parity::Mark, 8, StopBits::One)},
      {"14400,S,8,2", true, Mode(14400, Parity::Space, 8, StopBits::Two)},
      {" 19200 , E , 8 , 1 ", true, Mode(19200, Parity::Even, 8, StopBits::One)},
      {"9600,N,8,3", false, {}},
      {"9600,N,8,", false, {}},
      {"9600,N,8,1.5", false, {}},  // parsed, but no line can do it here
      {"9600,X,8,1", false, {}},
      {"9600,N", false, {}},
      {"9600", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // A new link for each case: the one before has closed the port by going out of scope,
    // otherwise this exclusive Open would fail.
    SerialLink link;
    ASSERT_EQ(link.Open("COM3"), 1);
    ASSERT_EQ(link.SetMode("1200,O,7,2"), 1);  // a known mode to compare with
    const LineMode before = line_.HostMode();
    // line_ outlives the cases and its list of changes keeps growing, so a refused text is
    // measured against the count taken here. It must add no entry at all, not even one that writes
    // the old mode back.
    const size_t changes = line_.HostModeChanges().size();
    EXPECT_EQ(link.SetMode(c.text), c.ok ? 1 : 0);
    if (c.ok) {
      EXPECT_TRUE(line_.HostMode().SameFraming(c.framing)) << DescribeLineMode(line_.HostMode());
      EXPECT_FALSE(line_.HostMode().dtr);
      EXPECT_TRUE(line_.HostMode().rts);
      EXPECT_EQ(link.LastMode(), line_.HostMode());
    } else {
      EXPECT_EQ(line_.HostMode(), before);
      EXPECT_EQ(line_.HostModeChanges().size(), changes);
    }
  }
}

TEST_F(SerialLinkOnMemoryLine, SetModeTurnsDtrOffAndRtsOn) {
  {
    auto host = line_.OpenHost();  // another program left DTR on, RTS off
    LineMode m = line_.HostMode();
    m.dtr = true;
    m.rts = false;
    // The closing brace gives up this host end; the port is exclusive, so the link could not open
    // it otherwise.
    ASSERT_TRUE(host->SetLineMode(m));
  }
  SerialLink link;
  ASSERT_EQ(link.Open("COM3"), 1);
  ASSERT_EQ(link.SetMode("19200,E,8,1"), 1);
  EXPECT_FALSE(line_.HostMode().dtr);
  EXPECT_TRUE(line_.HostMode().rts);
}

TEST_F(SerialLinkOnMemoryLine, ReadAvailableTakesOnlyWhatIsQueued) {
  SerialLink link;
  ASSERT_EQ(link.Open("COM3"), 1);
  ASSERT_EQ(link.SetMode("9600,N,8,1"), 1);
  uint8_t buf[16];
  const int64_t t0 = clock_.NowMs();
  EXPECT_EQ(link.ReadAvailable(buf, sizeof buf), 0u);
  EXPECT_EQ(clock_.NowMs(), t0);  // no waiting

  std::vector<uint8_t> sent(20);
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<uint8_t>(i + 1);
  line_.DeviceSend(sent, line_.HostMode());
  line_.DeviceSend({0x99}, line_.HostMode(), 100);  // not arrived yet
  ASSERT_EQ(link.ReadAvailable(buf, sizeof buf), 16u);
  EXPECT_EQ(std::vector<uint8_t>(buf, buf + 16), std::vector<uint8_t>(sent.begin(), sent.begin() + 16));
  // Four bytes that did not fit into the 16-byte buffer plus the delayed 0x99: bytes still on
  // their way count as pending, but the next read must not return them.
  EXPECT_EQ(line_.PendingForHost(), 5u);
  EXPECT_EQ(link.ReadAvailable(100), std::vector<uint8_t>(sent.begin() + 16, sent.end()));
  EXPECT_EQ(clock_.NowMs(), t0);
  EXPECT_TRUE(link.ReadAvailable(100).empty());
}

// Bytes that come one by one: the first firstMs from now, the others
// gapsMs[i] after the one before.
void SendSpaced(MemoryLine& line, int64_t firstMs, const std::vector<int64_t>& gapsMs) {
  // DeviceSend takes its delay from now, not from the byte before, so the gaps are summed up: a
  // first byte at 0 and gaps {1, 2, 2} give arrivals at 0, 1, 3 and 5 ms.
  int64_t at = firstMs;
  line.DeviceSend({0x10}, line.HostMode(), at);
  for (size_t i = 0; i < gapsMs.size(); ++i) {
    at += gapsMs[i];
    line.DeviceSend({static_cast<uint8_t>(0x11 + i)}, line.HostMode(), at);
  }
}

TEST_F(SerialLinkOnMemoryLine, ReadFollowsTheReadTimeouts) {
  SerialLink link;
  ASSERT_EQ(link.Open("COM3"), 1);
  uint8_t buf[8];
  struct Case {
    const char* what;
    ReadTimeouts timeouts;
    int64_t firstMs;
    std::vector<int64_t> gaps;
    size_t want;
    size_t got;
    int64_t tookMs;
  };
  // The time-outs are the interval, the total per wanted byte and the total constant. With
  // interval 2 and bytes at 0, 1, 3 and 5 ms, the read ends 2 ms after the last one, at 7. With
  // {0, 1, 3} and two bytes wanted the limit is 2 * 1 + 3 = 5 ms, so the byte due at 6 is too
  // late.
  const Case cases[] = {
      {"no time-outs: what is queued", {}, 0, {1, 1}, 8, 1, 0},
      {"interval: bytes within 2 ms belong to the read", {2, 0, 0}, 0, {1, 2, 2}, 8, 4, 7},
      {"interval: a longer pause ends it", {2, 0, 0}, 0, {2, 3}, 8, 2, 4},
      {"interval: ends when len bytes have come", {2, 0, 0}, 0, {1, 1, 1}, 3, 3, 2},
      {"total: bounds the whole read", {0, 1, 3}, 0, {6}, 2, 1, 5},
      {"total: waits for a first byte", {0, 0, 10}, 3, {}, 1, 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    link.SetReadTimeouts(c.timeouts);
    SendSpaced(line_, c.firstMs, c.gaps);
    const int64_t t0 = clock_.NowMs();
    EXPECT_EQ(link.Read(buf, c.want), c.got);
    EXPECT_EQ(clock_.NowMs() - t0, c.tookMs);
    EXPECT_EQ(buf[0], 0x10);
    // Lets the late bytes arrive so that the next line can drop them; otherwise they would be the
    // first bytes of the following case.
    clock_.SleepMs(100);
    link.ReadAvailable(buf, sizeof buf);  // what the read left
  }
  // A read that has no first byte and no total time-out returns at once,
  // whatever the interval.
  link.SetReadTimeouts({2, 0, 0});
  const int64_t t0 = clock_.NowMs();
  EXPECT_EQ(link.Read(buf, 4), 0u);
  EXPECT_EQ(clock_.NowMs(), t0);
  // The time-outs belong to the open port.
  ASSERT_EQ(link.Open("COM3"), 1);
  EXPECT_EQ(link.GetReadTimeouts(), ReadTimeouts{});
}

TEST_F(SerialLinkOnMemoryLine, ReapplyLineStateWritesTheSettingsBackUnchanged) {
  SerialLink link;
  EXPECT_EQ(link.ReapplyLineState(), 0);  // closed
  ASSERT_EQ(link.Open("COM3"), 1);
  ASSERT_EQ(link.SetMode("4800,O,7,2"), 1);
  const LineMode before = line_.HostMode();
  EXPECT_EQ(link.ReapplyLineState(), 1);
  // One change from SetMode and one from ReapplyLineState: the settings are written to the line
  // again even though nothing in them differs.
  ASSERT_EQ(line_.HostModeChanges().size(), 2u);
  EXPECT_EQ(line_.HostModeChanges().back(), before);
}

TEST_F(SerialLinkOnMemoryLine, OpenIsExclusive) {
  SerialLink first;
  SerialLink second;
  ASSERT_EQ(first.Open("COM3"), 1);
  EXPECT_EQ(second.Open("COM3"), 0);
  EXPECT_FALSE(second.IsOpen());
  EXPECT_EQ(second.SetMode("9600,N,8,1"), 0);
  EXPECT_FALSE(second.Write({1, 2}));
  EXPECT_EQ(first.Open("COM3"), 1);  // reopening closes the own handle first
  first.Close();
  EXPECT_FALSE(first.IsOpen());
  EXPECT_EQ(second.Open("COM3"), 1);
  // Open lets go of the current port before it tries the new one, so failing on the unbound COM9
  // also gives up COM3 and leaves the line without a host.
  EXPECT_EQ(second.Open("COM9"), 0);  // a failed open leaves the link closed
  EXPECT_FALSE(second.IsOpen());
  EXPECT_FALSE(line_.HostOpen());
}

TEST_F(SerialLinkOnMemoryLine, VanishedLineFailsQuietly) {
  SerialLink link;
  ASSERT_EQ(link.Open("COM3"), 1);
  ASSERT_EQ(link.SetMode("9600,N,8,1"), 1);
  line_.DeviceSend({1, 2, 3}, line_.HostMode());
  ASSERT_TRUE(link.Write({0x10, 0x20}));
  uint8_t buf[8];
  EXPECT_EQ(link.ReadAvailable(buf, 0), 0u);
  EXPECT_FALSE(link.ReadFailed());  // nothing taken is no failure
  line_.SetVanished(true);
  // The three bytes sent earlier are still unread, yet a vanished line yields none of them.
  EXPECT_EQ(link.ReadAvailable(buf, sizeof buf), 0u);
  // Told apart from a line that is merely quiet.
  EXPECT_TRUE(link.ReadFailed());
  EXPECT_FALSE(link.Write({0x30}));
  EXPECT_EQ(link.SetMode("19200,E,8,1"), 0);
  EXPECT_EQ(line_.HostBytes(), (std::vector<uint8_t>{0x10, 0x20}));
}

TEST_F(SerialLinkOnMemoryLine, ReadFailedOnlyWhenThePortCannotBeRead) {
  SerialLink link;
  uint8_t buf[8];
  EXPECT_EQ(link.ReadAvailable(buf, sizeof buf), 0u);
  EXPECT_TRUE(link.ReadFailed());  // closed
  ASSERT_EQ(link.Open("COM3"), 1);
  // The failure from the closed port does not stick: after a read on the open port ReadFailed is
  // false, even though no byte came.
  EXPECT_EQ(link.ReadAvailable(buf, sizeof buf), 0u);
  EXPECT_FALSE(link.ReadFailed());  // quiet
  line_.DeviceSend({7}, line_.HostMode());
  EXPECT_EQ(link.ReadAvailable(buf, sizeof buf), 1u);
  EXPECT_FALSE(link.ReadFailed());
}

// Two devices on one line (a transducer's service protocol and its MODBUS
// side) both see what the PC sends, and both answer on it.
TEST_F(SerialLinkOnMemoryLine, EveryDeviceOnTheLineSeesEachByte) {
  struct Echo : LineDevice {
    explicit Echo(uint8_t tag) : tag(tag) {}
    void OnByte(MemoryLine& line, uint8_t byte, const LineMode& mode) override {
      seen.push_back(byte);
      // Each device answers with its own tag, so the bytes received show who answered and in which
      // order.
      line.DeviceSend({tag}, mode);
    }
    uint8_t tag;
    std::vector<uint8_t> seen;
  };
  Echo first(0xA1);
  Echo second(0xB2);
  line_.Attach(&first);
  // AddDevice keeps the device that Attach put there. Attach further down replaces the whole set,
  // so first stays at one byte seen while second gets the next one too.
  line_.AddDevice(&second);
  SerialLink link;
  ASSERT_EQ(link.Open("COM3"), 1);
  ASSERT_TRUE(link.Write({0x42}));
  EXPECT_EQ(first.seen, std::vector<uint8_t>{0x42});
  EXPECT_EQ(second.seen, std::vector<uint8_t>{0x42});
  EXPECT_EQ(link.ReadAvailable(8), (std::vector<uint8_t>{0xA1, 0xB2}));
  // Attach puts one device on the line again.
  line_.Attach(&second);
  ASSERT_TRUE(link.Write({0x43}));
  EXPECT_EQ(first.seen.size(), 1u);
  EXPECT_EQ(second.seen.size(), 2u);
}

TEST_F(SerialLinkOnMemoryLine, RefusedBaudKeepsTheLine) {
  line_.RefuseBaud(76800);
  SerialLink link;
  ASSERT_EQ(link.Open("COM3"), 1);
  ASSERT_EQ(link.SetMode("4800,N,8,1"), 1);
  // The text itself is valid, as the mode cases show, so this refusal comes from the line. SetMode
  // must pass it on and leave 4800 in force.
  EXPECT_EQ(link.SetMode("76800,N,8,1"), 0);
  EXPECT_EQ(line_.HostMode().baud, 4800u);
}

}  // namespace
}  // namespace vqd
