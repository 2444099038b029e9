// The simulated indicator unit and the QMX40 display unit on in-memory
// lines: what they take, what they answer and what they log.
#include "tools/sim/indicator_sim.h"

#include <gtest/gtest.h>

#include "common/core/checksum.h"
#include "common/core/clock.h"
#include "common/core/memory_line.h"
#include "common/core/serial_link.h"
#include "panels/dorvane/core/display_frames.h"
#include "panels/dorvane40/core/qmx40_profile.h"
#include "panels/talvik/core/indicator_record.h"
#include "tools/sim/display_sim.h"

namespace vqd::sim {
namespace {

// The fixture puts the indicator unit on a memory line as COM4 under a virtual clock, and its
// tests go through Exchange, which returns the raw reply frame. The QMX40 test builds the same
// chain by hand around a DisplaySim with another profile.
class IndicatorUnit : public ::testing::Test {
 protected:
  IndicatorUnit() : clockScope_(&clock_), openerScope_(&opener_) {
    opener_.Bind("COM4", &line_);
    line_.Attach(&unit_);
    EXPECT_EQ(port_.Open("COM4"), 1);
    EXPECT_EQ(port_.SetMode("19200,E,8,1"), 1);
  }
  // Returns all that came back, address and checksum included, or nothing when the unit kept
  // silent. The second that passes is virtual and costs no real time.
  std::vector<uint8_t> Exchange(uint8_t address, uint8_t function, const std::vector<uint8_t>& payload) {
    port_.Write(talvik::BuildIndicatorFrame(address, function, payload));
    clock_.SleepMs(1000);
    return port_.ReadAvailable(4096);
  }

