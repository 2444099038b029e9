// Settings of the transducer's two communication ports as the configurator
// shows and edits them: the line-mode byte of each port, the protocol of
// each port and the rules by which the model restricts it, the device
// address limits, the IEC 60870-5-101 field sizes and option bits, the
// wiring, the six transformation ratios and the Ethernet values.
//
// Everything here works on plain values: combo contents (items and the
// selected index), texts and numbers. The main dialog copies its controls
// into these values, calls the rule, and copies the result back; the
// enabling of controls is in port_controls.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/core/iec_options.h"
#include "common/core/line_mode_byte.h"
#include "common/core/protocol_code.h"
#include "common/core/ratio_block.h"

namespace mirtal {

// ---------------------------------------------------------------------------
// Drop-down lists

// Items and selection of a drop-down list. Reading a list without a
// selection gives the empty text; an index outside the items counts as no
// selection.
struct ComboState {
  std::vector<std::string> items;
  int selected = -1;

  ComboState() = default;
  explicit ComboState(std::vector<std::string> list, int selection = -1)
      : items(std::move(list)), selected(selection) {}

  bool HasSelection() const;
  // Text of the selected item, "" when nothing (or nothing valid) is selected.
  std::string SelectedText() const;
  // Selects the item equal to text. When none is, the selection stays as it
  // was and the result is false.
  bool Select(std::string_view text);
  // Selects the first item that begins with prefix, as the dialog's "select
  // string" does. An empty prefix matches nothing. When nothing matches, the
  // selection stays as it was and the result is false.
  bool SelectPrefix(std::string_view prefix);
  // Removes every item.
  void Clear();

  bool operator==(const ComboState&) const = default;
};

// ---------------------------------------------------------------------------
// Line settings of a port (the line-mode byte is in common/core/line_mode_byte.h)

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

// ---------------------------------------------------------------------------
// Protocol of a port


enum class DevicePort { kPort1, kPort2 };

// The last decimal digit of the model number taken as unsigned.
unsigned VariantDigit(int model);

// How a model variant restricts the protocol choice.
enum class VariantRule {
  kIecAllowed,  // digits 1, 2, 5, 6: every protocol as chosen
  kModbusOnly,  // digits 0, 3, 4, 7: IEC refused (MODBUS ASCII instead)
  kSwapped,     // digits 8, 9: IEC refused, and MODBUS ASCII or RTU gives IEC
};
VariantRule VariantRuleFor(unsigned variantDigit);  // digit taken modulo 10

// Items of the protocol combos in the dialog template (before anything
// refills them): port 1 "МЭК-101", "MODBUS ASCII", "MODBUS RTU"; port 2 the
// same and "ExtDev".
std::vector<std::string> TemplateProtocolItems(DevicePort port);

// Items that the protocol combos get when they are filled for a variant:
// RS-485 variant port 1 "МЭК-101", "MODBUS ASCII", "MODBUS RTU" and port 2
// the same and "ExtDev"; Ethernet variant port 1 those four and port 2
// "МЭК-104", "MODBUS TCP/IP".
std::vector<std::string> ProtocolItems(DevicePort port, bool ethernet);

// The item that a freshly filled combo selects for a code: 1 "МЭК-101",
// 255 "MODBUS ASCII", 0 "MODBUS RTU", 4 "ExtDev", any other code "" (no
// selection). Ethernet port 2: "МЭК-104" for 1, "MODBUS TCP/IP" otherwise.
std::string ProtocolItemForCode(DevicePort port, vqd::ProtocolCode code, bool ethernet);

// The port-1 list as the configuration-file reader refills it: "MODBUS RTU",
// "MODBUS ASCII", "МЭК-101" from the top, "ExtDev" above them in the
// Ethernet variant.
std::vector<std::string> LoadedProtocol1Items(bool ethernet);
// The text that the image parser and the file reader select for a stored
// code: 255 "MODBUS ASCII", 1 "МЭК-101", 4 "ExtDev", any other "MODBUS RTU";
// Ethernet port 2: "MODBUS TCP/IP" for 0 and 255, "МЭК-104" otherwise.
std::string LoadedProtocolText(DevicePort port, vqd::ProtocolCode code, bool ethernet);

// Outcome of a protocol chosen in a port's combo.
struct ProtocolChoice {
  vqd::ProtocolCode code = vqd::kProtocolModbusRtu;
  // Item the combo selects now (a refused choice is replaced); "" leaves the
  // selection as the user made it.
  std::string select;
  // Port 1: the new transfer mode (ASCII for code 255, RTU for code 0);
  // unset for IEC and "ExtDev", and always for port 2.
  std::optional<int> transferMode;
  // Port 2: whether the cyclic-transfer controls 1074, 1075, 1076 are
  // enabled afterwards (only the Ethernet variant with IEC 60870-5-104);
  // unset for port 1, whose choice does not touch them.
  std::optional<bool> cyclicControlsEnabled;

