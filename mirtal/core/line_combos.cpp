/*
 * Translates between the three line-setting combos of a port and its line-mode byte. Encoding
 * reads the selected texts into a vqd::LineMode and packs it; decoding unpacks the byte, moves the
 * combo selections and derives protocol and transfer mode from the data bits. The lists and the
 * comparisons share the same texts, so an item's wording must change in both places.
 */
#include "mirtal/core/line_combos.h"

#include <cstdint>

#include "common/core/format.h"
#include "common/core/protocol_code.h"
#include "common/core/text.h"

namespace mirtal {

using vqd::Contains;

const std::vector<std::string>& BaudItems() {
  static const std::vector<std::string> items = {"1200",  "2400",  "4800",  "9600",
                                                 "19200", "38400", "56000", "64000"};
  return items;
}

const std::vector<std::string>& StopBitsItems() {
  static const std::vector<std::string> items = {"1", "2"};
  return items;
}

const std::vector<std::string>& ParityItems() {
  static const std::vector<std::string> items = {vqd::kParityNoneText, vqd::kParityEvenText,
                                                 vqd::kParityOddText};
  return items;
}

LineCombos TemplateLineCombos() {
  // The three members have the same type, so the compiler would not notice a wrong order; it must
  // stay baud, stop, parity as in LineCombos.
  return {ComboState(BaudItems()), ComboState(StopBitsItems()), ComboState(ParityItems())};
}

vqd::LineModeByte EncodePortMode(const LineCombos& combos, uint8_t protocol) {
  vqd::LineMode mode;
  // A rate the list lacks (or no number at all) gives baud code 0.
  const long long rate = vqd::ParseLeadingInt(combos.baud.SelectedText());
  // The range is checked in long long, before the cast could wrap a large number into a
  // valid-looking rate.
  mode.baud = rate > 0 && rate <= UINT32_MAX ? static_cast<uint32_t>(rate) : 0;
  mode.dataBits = protocol == vqd::kProtocolModbusAscii ? 7 : 8;
  const std::string parity = combos.parity.SelectedText();
  if (parity == vqd::kParityNoneText) {
    mode.parity = vqd::Parity::None;
  } else {
    mode.parity = parity == vqd::kParityEvenText ? vqd::Parity::Even : vqd::Parity::Odd;
  }
  mode.stopBits = combos.stop.SelectedText() == "2" ? vqd::StopBits::Two : vqd::StopBits::One;
  return vqd::EncodeLineMode(mode);
}

vqd::LineModeByte EncodePort2Mode(const LineCombos& combos, uint8_t protocol2, bool ethernet) {
  // Decided before the combos are read, so their selections have no effect on an Ethernet port.
  if (ethernet) return vqd::kPort2DefaultLineMode;
  return EncodePortMode(combos, protocol2);
}

LineModeDecoding DecodePortMode(vqd::LineModeByte mode, LineCombos& combos) {
  const vqd::LineMode line = vqd::DecodeLineMode(mode);
  // An empty text (a code without a rate) matches no item: the combo keeps
  // the rate it showed.
  combos.baud.SelectPrefix(line.baud == 0 ? std::string() : std::to_string(line.baud));
  combos.stop.SelectPrefix(line.stopBits == vqd::StopBits::Two ? "2" : "1");
  combos.parity.SelectPrefix(vqd::ParityWord(line.parity));
  return DecodeLineModeProtocol(mode);
}

LineModeDecoding DecodeLineModeProtocol(vqd::LineModeByte mode) {
  // The data bits are the only trace of the protocol in the byte, so a port encoded with any
  // protocol other than MODBUS ASCII decodes as MODBUS RTU.
  if (vqd::DecodeLineMode(mode).dataBits == 8) return {vqd::kProtocolModbusRtu, kTransferRtu};
  return {vqd::kProtocolModbusAscii, kTransferAscii};
}

std::optional<std::string> LimitBaudForModel(std::string_view selectedText, int model) {
  // The limit starts below 1000: model 999 with "38400" gets "19200", model 1000 keeps its choice.
  if (model >= 1000) return std::nullopt;
  if (Contains(selectedText, "38400") || Contains(selectedText, "56000") ||
      Contains(selectedText, "64000")) {
    return std::string("19200");
  }
  return std::nullopt;
}

}  // namespace mirtal