  // Declaration order matters here: the scopes point to the clock and the opener, and port_,
  // declared last, is closed before the line and the unit go.
  VirtualClock clock_;
  ScopedClock clockScope_;
  MemoryLine line_;
  IndicatorSim unit_;
  MemoryPortOpener opener_;
  ScopedPortOpener openerScope_;
  SerialLink port_;
};

TEST_F(IndicatorUnit, StoresAWriteEchoesItAndAnswersReadsWithIt) {
  talvik::IndicatorSettings s;
  s.codes[0] = 17;
  s.name = u"Ввод 2";
  // The optional is dereferenced unchecked, so these settings must be ones the builder can encode.
  const std::vector<uint8_t> record = *talvik::BuildIndicatorRecord(s);
  EXPECT_EQ(Exchange(0x00, talvik::kFunctionWrite, record),
            talvik::BuildIndicatorFrame(0x00, talvik::kFunctionWrite, record));
  EXPECT_EQ(unit_.WritesTaken(), 1);
  EXPECT_EQ(unit_.Record(), record);
  // A read reply has the same frame shape as a write, with the read function and the stored record
  // as payload.
  EXPECT_EQ(Exchange(0x00, talvik::kFunctionRead, {}), talvik::BuildIndicatorFrame(0x00, talvik::kFunctionRead, record));
  // A request to the outputs is answered from 0x40; a write there is
  // echoed from 0x00 unless told otherwise.
  EXPECT_EQ(Exchange(0x40, talvik::kFunctionRead, {})[0], 0x40);
  EXPECT_EQ(Exchange(0x40, talvik::kFunctionWrite, record)[0], 0x00);
  unit_.Config().echoRequestAddress = true;
  EXPECT_EQ(Exchange(0x40, talvik::kFunctionWrite, record)[0], 0x40);
  bool logged = false;
  // The name is logged by the low byte of each character: U+0412 gives 0x12, shown as an escape,
  // and U+0432, U+043E and U+0434 give 0x32, 0x3E and 0x34, which print as "2>4".
  for (const std::string& line : unit_.Log()) logged |= line.find("record written at 00: lines P Ub Uc, indicator, name \"\\x122>4 2\"") != std::string::npos;
  EXPECT_TRUE(logged) << unit_.Log().front();
}

TEST_F(IndicatorUnit, SilenceMissesBadEchoesAndShortRecords) {
  // ignoreNext uses itself up: one request is lost and the next is answered. silent holds until it
  // is cleared.
  unit_.Config().ignoreNext = 1;
  EXPECT_TRUE(Exchange(0x00, talvik::kFunctionRead, {}).empty());
  EXPECT_FALSE(Exchange(0x00, talvik::kFunctionRead, {}).empty());
  unit_.Config().silent = true;
  EXPECT_TRUE(Exchange(0x00, talvik::kFunctionRead, {}).empty());
  unit_.Config().silent = false;
  unit_.Config().badEcho = true;
  const std::vector<uint8_t> record = unit_.Record();
  const std::vector<uint8_t> echo = Exchange(0x00, talvik::kFunctionWrite, record);
  EXPECT_TRUE(CheckRtuCrc(echo));
  // The bad echo has a valid checksum, so only comparing the payload, without the two bytes at
  // either end, reveals it.
  EXPECT_NE(std::vector<uint8_t>(echo.begin() + 2, echo.end() - 2), record);
  unit_.Config().shortRecord = 20;
  const std::vector<uint8_t> reply = Exchange(0x00, talvik::kFunctionRead, {});
  // 20 bytes of record plus address, function and two checksum bytes make 24.
  EXPECT_EQ(reply.size(), 24u);
  EXPECT_TRUE(CheckRtuCrc(reply));
  // A request with a bad checksum is not taken.
  std::vector<uint8_t> bad = talvik::BuildIndicatorFrame(0x00, talvik::kFunctionRead, {});
  bad.back() ^= 1;
  port_.Write(bad);
  // The count is 1 although requests went unanswered before: ignored and silenced ones are not
  // counted as refused.
  EXPECT_EQ(unit_.FramesRefused(), 1);
}

TEST(Qmx40DisplayUnit, TakesItsWriteAnswersItsReadAndLogsTheTestFrames) {
  VirtualClock clock;
  ScopedClock clockScope(&clock);
  MemoryLine line;
  // The second argument gives the same simulator class the QMX40 frame layout and line mode; the
  // port has to be set to that mode as well.
  DisplaySim unit({}, dorvane40::Qmx40DisplayProfile());
  line.Attach(&unit);
  MemoryPortOpener opener;
  opener.Bind("COM7", &line);
  ScopedPortOpener openerScope(&opener);
  SerialLink port;
  ASSERT_EQ(port.Open("COM7"), 1);
  const dorvane::DisplayProfile& p = dorvane40::Qmx40DisplayProfile();
  ASSERT_EQ(port.SetLineMode(p.lineMode), 1);
  std::vector<uint8_t> codes(24, 255);
  codes[5] = 12;
  port.Write(dorvane::BuildDisplayWriteFrame(p.frame, 2, 7, codes));
  EXPECT_EQ(unit.WritesTaken(), 1);
  EXPECT_EQ(unit.Layout().codes, codes);
  EXPECT_EQ(unit.Layout().screenCount, 2);
  bool logged = false;
  // Code 12 sits at index 5, so five dashes come before its P; places holding 255 are logged as
  // dashes.
  for (const std::string& l : unit.Log()) logged |= l.find("layout written: 2 screen(s), 7 s each; - - - - - P - -") != std::string::npos;
  EXPECT_TRUE(logged);

  port.Write(dorvane::BuildDisplayReadRequest(p.frame));
  clock.SleepMs(1000);
  const std::vector<uint8_t> reply = port.ReadAvailable(1000);
  ASSERT_EQ(reply.size(), 178u);
  EXPECT_EQ(reply[1], 0x6E);
  // The reply is read back with the layout that built the request, so the codes must survive the
  // whole round trip.
  EXPECT_EQ(dorvane::ParseDisplayReadReply(p.frame, reply)->codes, codes);

  port.Write(dorvane40::BuildQmx40TestFrame());
  ASSERT_EQ(unit.TestFrames().size(), 1u);
  // 46 registers of two bytes take 92 bytes, and 9 more surround them.
  EXPECT_EQ(unit.TestFrames()[0].length, 101u);
  EXPECT_TRUE(unit.TestFrames()[0].checksumOk);
  EXPECT_NE(unit.Log().back().find("test frame, 101 bytes (46 registers)"), std::string::npos);
}

}  // namespace
}  // namespace vqd::sim