  bool operator==(const ProtocolChoice&) const = default;
};
// Applies the variant's rules to the text the user selected in a port's
// protocol combo (empty when the combo has no selection):
//   text contains "МЭК": code 1 for digits 1, 2, 5, 6; otherwise code 255
//     and "MODBUS ASCII" ("MODBUS TCP/IP" on the Ethernet port);
//   else contains "ASCII": code 255, except digits 8 and 9: code 1 and
//     "МЭК-101" ("МЭК-104" on the Ethernet port);
//   else: code 0 and "MODBUS RTU" ("MODBUS TCP/IP" on the Ethernet port),
//     except digits 8 and 9: as the row above.
// A text containing "ExtDev" then gives code 4 and "ExtDev" whatever the
// rows gave. Port 2 with code 1 selects "МЭК-104" (Ethernet, cyclic controls
// on) or "МЭК-101".
ProtocolChoice ChooseProtocol(DevicePort port, std::string_view selectedText,
                              unsigned variantDigit, bool ethernet);

// ---------------------------------------------------------------------------
// Device address of a port

// The last step of an address spin (the dialog's m_lastSpinStep): the spin's
// position before the step and the step, +1 or -1.
struct SpinStep {
  int position = 0;
  int delta = 0;

  bool operator==(const SpinStep&) const = default;
};

// Holds the step of a spin until the address change that the step causes
// takes it. Taking clears the record whichever port asks, so a later typed
// change uses the typed number.
class AddressSpinStep {
 public:
  void Record(DevicePort port, int positionBefore, int delta);
  // The recorded step when it was made on this port's spin; clears the
  // record in any case.
  std::optional<SpinStep> Take(DevicePort port);
  void Clear();

 private:
  std::optional<DevicePort> port_;
  SpinStep step_;
};

enum class MessageButtons { kOk, kOkCancel };

// A message box that a rule asks the dialog to show.
struct PortMessage {
  std::string text;
  std::string caption;
  MessageButtons buttons = MessageButtons::kOk;

  bool operator==(const PortMessage&) const = default;
};

inline constexpr char kErrorCaption[] = "Ошибка";

// Highest device address: 247 for MODBUS (codes 0 and 255); for IEC and
// "ExtDev" 65534 when the ASDU address is 2 bytes, else 254.
int AddressLimit(vqd::ProtocolCode protocol, int asduAddressSize);

// What the address change handler does.
struct AddressCheck {
  // New value of the address member; the dialog stores it and reloads the
  // controls. Unset: the typed value stands and the controls are left alone.
  std::optional<int> address;
  // Shown (caption "Ошибка", OK) when the address was above the limit.
  std::optional<PortMessage> message;

  bool operator==(const AddressCheck&) const = default;
};
// The address handler of a port (not called before the dialog's
// initialisation has ended). a is the edit's text as a signed integer (0
// for no number) or, when the change came from a spin step, the position
// before the step plus the step; a spin step always stores a, even past the
// spin's range. Then for MODBUS a of 0 or less silently becomes 247 and a
// above 247 shows "Адрес устройства не должен превышать 247" and becomes
// 247; for IEC and "ExtDev" a negative a silently becomes the limit (254 or
// 65534) and a above it shows the message with that limit and becomes it.
AddressCheck CheckAddress(std::string_view editText, std::optional<SpinStep> step,
                          vqd::ProtocolCode protocol, int asduAddressSize);

// Range of an address spin.
struct SpinRange {
  int min = 0;
  int max = 0;

