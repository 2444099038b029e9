// The IEC ASDU parser and the rows a poll awaits.
#include "quenor/core/iec_asdu.h"

#include <gtest/gtest.h>

#include "tests/support/net_time.h"

namespace quenor {
namespace {

using Bytes = std::vector<uint8_t>;

// Rows 0 to 2 have consecutive addresses, row 3 (0x0180) stands apart, and the four time rows come
// last. The tests below find rows by position, and as each row has size 2, row n's value starts at
// byte 2n. Keep the order and sizes when adding rows.
RowTable Rows() {
  return {{"Ua (Ua)", "0x0010", "2"}, {"Ub (Ub)", "0x0011", "2"}, {"Uc (Uc)", "0x0012", "2"},
          {"f (f)", "0x0180", "2"},   {"Время (tms)", "0x0200", "2"}, {"Время (thm)", "0x0201", "2"},
          {"Время (tmd)", "0x0202", "2"}, {"Время (ty)", "0x0203", "2"}};
}

struct Parsed {
  IecParseSetup setup;
  IecReception r;
  // The default sizes are one octet of cause, one of common address and two of object address,
  // which is how most frames below are laid out.
  explicit Parsed(IecPollMode mode = kIecPollGroup, IecAsduSizes sizes = {1, 1, 2}) {
    setup.sizes = sizes;
    setup.mode = mode;
    setup.rows = Rows();
    setup.cyclicRowCount = 3;
    // The flags and values are laid out from the setup as it is now, so a test that changes the
    // setup afterwards has to begin the reception again.
    BeginReception(setup, r);
  }
  void Parse(const Bytes& a) { ParseAsdu(a.data(), a.size(), setup, r); }
};

TEST(IecAsdu, RowFlagsLeaveOutTheTimeRowsAndAwaitRows) {
  Parsed p;
  EXPECT_EQ(p.r.values.size(), 16u);
  EXPECT_EQ(p.r.rowFlags, Bytes(4, 0));  // 8 rows less 4 time rows ("(ty)" of size 2)
  RowTable three = Rows();
  // At size 3 the "(ty)" row is awaited like a data row, while the spare row of size 0 is not: 9
  // rows less 3 time rows less 1 leave 5 flags.
  three[7].size = "3";
  three.push_back({"spare", "0x0300", "0"});
  EXPECT_EQ(IecRowFlagCount(three), 9u - 3 - 1);
}

TEST(IecAsdu, MeasuredValuesByTypeAndAddressing) {
  struct Case {
    const char* what;
    Bytes asdu;
    Bytes values;  // of rows 0..3
    uint32_t lastIoa;
  };
  // Bit 0x80 of the second octet means one address followed by consecutive objects; without it
  // each object brings its own. Type 9 objects take three bytes, value and quality, and type 21
  // only the two of the value. Values arrive low byte first and are stored high byte first. In the
  // last case five objects are announced, but one byte follows the first, so row 1 stays zero.
  const Case cases[] = {
      {"type 9, sequence from 0x10", {9, 0x83, 3, 1, 0x10, 0x00, 0x01, 0x02, 0, 0x03, 0x04, 0, 0x05, 0x06, 0},
       {0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0, 0}, 0x12},
      {"type 9, own addresses", {9, 0x02, 3, 1, 0x12, 0x00, 0x01, 0x02, 0, 0x80, 0x01, 0x0A, 0x0B, 0},
       {0, 0, 0, 0, 0x02, 0x01, 0x0B, 0x0A}, 0x180},
      {"type 21, sequence", {21, 0x82, 3, 1, 0x11, 0x00, 0x01, 0x02, 0x03, 0x04}, {0, 0, 0x02, 0x01, 0x04, 0x03, 0, 0}, 0x12},
      {"objects announced beyond the bytes are ignored", {9, 0x85, 3, 1, 0x10, 0x00, 0x01, 0x02, 0, 0x03},
       {0x02, 0x01, 0, 0, 0, 0, 0, 0}, 0x10},
  };
  for (const Case& c : cases) {
    Parsed p;
    p.Parse(c.asdu);
    EXPECT_EQ(Bytes(p.r.values.begin(), p.r.values.begin() + 8), c.values) << c.what;
    EXPECT_EQ(p.r.lastIoa, c.lastIoa) << c.what;
    EXPECT_EQ(p.r.asduCounter, 1) << c.what;
  }
}

TEST(IecAsdu, TimeTagsAndTheBatch) {
  Parsed p;
  // Type 34: CP56 with milliseconds 0x80 0x75, minute 7, hour 13.
  p.Parse({34, 2, 3, 1, 0x99, 0x00, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0,  // unknown IOA: no time
           0x80, 0x01, 0x01, 0x02, 0, 0x80, 0x75, 7, 13, 0x21, 1, 25});
  EXPECT_EQ(p.r.timeWordA, 30080);
  EXPECT_EQ(p.r.timeWordB, 13 * 256 + 7);
  // Only row 3 has come so far; rows 0 to 2 are still awaited, and the reception stays open for
  // the next ASDU.
  EXPECT_FALSE(p.r.newData);
  // Type 143 completes the batch and brings its tag after the last object.
  p.Parse({143, 0x83, 20, 1, 0x10, 0x00, 1, 0, 0, 2, 0, 0, 3, 0, 0, 0x10, 0x27, 5, 9});
  EXPECT_TRUE(p.r.newData);
  EXPECT_EQ(p.r.timeWordA, 10000);
  EXPECT_EQ(p.r.timeWordB, 9 * 256 + 5);
  EXPECT_EQ(p.r.lastDataType, 143);
  EXPECT_EQ(p.r.cause, 20);
}

TEST(IecAsdu, CauseFlagsAreMaskedAndKept) {
  Parsed p;
  // 0x47 is the negative bit 0x40 plus cause 7; only the low six bits make the cause, so 0x6F
  // below gives 47.
  p.Parse({100, 1, 0x47, 1, 0, 0, 20});  // negative activation confirmation
  EXPECT_EQ(p.r.type, 100);
  EXPECT_EQ(p.r.cause, 7);
  EXPECT_TRUE(p.r.negative);
  EXPECT_EQ(p.r.lastDataType, 4);
  p.Parse({102, 1, 0x6F, 1, 0x10, 0});
  EXPECT_EQ(p.r.cause, 47);
}

TEST(IecAsdu, AGroupInterrogationAwaitsOnlyItsGroup) {
  Parsed p;
  p.setup.group = 2;
  p.setup.groupCodes = {22, 21, 20, 23};  // Ua group 2, Ub group 1, Uc none, f group 3
  BeginReception(p.setup, p.r);
  // Flag 0 marks an awaited row and 0xFF one left out of the wait. Uc, with code 20 and no group,
  // is awaited along with group 2.
  EXPECT_EQ(p.r.rowFlags, (Bytes{0, 0xFF, 0, 0xFF}));
  p.Parse({9, 0x02, 22, 1, 0x10, 0x00, 1, 0, 0, 0x12, 0x00, 3, 0, 0});
  EXPECT_TRUE(p.r.newData);  // without the rows of groups 1 and 3
}

TEST(IecAsdu, LinkLevelModeAwaitsTheFirstBlockAndTheAddressRun) {
  Parsed p(kIecPollLinkLevel);
  // Only the first cyclicRowCount rows are awaited here, so row 3 is out from the start and one
  // ASDU with three objects completes the batch.
  EXPECT_EQ(p.r.rowFlags, (Bytes{0, 0, 0, 0xFF}));
  p.Parse({9, 0x83, 1, 1, 0x10, 0x00, 1, 0, 0, 2, 0, 0, 3, 0, 0});
  EXPECT_TRUE(p.r.newData);
  EXPECT_EQ(AddressRun(Rows()), (std::vector<bool>{true, true, true, false}));
}

TEST(IecAsdu, ThreeOctetAddressesAndClockFields) {
  Parsed p(kIecPollGroup, kIec104Sizes);
  p.Parse({9, 1, 3, 0, 1, 0, 0x80, 0x01, 0x00, 0x34, 0x12, 0});
  EXPECT_EQ(p.r.values[6], 0x12);
  EXPECT_EQ(p.r.values[7], 0x34);
  EXPECT_EQ(FindRowByIoa(0x180, Rows()), 3);
  // 0xFFFF is the answer for an address that no row has.
  EXPECT_EQ(FindRowByIoa(0x181, Rows()), 0xFFFF);
  // Saturday 7 March 2015, 10:05:30.004.
  const auto t = Cp56Time(vqd::test::Utc(2015, 3, 7, 10, 5, 30, 4));
  // 30.004 s is 30004 ms, 0x7534, sent low byte first. The fifth byte holds the weekday in its top
  // three bits and the day of the month below.
  EXPECT_EQ(Bytes(t.begin(), t.end()), (Bytes{0x34, 0x75, 5, 10, 6 * 32 + 7, 3, 15}));
  EXPECT_EQ(Cp56Time(vqd::test::Utc(2015, 3, 8, 0, 0, 0, 0))[4], 7 * 32 + 8);  // Sunday is 7
}

}  // namespace
}  // namespace quenor
