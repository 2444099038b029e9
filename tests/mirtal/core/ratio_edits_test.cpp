/*
 * Checks how six ratio texts, three for voltage and then three for current, are edited, packed
 * into a block and chosen for writing. An edit changes one group of three, but its block is built
 * from all six.
 */
#include "mirtal/core/ratio_edits.h"

#include <gtest/gtest.h>

namespace mirtal {
namespace {

TEST(RatioTest, TypedRatioIsClampedIntoItsPhaseEdits) {
  struct Case {
    const char* typed;
    const char* shown;
  };
  // Digits end at the first other character, and a number too large for 64 bits still gives
  // 100000.
  const Case cases[] = {{"0", "1"},         {"", "1"},         {"-5", "1"},
                        {"250", "250"},     {"100000", "100000"}, {"100001", "100000"},
                        {"12abc", "12"},    {"99999999999999999999", "100000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const RatioTexts before = {c.typed, "7", "8", "40", "41", "42"};
    const RatioEdit v = ApplyRatioEdit(RatioKind::kVoltage, before);
    EXPECT_EQ(v.texts, (RatioTexts{c.shown, c.shown, c.shown, "40", "41", "42"}));
    const RatioTexts current = {"3", "4", "5", c.typed, "7", "8"};
    const RatioEdit i = ApplyRatioEdit(RatioKind::kCurrent, current);
    EXPECT_EQ(i.texts, (RatioTexts{"3", "4", "5", c.shown, c.shown, c.shown}));
  }
}

TEST(RatioTest, EditsBuildTheBlockFromAllSixTexts) {
  // The first text replaces both 1s, while 16777215 stays because only the edited group is
  // clamped.
  const RatioEdit e =
      ApplyRatioEdit(RatioKind::kVoltage, {"100000", "1", "1", "300", "2", "16777215"});
  EXPECT_EQ(e.block, vqd::BuildRatioBlock({100000, 100000, 100000, 300, 2, 16777215}));
  EXPECT_EQ(RatioTextsFromValues(vqd::ParseRatioBlock(e.block)),
            (RatioTexts{"100000", "100000", "100000", "300", "2", "16777215"}));
}

TEST(RatioTest, TextsRoundTripLoadedValuesOutsideTheTypedRange) {
  // 0 and 100001 lie outside 1 to 100000, so clamping in either conversion would break this.
  const vqd::RatioValues values = {1, 0, 100001, 5000, 0xABCDEF, 7};
  EXPECT_EQ(RatioValuesFromTexts(RatioTextsFromValues(values)), values);
}

TEST(RatioTest, TheBlockToWrite) {
  const RatioTexts shown = {"1", "1", "1", "1", "1", "1"};
  EXPECT_EQ(RatioBlockForWriting({}, shown), vqd::DefaultRatioBlock());
  // A block this short is ignored and the texts supply the values.
  EXPECT_EQ(RatioBlockForWriting({1, 2, 3}, {"2", "2", "2", "5", "5", "5"}),
            vqd::BuildRatioBlock({2, 2, 2, 5, 5, 5}));
  vqd::RatioBlock longer = vqd::BuildRatioBlock({9, 8, 7, 6, 5, 4});
  // With a surplus byte the block's own values still win over the texts, and the extra byte is
  // dropped.
  longer.push_back(0x55);
  EXPECT_EQ(RatioBlockForWriting(longer, shown), vqd::BuildRatioBlock({9, 8, 7, 6, 5, 4}));
}

}  // namespace
}  // namespace mirtal