  bool operator==(const SpinRange&) const = default;
};
// Both spins after initialisation, and spin 1 when port 1 leaves IEC.
constexpr SpinRange kModbusAddressSpinRange{0, 247};
// Both spins while port 1 runs IEC 60870-5-101: 0..65534 with a 2-byte ASDU
// address, else 0..254.
SpinRange IecAddressSpinRange(int asduAddressSize);

// ---------------------------------------------------------------------------
// Baud limit of older models

// Models below 1000 (also 0, before any device or file) cannot run 38400,
// 56000 or 64000: the combo selects "19200" instead, without a message. The
// result is the text to select, unset when the choice stands.
std::optional<std::string> LimitBaudForModel(std::string_view selectedText, int model);

// ---------------------------------------------------------------------------
// IEC 60870-5-101 settings

constexpr uint8_t kDefaultAsduAddressSize = 1;
constexpr uint8_t kDefaultIoaSize = 2;
constexpr uint8_t kDefaultCotSize = 1;
constexpr uint8_t kDefaultAsduType = 10;

const std::vector<std::string>& AsduAddressSizeItems();  // "1", "2"
const std::vector<std::string>& IoaSizeItems();          // "1", "2", "3"
const std::vector<std::string>& CotSizeItems();          // "1", "2"
const std::vector<std::string>& AsduTypeItems();         // "9", "10", "21", "34", "143"

// The number of a size or ASDU-type combo's selected text. Unset when the
// combo has no selection (empty text) or the text's number does not fit a
// byte: the member then keeps its value instead of becoming 0.
std::optional<uint8_t> ComboNumber(std::string_view selectedText);

// The ASDU-type combo each time it gets the focus: emptied, refilled with
// the five types, and the item selected before selected again ("9" when
// none was).
ComboState RefillAsduTypeCombo(const ComboState& before);

// What ApplyIec101Defaults sets: port-1 protocol IEC, transfer mode RTU,
// cell size 2, and both address spins to the IEC range. (With recompute the
// dialog then runs the cell-size handler so that the addresses follow.)
struct Iec101Defaults {
  vqd::ProtocolCode protocol1 = vqd::kProtocolIec;
  int transferMode = kTransferRtu;
  uint8_t cellSize = 2;
  SpinRange addressSpinRange;

  bool operator==(const Iec101Defaults&) const = default;
};
Iec101Defaults Iec101DefaultsFor(int asduAddressSize);

// The option bits are in common/core/iec_options.h.

// ---------------------------------------------------------------------------
// Wiring

constexpr uint8_t kWiringFourWire = 16;   // radio 1038 "4-х проводная сеть"
constexpr uint8_t kWiringThreeWire = 32;  // radio 1037 "3-х проводная сеть"
// Index in the wiring radio group (0 = three-wire, 1 = four-wire) that a
// loaded wiring byte selects: three-wire only for 32.
int WiringRadioIndex(uint8_t wiring);

// ---------------------------------------------------------------------------
// Transformation ratios

// The block itself is in common/core/ratio_block.h; the edits show the
// ratios voltage A, B, C in 1046, 1047, 1048 and current A, B, C in 1049,
// 1050, 1051.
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

// ---------------------------------------------------------------------------
// Ethernet port

constexpr uint32_t kDefaultTcpPort = 80;
constexpr uint32_t kDefaultCyclicPeriodMs = 250;

// IP address, mask and gateway as 32-bit values, first octet most
// significant (192.168.0.1 is 0xC0A80001).
uint32_t IpFromOctets(uint8_t first, uint8_t second, uint8_t third, uint8_t fourth);
std::array<uint8_t, 4> IpOctets(uint32_t ip);
// "192.168.0.1".
std::string IpToText(uint32_t ip);
// Dotted text of up to four fields; a blank or missing field is 0, a field
// above 255 counts as 255 (as the address control limits it), characters
// after a field's digits are ignored.
uint32_t IpFromText(std::string_view text);

}  // namespace mirtal
