// The ratio block: the six transformation ratios of a transducer's
// measuring inputs, as the configuration image and the configuration file
// carry them and the scale records are derived from them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace vqd {

// Six 24-bit ratios, most significant byte first: voltage phases A, B, C,
// then current phases A, B, C.
using RatioBlock = std::vector<uint8_t>;
constexpr size_t kRatioCount = 6;
constexpr size_t kRatioBlockSize = 18;
// The range the configurator lets a typed ratio take; a loaded block may
// carry any 24-bit value.
constexpr uint32_t kRatioMin = 1;
constexpr uint32_t kRatioMax = 100000;

// Offsets of the six ratios in the block.
enum RatioOffset : int { kKua = 0, kKub = 3, kKuc = 6, kKia = 9, kKib = 12, kKic = 15 };

using RatioValues = std::array<uint32_t, kRatioCount>;

// The big-endian 24-bit ratio at offset; no value when its three bytes are
// not all inside the block.
std::optional<int> GetCoefficient24(const std::vector<uint8_t>& block, int offset);

// kRatioBlockSize bytes: bits 23..16, 15..8, 7..0 of each value.
RatioBlock BuildRatioBlock(const RatioValues& values);
// The six values of a block. A block shorter than kRatioBlockSize gives 1
// for each value it does not hold in full; bytes past it are ignored.
RatioValues ParseRatioBlock(const std::vector<uint8_t>& block);
// Every ratio 1: six times 00 00 01.
RatioBlock DefaultRatioBlock();

}  // namespace vqd
