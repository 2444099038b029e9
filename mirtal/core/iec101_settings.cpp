/*
 * Supplies the item lists of the IEC 60870-5-101 combos, reads a combo's text back as a byte and
 * builds the states that a refill or a switch to the protocol starts from.
 */
#include "mirtal/core/iec101_settings.h"

#include "common/core/format.h"

namespace mirtal {

const std::vector<std::string>& AsduAddressSizeItems() {
  static const std::vector<std::string> items = {"1", "2"};
  return items;
}

const std::vector<std::string>& IoaSizeItems() {
  static const std::vector<std::string> items = {"1", "2", "3"};
  return items;
}

const std::vector<std::string>& CotSizeItems() {
  static const std::vector<std::string> items = {"1", "2"};
  return items;
}

const std::vector<std::string>& AsduTypeItems() {
  static const std::vector<std::string> items = {"9", "10", "21", "34", "143"};
  return items;
}

std::optional<uint8_t> ComboNumber(std::string_view selectedText) {
  if (selectedText.empty()) return std::nullopt;
  const long long value = vqd::ParseLeadingInt(selectedText);
  // Checked before the cast, which would turn 256 into a plausible 0.
  if (value < 0 || value > 255) return std::nullopt;
  return static_cast<uint8_t>(value);
}

ComboState RefillAsduTypeCombo(const ComboState& before) {
  const std::string previous = before.SelectedText();
  ComboState after(AsduTypeItems());
  // "9" also replaces a previous text that is not among the five types.
  if (previous.empty() || !after.Select(previous)) after.Select("9");
  return after;
}

Iec101Defaults Iec101DefaultsFor(int asduAddressSize) {
  Iec101Defaults defaults;
  // Only the spin range depends on the size; the other values are the struct's initialisers.
  defaults.addressSpinRange = IecAddressSpinRange(asduAddressSize);
  return defaults;
}

}  // namespace mirtal
