// The line settings of a device port as the configurator's main dialog shows
// them: the baud, stop-bits and parity combos of each port, their encoding
// into the port's line-mode byte and the decoding back, the MODBUS transfer
// mode that decoding sets, and the baud limit of older models.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/line_mode_byte.h"
#include "mirtal/core/combo_state.h"

namespace mirtal {

// MODBUS framing of port 1 (hidden radio group " ASCII" / " RTU").
constexpr int kTransferAscii = 0;
constexpr int kTransferRtu = 1;

// The items of the line-setting combos of both ports, in list order. The
// baud list has no "14400" although the byte has a code for it.
const std::vector<std::string>& BaudItems();      // "1200" .. "64000"
const std::vector<std::string>& StopBitsItems();  // "1", "2"
const std::vector<std::string>& ParityItems();    // "НЕТ", "ЧЕТ", "НЕЧЕТ"

// The three line-setting combos of one port.
struct LineCombos {
  ComboState baud;
  ComboState stop;
  ComboState parity;

  bool operator==(const LineCombos&) const = default;
};
// The combos as the dialog template fills them, nothing selected.
LineCombos TemplateLineCombos();

// The line-mode byte of a port from its combos and protocol code: eight data
// bits unless the protocol is MODBUS ASCII; parity on unless the parity combo
// shows "НЕТ", odd unless it shows "ЧЕТ"; two stop bits when the stop combo
// shows "2"; the baud code of the rate the baud combo shows. Combos without a
// selection read as empty texts (so an empty parity counts as odd parity and
// an empty baud gives code 0; the dialog never leaves them so).
vqd::LineModeByte EncodePortMode(const LineCombos& combos, uint8_t protocol);
// Port 2: the same, except that the Ethernet variant always gives 0xC7.
vqd::LineModeByte EncodePort2Mode(const LineCombos& combos, uint8_t protocol2, bool ethernet);

// What decoding a line-mode byte sets besides the combos: the port's
// protocol code (MODBUS RTU with eight data bits, else MODBUS ASCII) and the
// transfer mode. Both ports' decoders set the one transfer mode member.
struct LineModeDecoding {
  uint8_t protocol = 0;
  int transferMode = kTransferRtu;

  bool operator==(const LineModeDecoding&) const = default;
};
// Selects the port's combos from a line-mode byte. The baud combo selects
// the item beginning with the rate's text; for a code with no item (6, the
// 14400 the list lacks, and 0, 1, 11..15) it keeps the selection it had, so
// the next encoding writes the rate it shows. Stop bits "2" or "1"; parity
// "ЧЕТ" for bits 6..5 = 2, "НЕЧЕТ" for 3, "НЕТ" for 0 and 1.
LineModeDecoding DecodePortMode(vqd::LineModeByte mode, LineCombos& combos);
// The protocol code and transfer mode alone, without the combos.
LineModeDecoding DecodeLineModeProtocol(vqd::LineModeByte mode);

// Models below 1000 (also 0, before any device or file) cannot run 38400,
// 56000 or 64000: the combo selects "19200" instead, without a message. The
// result is the text to select, unset when the choice stands.
std::optional<std::string> LimitBaudForModel(std::string_view selectedText, int model);

}  // namespace mirtal
