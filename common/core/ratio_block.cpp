/*
 * Converts between six ratios and their packed big-endian bytes; building and parsing use the same
 * order, so values of up to 24 bits survive the round trip.
 */
#include "common/core/ratio_block.h"

namespace vqd {

std::optional<int> GetCoefficient24(const std::vector<uint8_t>& block, int offset) {
  if (offset < 0 || static_cast<size_t>(offset) + 3 > block.size()) return std::nullopt;
  const size_t p = static_cast<size_t>(offset);
  return (block[p] << 16) | (block[p + 1] << 8) | block[p + 2];
}

RatioBlock BuildRatioBlock(const RatioValues& values) {
  RatioBlock block;
  block.reserve(kRatioBlockSize);
  for (uint32_t v : values) {
    // Bits above 23 are dropped; 100000 is stored as 01 86 A0.
    block.push_back(static_cast<uint8_t>(v >> 16));
    block.push_back(static_cast<uint8_t>(v >> 8));
    block.push_back(static_cast<uint8_t>(v));
  }
  return block;
}

RatioValues ParseRatioBlock(const std::vector<uint8_t>& block) {
  RatioValues values{};
  for (size_t i = 0; i < kRatioCount; ++i) {
    const std::optional<int> k = GetCoefficient24(block, static_cast<int>(i * 3));
    // A ratio cut off by the block's end becomes 1: 17 bytes still give five stored values.
    values[i] = k ? static_cast<uint32_t>(*k) : kRatioMin;
  }
  return values;
}

RatioBlock DefaultRatioBlock() {
  RatioValues ones;
  ones.fill(kRatioMin);
  return BuildRatioBlock(ones);
}

}  // namespace vqd
