/*
 * Converts the six ratio texts to numbers and to the stored block, and back. An edit passes
 * ClampRatio, is copied to all three phases of its kind, and then the whole set of six texts is
 * turned into a new block.
 */
#include "mirtal/core/ratio_edits.h"

#include <algorithm>

#include "common/core/format.h"

namespace mirtal {

uint32_t ClampRatio(std::string_view text) {
  const long long value = vqd::ParseLeadingInt(text);
  return static_cast<uint32_t>(std::clamp<long long>(value, vqd::kRatioMin, vqd::kRatioMax));
}

RatioEdit ApplyRatioEdit(RatioKind kind, const RatioTexts& editTexts) {
  RatioEdit edit;
  edit.texts = editTexts;
  const size_t first = kind == RatioKind::kVoltage ? 0 : 3;
  const std::string text = std::to_string(ClampRatio(editTexts[first]));
  // The other kind's three texts stay untouched and unclamped. A typed "0" for the current becomes
  // "1" in texts 3 to 5.
  for (size_t i = first; i < first + 3; ++i) edit.texts[i] = text;
  edit.block = vqd::BuildRatioBlock(RatioValuesFromTexts(edit.texts));
  return edit;
}

vqd::RatioValues RatioValuesFromTexts(const RatioTexts& texts) {
  vqd::RatioValues values{};
  for (size_t i = 0; i < vqd::kRatioCount; ++i) {
    // The low 32 bits of the integer, of which the block keeps 24.
    values[i] = static_cast<uint32_t>(vqd::ParseLeadingInt(texts[i]));
  }
  return values;
}

RatioTexts RatioTextsFromValues(const vqd::RatioValues& values) {
  RatioTexts texts;
  for (size_t i = 0; i < vqd::kRatioCount; ++i) texts[i] = std::to_string(values[i]);
  return texts;
}

vqd::RatioBlock RatioBlockForWriting(const vqd::RatioBlock& block, const RatioTexts& editTexts) {
  // A longer block is cut, a shorter one is rebuilt whole instead of being padded.
  if (block.size() >= vqd::kRatioBlockSize) {
    return vqd::RatioBlock(block.begin(), block.begin() + vqd::kRatioBlockSize);
  }
  return vqd::BuildRatioBlock(RatioValuesFromTexts(editTexts));
}

}  // namespace mirtal
