/*
 * Tests the packing of six ratios into an 18-byte block, three bytes each with the high byte
 * first, and the two ways of reading it back. ParseRatioBlock returns all six values and puts one
 * where bytes are missing, while GetCoefficient24 reads a single value at a byte offset and
 * returns nullopt when its three bytes are not all in the block.
 */
#include "common/core/ratio_block.h"

#include <gtest/gtest.h>

namespace vqd {
namespace {

TEST(RatioBlock, SixBigEndian24BitValues) {
  // 100000 is 0x0186A0, stored as 01 86 A0; 16777215 is the largest value 24 bits can hold.
  const RatioBlock block = BuildRatioBlock({100000, 1, 1, 300, 2, 16777215});
  const RatioBlock expected = {0x01, 0x86, 0xA0, 0x00, 0x00, 0x01, 0x00, 0x00, 0x01,
                               0x00, 0x01, 0x2C, 0x00, 0x00, 0x02, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(block, expected);
  EXPECT_EQ(ParseRatioBlock(block), (RatioValues{100000, 1, 1, 300, 2, 16777215}));
  const int offsets[] = {kKua, kKub, kKuc, kKia, kKib, kKic};
  const int values[] = {100000, 1, 1, 300, 2, 16777215};
  for (size_t i = 0; i < kRatioCount; ++i) EXPECT_EQ(GetCoefficient24(block, offsets[i]), values[i]) << i;
}

TEST(RatioBlock, RoundTripKeepsValuesOutsideTheTypedRange) {
  // Neither 0 nor 100001 is clipped or replaced on the way.
  const RatioValues values = {1, 0, 100001, 5000, 0xABCDEF, 7};
  EXPECT_EQ(ParseRatioBlock(BuildRatioBlock(values)), values);
  // Only 24 bits of each value are kept.
  EXPECT_EQ(ParseRatioBlock(BuildRatioBlock({0x1000001, 1, 1, 1, 1, 1}))[0], 1u);
}

TEST(RatioBlock, ShortBlocksGiveOneForMissingValues) {
  RatioBlock full = BuildRatioBlock({10, 20, 30, 40, 50, 60});
  struct Case {
    size_t size;
    RatioValues values;
  };
  // Only whole triples count: 8 bytes hold two values, and the two bytes left over are ignored, so
  // the third value is one.
  const Case cases[] = {
      {0, {1, 1, 1, 1, 1, 1}},        {2, {1, 1, 1, 1, 1, 1}},
      {3, {10, 1, 1, 1, 1, 1}},       {8, {10, 20, 1, 1, 1, 1}},
      {17, {10, 20, 30, 40, 50, 1}},  {18, {10, 20, 30, 40, 50, 60}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    const std::vector<uint8_t> block(full.begin(), full.begin() + static_cast<long>(c.size));
    EXPECT_EQ(ParseRatioBlock(block), c.values);
  }
  full.push_back(0xFF);  // bytes past the block are not part of it
  EXPECT_EQ(ParseRatioBlock(full), (RatioValues{10, 20, 30, 40, 50, 60}));
}

TEST(RatioBlock, Coefficient24OutsideTheBlock) {
  const RatioBlock block = DefaultRatioBlock();
  EXPECT_EQ(GetCoefficient24(block, 15), 1);
  // Offset 16 would need bytes 16 to 18, but the last byte is 17.
  EXPECT_EQ(GetCoefficient24(block, 16), std::nullopt);
  EXPECT_EQ(GetCoefficient24(block, -1), std::nullopt);
  EXPECT_EQ(GetCoefficient24({}, 0), std::nullopt);
}

TEST(RatioBlock, DefaultIsEveryRatioOne) {
  EXPECT_EQ(DefaultRatioBlock(), (RatioBlock{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}));
}

}  // namespace
}  // namespace vqd
