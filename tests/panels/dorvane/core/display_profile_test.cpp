/*
 * Checks the fixed data behind the display dialog: the two quantity lists, the lookups between
 * list index and code, and the profile with its series, start values, frame sizes and line mode. A
 * series is described by its lists and by how many of their leading entries it offers.
 */
#include "panels/dorvane/core/display_profile.h"

#include <gtest/gtest.h>

namespace dorvane {
namespace {

TEST(QuantityLists, LinesOneToFourOfferEveryQuantityLinesFiveToEightNoQf) {
  const QuantityList a = QuantityListLines1to4();
  const QuantityList b = QuantityListLines5to8();
  ASSERT_EQ(a.Size(), 39);
  ASSERT_EQ(b.Size(), 36);
  ASSERT_EQ(a.names.size(), 39u);
  ASSERT_EQ(b.names.size(), 36u);
  EXPECT_EQ(a.names[0], "пусто");
  EXPECT_EQ(b.names[0], "пусто");
  EXPECT_EQ(a.codes[0], 255);
  EXPECT_EQ(b.codes[0], 255);
  for (int i = 1; i < 39; ++i) EXPECT_EQ(a.codes[static_cast<size_t>(i)], i - 1);
  // Up to "S" a code is its index less one. The three Qf codes, 26 to 28, are missing here, so the
  // later codes are the index plus two: 27 gives 29 and 35 gives 37.
  for (int i = 1; i <= 26; ++i) EXPECT_EQ(b.codes[static_cast<size_t>(i)], i - 1);
  EXPECT_EQ(b.names[26], "S");
  EXPECT_EQ(b.names[27], "f");
  EXPECT_EQ(b.codes[27], 29);
  EXPECT_EQ(b.codes[35], 37);
  EXPECT_EQ(a.names[27], "Qfa");
}

TEST(QuantityLists, IndexOfCodeFindsTheFirstEntryOrTheEmptyLine) {
  const QuantityList b = QuantityListLines5to8();
  EXPECT_EQ(b.IndexOfCode(0), 1);
  EXPECT_EQ(b.IndexOfCode(29), 27);
  EXPECT_EQ(b.IndexOfCode(255), 0);
  EXPECT_EQ(b.IndexOfCode(26), 0);  // Qfa is not offered on lines 5 to 8
  EXPECT_EQ(b.IndexOfCode(200), 0);
  EXPECT_EQ(b.CodeAt(27), 29);
  EXPECT_EQ(b.CodeAt(36), 255);
  // -1 is what a combo box without a selection reports; like an index past the end, it reads as
  // the empty line.
  EXPECT_EQ(b.CodeAt(-1), 255);
}

TEST(VqdProfile, SeriesOfferPrefixesOfBothLists) {
  const DisplayProfile& p = VqdDisplayProfile();
  struct Case {
    const char* label;
    int id;
    const char* last1to4;
    const char* last5to8;
    int values;
  };
  const Case cases[] = {
      {"VQD100", 1006, "Ucp", "Ucp", 16},
      {"VQD200", 1007, "P", "P", 20},
      {"VQD300", 1008, "DPF", "DPF", 40},
      {"VQD400", 1009, "DPF", "DPF", 40},
  };
  ASSERT_EQ(p.series.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const Case& c = cases[i];
    const DisplaySeries& s = p.series[i];
    SCOPED_TRACE(c.label);
    EXPECT_STREQ(s.label, c.label);
    EXPECT_EQ(s.radioId, c.id);
    // The item count includes the empty entry at 0: 15 items end at index 14, which is code 13,
    // "Ucp".
    EXPECT_EQ(s.lines1to4.names[static_cast<size_t>(s.items1to4 - 1)], c.last1to4);
    EXPECT_EQ(s.lines5to8.names[static_cast<size_t>(s.items5to8 - 1)], c.last5to8);
    EXPECT_EQ(s.testValues, c.values);
  }
  EXPECT_EQ(p.startSeries, 3);
  EXPECT_EQ(p.startScreen, (std::vector<panels::DisplayQuantityCode>{0, 1, 2, 3, 5, 6, 7, 8}));
  EXPECT_EQ(p.frame.Lines(), 40);
  EXPECT_EQ(p.frame.WriteFrameLength(), 130u);
  // The last code sits at byte 8 + 3 * 39 + 1 = 126, so a reply may lack the zero after it and the
  // checksum.
  EXPECT_EQ(p.frame.ReplyLengthNeeded(), 127u);
  EXPECT_EQ(vqd::DescribeLineMode(p.lineMode), "19200,E,8,1");
  EXPECT_TRUE(p.lineMode.dtr && p.lineMode.rts);
}

}  // namespace
}  // namespace dorvane
