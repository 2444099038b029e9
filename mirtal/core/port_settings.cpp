/*
 * Converts between what the port controls show (combo selections and edit texts) and the stored
 * forms: line-mode byte, protocol code, address, ratio block and 32-bit IP value. Numbers in texts
 * are read by vqd::ParseLeadingInt, and each caller then applies its own range handling by
 * clamping, narrowing or refusing. No control is touched here: texts to select, limits and
 * messages go back to the caller as values. AddressSpinStep links two events: Record notes a spin
 * step, and the address change that follows passes the result of Take to CheckAddress.
 */
#include "mirtal/core/port_settings.h"

#include <algorithm>
#include <utility>

#include "common/core/format.h"
#include "common/core/text.h"

namespace mirtal {

using vqd::Contains;

namespace {

// Highest slave address on a MODBUS serial line, where 0 is the broadcast address.
constexpr long long kModbusAddressLimit = 247;

PortMessage AddressMessage(int limit) {
  return {"Адрес устройства не должен превышать " + std::to_string(limit), kErrorCaption,
          MessageButtons::kOk};
}

}  // namespace

// ---------------------------------------------------------------------------
// ComboState

bool ComboState::HasSelection() const {
  // Both members are public, so the index may be out of step with the items and is checked at each
  // read: with three items, -1 and 3 both count as no selection.
  return selected >= 0 && static_cast<size_t>(selected) < items.size();
}

std::string ComboState::SelectedText() const {
  return HasSelection() ? items[static_cast<size_t>(selected)] : std::string();
}

bool ComboState::Select(std::string_view text) {
  for (size_t i = 0; i < items.size(); ++i) {
    // Compares whole texts, so "1" does not select "1200"; of equal items the first wins.
    if (items[i] == text) {
      selected = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

bool ComboState::SelectPrefix(std::string_view prefix) {
  // Without this test an empty prefix would equal the empty substr of the first item and select
  // it.
  if (prefix.empty()) return false;
  for (size_t i = 0; i < items.size(); ++i) {
    // substr stops at the item's end, so an item shorter than the prefix compares unequal instead
    // of throwing. List order decides between several matches: "1" in the baud list picks "1200".
    if (std::string_view(items[i]).substr(0, prefix.size()) == prefix) {
      selected = static_cast<int>(i);
      return true;
    }
  }
  return false;
}

void ComboState::Clear() {
  items.clear();
  // A kept index would select an arbitrary item once the list is refilled.
  selected = -1;
}

// ---------------------------------------------------------------------------
// Line settings of a port

const std::vector<std::string>& BaudItems() {
  // Built on the first call and kept for the program's life, so the returned reference stays
  // valid; ComboState takes its own copy.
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
  return {ComboState(BaudItems()), ComboState(StopBitsItems()), ComboState(ParityItems())};
}

vqd::LineModeByte EncodePortMode(const LineCombos& combos, uint8_t protocol) {
  vqd::LineMode mode;
  // A rate the list lacks (or no number at all) gives baud code 0.
  const long long rate = vqd::ParseLeadingInt(combos.baud.SelectedText());
  // The range is checked before narrowing, since 4294968496 would otherwise wrap to 1200.
  mode.baud = rate > 0 && rate <= UINT32_MAX ? static_cast<uint32_t>(rate) : 0;
  // DecodePortMode infers the protocol from this count alone, so the two functions have to agree
  // on it.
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
  // Neither the combos nor protocol2 are read in this case.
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
  // The byte carries no protocol code. A port encoded as IEC has eight data bits and comes back as
  // MODBUS RTU, so a caller that needs the real code has to get it elsewhere.
  if (line.dataBits == 8) return {vqd::kProtocolModbusRtu, kTransferRtu};
  return {vqd::kProtocolModbusAscii, kTransferAscii};
}

// ---------------------------------------------------------------------------
// Protocol of a port

unsigned VariantDigit(int model) { return static_cast<unsigned>(model) % 10u; }

VariantRule VariantRuleFor(unsigned variantDigit) {
  // The digit is reduced again, so a whole model number works as well: 1238 counts as 8 and gives
  // kSwapped.
  switch (variantDigit % 10u) {
    case 1: case 2: case 5: case 6: return VariantRule::kIecAllowed;
    case 8: case 9: return VariantRule::kSwapped;
    default: return VariantRule::kModbusOnly;
  }
}

std::vector<std::string> TemplateProtocolItems(DevicePort port) {
  std::vector<std::string> items = {vqd::kIec101Text, vqd::kModbusAsciiText, vqd::kModbusRtuText};
  if (port == DevicePort::kPort2) items.emplace_back(vqd::kExtDevText);
  return items;
}

std::vector<std::string> ProtocolItems(DevicePort port, bool ethernet) {
  if (port == DevicePort::kPort2 && ethernet) return {vqd::kIec104Text, vqd::kModbusTcpText};
  std::vector<std::string> items = {vqd::kIec101Text, vqd::kModbusAsciiText, vqd::kModbusRtuText};
  if (port == DevicePort::kPort2 || ethernet) items.emplace_back(vqd::kExtDevText);
  return items;
}

// The result is meant for matching against ProtocolItems, so the texts of both have to stay
// identical. Code 4 on port 1 without Ethernet names an item which that list lacks;
// ComboState::Select then returns false.
std::string ProtocolItemForCode(DevicePort port, vqd::ProtocolCode code, bool ethernet) {
  if (port == DevicePort::kPort2 && ethernet) {
    return code == vqd::kProtocolIec ? vqd::kIec104Text : vqd::kModbusTcpText;
  }
  switch (code) {
    case vqd::kProtocolIec: return vqd::kIec101Text;
    case vqd::kProtocolModbusAscii: return vqd::kModbusAsciiText;
    case vqd::kProtocolModbusRtu: return vqd::kModbusRtuText;
    case vqd::kProtocolExtDev: return vqd::kExtDevText;
    default: return {};
  }
}

// The order differs from ProtocolItems, so an index must not be carried from one list to the
// other: "MODBUS RTU" is at 2 there, but here at 0, or at 1 with Ethernet. Select by text instead.
std::vector<std::string> LoadedProtocol1Items(bool ethernet) {
  std::vector<std::string> items;
  if (ethernet) items.emplace_back(vqd::kExtDevText);
  items.emplace_back(vqd::kModbusRtuText);
  items.emplace_back(vqd::kModbusAsciiText);
  items.emplace_back(vqd::kIec101Text);
  return items;
}

std::string LoadedProtocolText(DevicePort port, vqd::ProtocolCode code, bool ethernet) {
  if (port == DevicePort::kPort2 && ethernet) {
    // Code 4 counts as IEC here, while ProtocolItemForCode gives "MODBUS TCP/IP" for it.
    return vqd::IsModbusProtocol(code) ? vqd::kModbusTcpText : vqd::kIec104Text;
  }
  switch (code) {
    case vqd::kProtocolModbusAscii: return vqd::kModbusAsciiText;
    case vqd::kProtocolIec: return vqd::kIec101Text;
    case vqd::kProtocolExtDev: return vqd::kExtDevText;
    // An unknown code still yields a selectable item, unlike the empty text from
    // ProtocolItemForCode.
    default: return vqd::kModbusRtuText;
  }
}

ProtocolChoice ChooseProtocol(DevicePort port, std::string_view selectedText,
                              unsigned variantDigit, bool ethernet) {
  const bool ethernetPort = port == DevicePort::kPort2 && ethernet;
  const VariantRule rule = VariantRuleFor(variantDigit);
  const char* asciiText = ethernetPort ? vqd::kModbusTcpText : vqd::kModbusAsciiText;
  const char* rtuText = ethernetPort ? vqd::kModbusTcpText : vqd::kModbusRtuText;
  const char* iecText = ethernetPort ? vqd::kIec104Text : vqd::kIec101Text;

  ProtocolChoice choice;
  // This test comes first, so kSwapped refuses an IEC text before the branch below can turn other
  // texts into IEC. With digit 8, "МЭК-101" gives code 255 and "MODBUS ASCII" gives code 1.
  if (Contains(selectedText, "МЭК")) {
    if (rule == VariantRule::kIecAllowed) {
      // select stays empty, because the user's item already stands; port 2 fills it in further
      // down.
      choice.code = vqd::kProtocolIec;
    } else {
      choice.code = vqd::kProtocolModbusAscii;
      choice.select = asciiText;
    }
  } else if (Contains(selectedText, "ASCII") || rule == VariantRule::kSwapped) {
    // The condition above also lets RTU, TCP and empty texts in when the rule is kSwapped, hence
    // the second look at the rule.
    if (rule == VariantRule::kSwapped) {
      choice.code = vqd::kProtocolIec;
      choice.select = iecText;
    } else {
      choice.code = vqd::kProtocolModbusAscii;
      choice.select = vqd::kModbusAsciiText;
    }
  } else {
    choice.code = vqd::kProtocolModbusRtu;
    choice.select = rtuText;
  }
  // Runs after the chain to replace the RTU or IEC code that "ExtDev" got there, and before the
  // port rules, which read the final code. On port 1 transferMode therefore stays unset.
  if (Contains(selectedText, vqd::kExtDevText)) {
    choice.code = vqd::kProtocolExtDev;
    choice.select = vqd::kExtDevText;
  }

  if (port == DevicePort::kPort1) {
    if (choice.code == vqd::kProtocolModbusAscii) choice.transferMode = kTransferAscii;
    if (choice.code == vqd::kProtocolModbusRtu) choice.transferMode = kTransferRtu;
  } else {
    // Set for each port 2 choice, so leaving IEC turns the controls off again; on the RS-485
    // variant IEC leaves them off too.
    choice.cyclicControlsEnabled = false;
    if (choice.code == vqd::kProtocolIec) {
      choice.select = iecText;
      choice.cyclicControlsEnabled = ethernet;
    }
  }
  return choice;
}

// ---------------------------------------------------------------------------
// Device address of a port

void AddressSpinStep::Record(DevicePort port, int positionBefore, int delta) {
  // A second step before Take replaces the first; steps are not added up.
  port_ = port;
  step_ = {positionBefore, delta};
}

std::optional<SpinStep> AddressSpinStep::Take(DevicePort port) {
  // The record is emptied before the ports are compared, so a step made on the other port is
  // dropped rather than left for a later change.
  const std::optional<DevicePort> recorded = std::exchange(port_, std::nullopt);
  // An empty optional differs from both ports, so this also covers the case of no recorded step.
  if (recorded != port) return std::nullopt;
  return step_;
}

// step_ keeps its old numbers, which Take cannot return while port_ is empty.
void AddressSpinStep::Clear() { port_.reset(); }

int AddressLimit(vqd::ProtocolCode protocol, int asduAddressSize) {
  if (vqd::IsModbusProtocol(protocol)) {
    return static_cast<int>(kModbusAddressLimit);
  }
  // One below the largest value of the field, since 255 and 65535 are the global address in IEC
  // 60870-5-101.
  return asduAddressSize == 2 ? 65534 : 254;
}

AddressCheck CheckAddress(std::string_view editText, std::optional<SpinStep> step,
                          vqd::ProtocolCode protocol, int asduAddressSize) {
  AddressCheck check;
  long long a = vqd::ParseLeadingInt(editText);
  if (step) {
    // Added as long long, so a position at the edge of int does not overflow in the sum.
    a = static_cast<long long>(step->position) + step->delta;
    check.address = static_cast<int>(a);
  }
  const int limit = AddressLimit(protocol, asduAddressSize);
  const bool modbus = vqd::IsModbusProtocol(protocol);
  // Stepping down past the bottom wraps to the top without a message: from 1 to 247 for MODBUS,
  // from 0 to 254 for IEC with a 1-byte ASDU address. Stepping up from 247 makes 248, which shows
  // the message and stays at 247.
  if (modbus ? a <= 0 : a < 0) {
    check.address = limit;
  } else if (a > limit) {
    check.message = AddressMessage(limit);
    check.address = limit;
  }
  return check;
}

SpinRange IecAddressSpinRange(int asduAddressSize) {
  // The upper ends repeat the non-MODBUS values of AddressLimit. Change them together, or the spin
  // range and CheckAddress will disagree.
  return {0, asduAddressSize == 2 ? 65534 : 254};
}

// ---------------------------------------------------------------------------
// Baud limit of older models

std::optional<std::string> LimitBaudForModel(std::string_view selectedText, int model) {
  if (model >= 1000) return std::nullopt;
  // Matches the rate anywhere in the text; an empty text matches none and is left alone.
  if (Contains(selectedText, "38400") || Contains(selectedText, "56000") ||
      Contains(selectedText, "64000")) {
    return std::string("19200");
  }
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// IEC 60870-5-101 settings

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
  // An empty text would parse as 0, pass the range check and overwrite the member with 0.
  if (selectedText.empty()) return std::nullopt;
  const long long value = vqd::ParseLeadingInt(selectedText);
  // Checked before the cast, which would turn 256 into 0.
  if (value < 0 || value > 255) return std::nullopt;
  return static_cast<uint8_t>(value);
}

ComboState RefillAsduTypeCombo(const ComboState& before) {
  // The choice is carried over by text, not by index, so it survives a different item order in the
  // old list. "21" is found again, while "12" is not in the new list and falls back to "9".
  const std::string previous = before.SelectedText();
  ComboState after(AsduTypeItems());
  if (previous.empty() || !after.Select(previous)) after.Select("9");
  return after;
}

Iec101Defaults Iec101DefaultsFor(int asduAddressSize) {
  Iec101Defaults defaults;
  // Only the spin range depends on the argument; the other values come from the member
  // initialisers.
  defaults.addressSpinRange = IecAddressSpinRange(asduAddressSize);
  return defaults;
}

// ---------------------------------------------------------------------------
// Wiring

int WiringRadioIndex(uint8_t wiring) { return wiring == kWiringThreeWire ? 0 : 1; }

// ---------------------------------------------------------------------------
// Transformation ratios

uint32_t ClampRatio(std::string_view text) {
  const long long value = vqd::ParseLeadingInt(text);
  // Clamped while still signed: "-5" and a text without a number both become 1, where a cast first
  // would turn -5 into a huge ratio.
  return static_cast<uint32_t>(std::clamp<long long>(value, vqd::kRatioMin, vqd::kRatioMax));
}

RatioEdit ApplyRatioEdit(RatioKind kind, const RatioTexts& editTexts) {
  RatioEdit edit;
  edit.texts = editTexts;
  // Texts 0..2 are the voltage phases and 3..5 the current phases. For kCurrent with "250000" in
  // texts[3], texts 3..5 become "100000" and 0..2 stay as given.
  const size_t first = kind == RatioKind::kVoltage ? 0 : 3;
  const std::string text = std::to_string(ClampRatio(editTexts[first]));
  for (size_t i = first; i < first + 3; ++i) edit.texts[i] = text;
  // Built from the updated texts, so the block matches what the edits will show. The other kind's
  // three texts go in without clamping.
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
  // A longer block is cut to size. A shorter one, such as the empty block, is not padded but
  // ignored as a whole, and the edit texts are used unclamped.
  if (block.size() >= vqd::kRatioBlockSize) {
    return vqd::RatioBlock(block.begin(), block.begin() + vqd::kRatioBlockSize);
  }
  return vqd::BuildRatioBlock(RatioValuesFromTexts(editTexts));
}

// ---------------------------------------------------------------------------
// Ethernet port

uint32_t IpFromOctets(uint8_t first, uint8_t second, uint8_t third, uint8_t fourth) {
  // Widened before shifting, because a uint8_t is promoted to signed int and 192 << 24 exceeds its
  // range.
  return (uint32_t{first} << 24) | (uint32_t{second} << 16) | (uint32_t{third} << 8) | fourth;
}

std::array<uint8_t, 4> IpOctets(uint32_t ip) {
  // Each cast keeps the low eight bits of the shifted value: 0xC0A80001 gives 192, 168, 0, 1.
  return {static_cast<uint8_t>(ip >> 24), static_cast<uint8_t>(ip >> 16),
          static_cast<uint8_t>(ip >> 8), static_cast<uint8_t>(ip)};
}

std::string IpToText(uint32_t ip) {
  const auto o = IpOctets(ip);
  return std::to_string(o[0]) + "." + std::to_string(o[1]) + "." + std::to_string(o[2]) + "." +
         std::to_string(o[3]);
}

uint32_t IpFromText(std::string_view text) {
  std::array<uint8_t, 4> octets{};
  size_t field = 0;
  while (field < octets.size()) {
    const size_t dot = text.find('.');
    // Without a dot, find returns npos and substr takes the rest of the text as the last field.
    const std::string_view part = text.substr(0, dot);
    // Clamped before narrowing: 300 gives 255 rather than 44, and a negative field gives 0.
    octets[field] = static_cast<uint8_t>(std::clamp<long long>(vqd::ParseLeadingInt(part), 0, 255));
    ++field;
    // Fields not reached keep their initial 0, so "10.1" reads as 10.1.0.0. A fifth field is never
    // read, since the loop ends after four.
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return IpFromOctets(octets[0], octets[1], octets[2], octets[3]);
}

}  // namespace mirtal
