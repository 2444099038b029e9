// The poll cycle's planning: the requests over runs of addresses, the end of
// a pass, the IEC block lists and the shortest poll period.
#include "quenor/core/poll_plan.h"

#include <gtest/gtest.h>

namespace quenor {
namespace {

RowTable Rows(std::initializer_list<MonitorRow> rows) { return RowTable(rows); }

// The requests that n plans in a row make: (start, count) each.
std::vector<std::pair<uint32_t, uint16_t>> Requests(const RowTable& rows, int n, bool iec = false, uint32_t last = 0) {
  std::vector<std::pair<uint32_t, uint16_t>> out;
  RequestPlan plan;
  std::vector<uint32_t> starts;
  for (int i = 0; i < n; ++i) {
    PlanNextRequest(rows, iec, last, starts, plan);
    out.emplace_back(plan.start, plan.count);
  }
  return out;
}

using Reqs = std::vector<std::pair<uint32_t, uint16_t>>;

TEST(PollPlan, RequestsFollowTheRunsOfAddresses) {
  const RowTable rows = Rows({{"(Ua)", "0x0100", "2"}, {"(Ub)", "0x0101", "2"}, {"(Uc)", "0x0102", "2"},
                              {"(Ia)", "0x0200", "2"}, {"(Ib)", "0x0201", "2"}});
  EXPECT_EQ(Requests(rows, 3), (Reqs{{0x100, 3}, {0x200, 2}, {0x100, 3}}));

  // Rows of size 0 break a run and are never asked for.
  const RowTable gaps = Rows({{"(Ua)", "0x0000", "0"}, {"(Ub)", "0x0001", "2"}, {"(Uc)", "0x0002", "0"},
                              {"(Ia)", "0x0003", "2"}});
  EXPECT_EQ(Requests(gaps, 3), (Reqs{{1, 1}, {3, 1}, {1, 1}}));

  // The "Время (tms)" row is read only as part of the run before it.
  const RowTable apart = Rows({{"(Ua)", "0x0000", "2"}, {"(Ia)", "0x0001", "2"}, {"Время (tms)", "0x0040", "2"},
                               {"Время (thm)", "0x0041", "2"}});
  EXPECT_EQ(Requests(apart, 2), (Reqs{{0, 2}, {0, 2}}));
  const RowTable joined = Rows({{"(Ua)", "0x0000", "2"}, {"Время (tms)", "0x0001", "2"}, {"Время (thm)", "0x0002", "2"}});
  EXPECT_EQ(Requests(joined, 1), (Reqs{{0, 3}}));

  RequestPlan untouched{7, 7, 7};
  std::vector<uint32_t> none;
  PlanNextRequest({}, false, 0, none, untouched);
  EXPECT_EQ(untouched, (RequestPlan{7, 7, 7}));
}

TEST(PollPlan, IecContinuesAfterTheLastObject) {
  const RowTable rows = Rows({{"(Ua)", "0x0001", "2"}, {"(Ub)", "0x0002", "2"}, {"(Ia)", "0x0010", "2"},
                              {"(Ib)", "0x0011", "2"}});
  EXPECT_EQ(Requests(rows, 1, true, 0x0002), (Reqs{{0x10, 2}}));
  EXPECT_EQ(Requests(rows, 1, true, 0x0011), (Reqs{{0x01, 2}}));  // the last row: from the top
  EXPECT_EQ(Requests(rows, 1, true, 0x0099), (Reqs{{0x01, 2}}));  // none: from the top
}

TEST(PollPlan, BlockStartsOfTheReadMode) {
  const RowTable rows = Rows({{"(Ua)", "0x0001", "2"}, {"(Ub)", "0x0005", "2"}, {"(Uc)", "0x0002", "2"},
                              {"(Ia)", "0x0006", "2"}, {"Время (tms)", "0x0020", "2"}});
  std::vector<uint32_t> starts = PlanReadBlockStarts(rows);
  EXPECT_EQ(starts, (std::vector<uint32_t>{1, 0x01, 0x05}));
  // The read mode asks for the starts in turn, one object each.
  RequestPlan plan;
  std::vector<uint32_t> seen;
  for (int i = 0; i < 3; ++i) {
    PlanNextRequest(rows, false, 0, starts, plan);
    seen.push_back(plan.start);
    EXPECT_EQ(plan.count, 1);
    EXPECT_EQ(plan.cursor, 0u);
  }
  EXPECT_EQ(seen, (std::vector<uint32_t>{0x01, 0x05, 0x01}));
  EXPECT_TRUE(PlanReadBlockStarts({}).empty());

  // Exactly two entries: the request loses the table's time and empty rows.
  const RowTable timed = Rows({{"(Ua)", "0x0001", "2"}, {"(Ub)", "0x0002", "0"}, {"Время (ty)", "0x0003", "2"}});
  std::vector<uint32_t> two = {1, 0x01};
  RequestPlan p;
  PlanNextRequest(timed, false, 0, two, p);
  EXPECT_EQ(p.count, 0);  // 1 row, less 4 for a 2-byte year and 1 empty row, not below 0
}

TEST(PollPlan, ContiguousRowsOfTheLinkMode) {
  const RowTable rows = Rows({{"(Ua)", "0x0001", "2"}, {"(Ub)", "0x0002", "2"}, {"(Ia)", "0x0007", "2"},
                              {"(Uc)", "0x0003", "2"}, {"Время (tms)", "0x0020", "2"}});
  PresentFlags present = AllPresent();
  MarkContiguousRows(rows, present);
  EXPECT_EQ(present[kQIa], 0);
  EXPECT_EQ(present[kQUc], 1);
  EXPECT_EQ(present[kQUa], 1);
}

TEST(PollPlan, DataBytesOfABlock) {
  const RowTable rows = Rows({{"(Ua)", "0x0000", "2"}, {"(f)", "0x0001", "4"}, {"(Wp+)", "0x0002", "5"}});
  EXPECT_EQ(BlockDataBytes(rows, {0, 3, 3}), 11u);
  EXPECT_EQ(BlockDataBytes(rows, {1, 2, 3}), 9u);
}

TEST(PollPlan, EndOfAPass) {
  const RowTable rows(6, {"(Ua)", "0x0000", "2"});
  // The last row reached, 3 rows earlier for an IEC 60870-5-101 device.
  EXPECT_TRUE(PassComplete(rows, 0, {0, 2, 6}, {0, 2, 2}));
  EXPECT_FALSE(PassComplete(rows, 0, {0, 2, 3}, {0, 2, 5}));
  EXPECT_TRUE(PassComplete(rows, 1, {0, 2, 3}, {0, 2, 5}));
  // The next request starts over before the rows were all reached.
  EXPECT_TRUE(PassComplete(rows, 0, {0, 2, 4}, {0, 2, 2}));
  EXPECT_TRUE(PassComplete(rows, 0, {0, 2, 2}, {0, 2, 2}));
}

TEST(PollPlan, LastRegisterIsTheLastRowBeforeTheTimeRows) {
  EXPECT_EQ(LastRegister(Rows({{"(Ua)", "0x0001", "2"}, {"(Ia)", "0x0004", "2"}, {"Время (tms)", "0x0020", "2"},
                               {"Время (ty)", "0x0021", "3"}})),
            4u);
  EXPECT_EQ(LastRegister(Rows({{"Время (tms)", "0x0020", "2"}})), 0u);
  EXPECT_EQ(YearRowAllowance(Rows({{"Время (ty)", "0x0021", "3"}})), 3u);
  EXPECT_EQ(YearRowAllowance(Rows({{"Время (ty)", "0x0021", "2"}})), 4u);
  EXPECT_EQ(YearRowAllowance(Rows({{"(Ua)", "0x0001", "2"}})), 0u);
}

TEST(PollPlan, ClockWriteGoesToTheLastMillisecondRow) {
  EXPECT_FALSE(FindClockWrite(Rows({{"(Ua)", "0x0000", "2"}, {"Время (thm)", "0x0001", "2"}})));
  const auto three = FindClockWrite(Rows({{"Время (tms)", "0x0010", "2"}, {"Время (tms)", "0x0020", "2"},
                                          {"Время (ty)", "0x0021", "3"}}));
  ASSERT_TRUE(three);
  EXPECT_EQ(three->reg, 0x20u);
  EXPECT_EQ(three->registers, 3);
  EXPECT_EQ(three->bytes, 7);
  const auto four = FindClockWrite(Rows({{"Время (tmd)", "0x0004", "2"}, {"Время (tms)", "0x0002", "2"}}));
  ASSERT_TRUE(four);
  EXPECT_EQ(four->reg, 2u);
  EXPECT_EQ(four->registers, 4);
  EXPECT_EQ(four->bytes, 8);
}

TEST(PollPlan, MinimumPollPeriod) {
  struct Case {
    size_t rows;
    const char* baud;
    bool ascii;
    uint32_t minimum;
  };
  const Case cases[] = {
      {12, "9600", false, 100}, {60, "9600", true, 350}, {60, "1200", false, 1250}, {33, "19200", false, 100},
      {33, "19200", true, 150},
  };
  for (const Case& c : cases) {
    uint32_t minimum = 0;
    ASSERT_TRUE(MinimumPollPeriod(c.rows, c.baud, c.ascii, minimum));
    EXPECT_EQ(minimum, c.minimum) << c.rows << " " << c.baud;
  }
  uint32_t kept = 150;
  for (const char* baud : {"", "0", "abc", "-9600"}) {
    EXPECT_FALSE(MinimumPollPeriod(12, baud, false, kept)) << baud;
    EXPECT_EQ(kept, 150u);
  }
}

}  // namespace
}  // namespace quenor
