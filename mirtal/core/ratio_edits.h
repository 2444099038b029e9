// The six transformation-ratio edits of the configurator's main dialog:
// clamping a typed ratio into its phase edits, building the ratio block
// from the edit texts and the texts from a block, and the block that an
// image or a file stores. The block itself is in common/core/ratio_block.h.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/core/ratio_block.h"

namespace mirtal {

// The texts of the six edits: voltage phases A, B, C (1046, 1047, 1048),
// current phases A, B, C (1049, 1050, 1051).
using RatioTexts = std::array<std::string, vqd::kRatioCount>;

// A typed ratio: the text's integer clamped to 1..100000 (no message).
uint32_t ClampRatio(std::string_view text);

enum class RatioKind { kVoltage, kCurrent };

// The kill-focus handler of a ratio edit: the typed phase-A text (texts[0]
// for the voltage, texts[3] for the current) is clamped, its two hidden
// phase edits get the same text, and the block is built from all six edits.
struct RatioEdit {
  RatioTexts texts;
  vqd::RatioBlock block;

  bool operator==(const RatioEdit&) const = default;
};
RatioEdit ApplyRatioEdit(RatioKind kind, const RatioTexts& editTexts);

// The integer of each text; values are used as they are (a loaded image may
// carry any 24-bit value in the hidden edits).
vqd::RatioValues RatioValuesFromTexts(const RatioTexts& texts);
// Decimal texts of the six values, for the six ratio edits.
RatioTexts RatioTextsFromValues(const vqd::RatioValues& values);
// The block to store in an image or a file: the first 18 bytes of block,
// or, when it holds fewer, the block built from the six ratio edits.
vqd::RatioBlock RatioBlockForWriting(const vqd::RatioBlock& block, const RatioTexts& editTexts);

}  // namespace mirtal
