/*
 * Checks the value rules behind the port settings: combo selections, the line-mode byte, protocol
 * choice, device addresses, the baud limit, IEC fields, wiring, ratios and IP addresses. The
 * functions take texts, numbers or combo states and return plain results, mostly with an empty
 * optional for "nothing to change", so no dialog is needed. Out-of-range input is usually replaced
 * by a limit rather than reported as an error, and the tables pin down which limit and whether a
 * message goes with it. State between calls exists only in ComboState and in AddressSpinStep,
 * whose recorded step is used up by the next Take.
 */
#include "mirtal/core/port_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mirtal {
namespace {

// ---------------------------------------------------------------------------
// Combo contents

TEST(ComboStateTest, NoSelectionReadsAsEmptyText) {
  // Built without an index, a combo starts with no selection even though it has items.
  ComboState combo({"a", "b"});
  EXPECT_FALSE(combo.HasSelection());
  EXPECT_EQ(combo.SelectedText(), "");
  // Valid indexes here are 0 and 1. The member can be set to any number, so the range is checked
  // when the text is read.
  combo.selected = 2;  // past the items
  EXPECT_EQ(combo.SelectedText(), "");
  combo.selected = -7;
  EXPECT_EQ(combo.SelectedText(), "");
  ComboState empty;
  // Index 0 is out of range as well when there are no items.
  empty.selected = 0;
  EXPECT_EQ(empty.SelectedText(), "");
}

TEST(ComboStateTest, SelectPrefixTakesFirstMatchAndKeepsSelectionOtherwise) {
  ComboState combo({"МЭК-101", "MODBUS ASCII", "MODBUS RTU"}, 0);
  // Two items begin with "MODBUS"; the one at index 1 comes first and wins over index 2.
  EXPECT_TRUE(combo.SelectPrefix("MODBUS"));
  EXPECT_EQ(combo.SelectedText(), "MODBUS ASCII");
  EXPECT_FALSE(combo.SelectPrefix("ExtDev"));
  EXPECT_EQ(combo.SelectedText(), "MODBUS ASCII");
  // Every text begins with the empty prefix, so without a rule of its own this call would move the
  // selection to index 0.
  EXPECT_FALSE(combo.SelectPrefix(""));
  EXPECT_EQ(combo.selected, 1);
  EXPECT_FALSE(combo.Select("MODBUS"));  // exact only
  EXPECT_TRUE(combo.Select("MODBUS RTU"));
  EXPECT_EQ(combo.selected, 2);
}

// ---------------------------------------------------------------------------
// Line-mode byte

LineCombos Selected(const std::string& baud, const std::string& stop, const std::string& parity) {
  // Starting from the template items means that a text can be selected only if the dialog really
  // offers it.
  LineCombos c = TemplateLineCombos();
  EXPECT_TRUE(c.baud.Select(baud)) << baud;
  EXPECT_TRUE(c.stop.Select(stop)) << stop;
  EXPECT_TRUE(c.parity.Select(parity)) << parity;
  return c;
}

struct EncodeCase {
  const char* baud;
  const char* stop;
  const char* parity;
  uint8_t protocol;
  uint8_t expected;
};

// The byte is a sum of fields. For 2400, even, two stop bits and MODBUS ASCII it is 0x40 + 0x10 +
// 3 = 0x53; RTU, IEC and ExtDev add 0x80, which is why the three 19200 rows share 0xC7.
TEST(LineModeTest, EncodesFromCombos) {
  const EncodeCase cases[] = {
      {"9600", "2", "НЕТ", vqd::kProtocolModbusAscii, 0x15},   // port 1 default
      {"19200", "1", "ЧЕТ", vqd::kProtocolExtDev, 0xC7},       // ExtDev line
      {"19200", "1", "ЧЕТ", vqd::kProtocolModbusRtu, 0xC7},
      {"19200", "1", "ЧЕТ", vqd::kProtocolIec, 0xC7},
      {"9600", "1", "НЕЧЕТ", vqd::kProtocolModbusRtu, 0xE5},
      {"1200", "1", "НЕТ", vqd::kProtocolModbusRtu, 0x82},
      {"2400", "2", "ЧЕТ", vqd::kProtocolModbusAscii, 0x53},
      {"4800", "1", "НЕТ", vqd::kProtocolModbusRtu, 0x84},
      {"38400", "1", "НЕТ", vqd::kProtocolModbusRtu, 0x88},
      {"56000", "1", "НЕТ", vqd::kProtocolModbusRtu, 0x89},
      {"64000", "2", "НЕЧЕТ", vqd::kProtocolModbusRtu, 0xFA},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.baud) + " " + c.stop + " " + c.parity);
    EXPECT_EQ(EncodePortMode(Selected(c.baud, c.stop, c.parity), c.protocol), c.expected);
    // On a serial port 2 the encoding has to agree with that of port 1, so the same expected byte
    // serves both calls.
    EXPECT_EQ(EncodePort2Mode(Selected(c.baud, c.stop, c.parity), c.protocol, false), c.expected);
  }
}

// The second call passes combos with no items at all: on Ethernet the result must not depend on
// them.
TEST(LineModeTest, EthernetPort2IsAlways0xC7) {
  EXPECT_EQ(EncodePort2Mode(Selected("1200", "2", "НЕТ"), vqd::kProtocolModbusAscii, true), 0xC7);
  EXPECT_EQ(EncodePort2Mode(LineCombos{}, vqd::kProtocolModbusRtu, true), 0xC7);
}

// The mode is the input; the three texts are read from the combos afterwards, and the last two
// fields from the returned decoding.
struct DecodeCase {
  uint8_t mode;
  const char* baud;
  const char* stop;
  const char* parity;
  uint8_t protocol;
  int transferMode;
};

// The byte holds one bit for the protocol, so decoding can tell only MODBUS RTU (bit 7 set) from
// MODBUS ASCII. IEC and ExtDev, which encode with the same bit, come back as RTU.
TEST(LineModeTest, DecodesIntoCombos) {
  const DecodeCase cases[] = {
      {0xC7, "19200", "1", "ЧЕТ", vqd::kProtocolModbusRtu, kTransferRtu},     // port 2 default
      {0x15, "9600", "2", "НЕТ", vqd::kProtocolModbusAscii, kTransferAscii},  // port 1 default
      {0xE5, "9600", "1", "НЕЧЕТ", vqd::kProtocolModbusRtu, kTransferRtu},
      {0xA5, "9600", "1", "НЕТ", vqd::kProtocolModbusRtu, kTransferRtu},  // odd bit without parity
      {0x02, "1200", "1", "НЕТ", vqd::kProtocolModbusAscii, kTransferAscii},
      {0x53, "2400", "2", "ЧЕТ", vqd::kProtocolModbusAscii, kTransferAscii},
      {0x84, "4800", "1", "НЕТ", vqd::kProtocolModbusRtu, kTransferRtu},
      {0x88, "38400", "1", "НЕТ", vqd::kProtocolModbusRtu, kTransferRtu},
      {0x99, "56000", "2", "НЕТ", vqd::kProtocolModbusRtu, kTransferRtu},
      {0x7A, "64000", "2", "НЕЧЕТ", vqd::kProtocolModbusAscii, kTransferAscii},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode 0x" << std::hex << int{c.mode});
    // Fresh combos for each row, since a rate without an item would otherwise leave the previous
    // row's selection in place.
    LineCombos combos = TemplateLineCombos();
    const LineModeDecoding d = DecodePortMode(c.mode, combos);
    EXPECT_EQ(combos.baud.SelectedText(), c.baud);
    EXPECT_EQ(combos.stop.SelectedText(), c.stop);
    EXPECT_EQ(combos.parity.SelectedText(), c.parity);
    EXPECT_EQ(d.protocol, c.protocol);
    EXPECT_EQ(d.transferMode, c.transferMode);
  }
}

// Goes through the 128 bytes made of the eight listed rate codes and the 16 high nibbles. A
// quarter of them, those with bit 5 set and bit 6 clear, lose bit 5: 0x35 comes back as 0x15.
TEST(LineModeTest, EncodeAfterDecodeGivesTheByteBackForListedRates) {
  for (int code = 2; code <= 10; ++code) {
    if (code == 6) continue;  // 14400 has no item
    for (int high = 0; high < 16; ++high) {
      const uint8_t mode = static_cast<uint8_t>(high << 4 | code);
      // Bits 6..5 = 1 (odd without parity on) reads as no parity and comes
      // back without the odd bit.
      const uint8_t expected = ((mode & 0x60) == 0x20) ? mode & ~0x20 : mode;
      LineCombos combos = TemplateLineCombos();
      // The protocol has to be carried over from the decoding, because the combos hold no trace of
      // bit 7.
      const uint8_t protocol = DecodePortMode(mode, combos).protocol;
      EXPECT_EQ(EncodePortMode(combos, protocol), expected) << int{mode};
    }
  }
}

TEST(LineModeTest, CodeWithoutItemKeepsThePreviousRate) {
  // 0x96: 8 data bits, no parity, 2 stop bits, code 6 (14400). The baud
  // combo keeps its rate and the next encoding writes that rate's code.
  for (uint8_t mode : {uint8_t{0x96}, uint8_t{0x90}, uint8_t{0x91}, uint8_t{0x9B}, uint8_t{0x9F}}) {
    SCOPED_TRACE(int{mode});
    // 38400 has code 8, so a kept rate can be recognised in the re-encoded byte 0x98. None of the
    // bytes in the loop has that code.
    LineCombos combos = Selected("38400", "1", "ЧЕТ");
    const LineModeDecoding d = DecodePortMode(mode, combos);
    EXPECT_EQ(combos.baud.SelectedText(), "38400");
    EXPECT_EQ(combos.stop.SelectedText(), "2");
    EXPECT_EQ(combos.parity.SelectedText(), "НЕТ");
    EXPECT_EQ(EncodePortMode(combos, d.protocol), 0x90 | 8);
  }
  // Without a previous selection the combo stays without one.
  LineCombos fresh = TemplateLineCombos();
  // The returned decoding is not needed here; only the effect on the combos is checked.
  DecodePortMode(0x96, fresh);
  EXPECT_FALSE(fresh.baud.HasSelection());
}

// The encoder compares texts, so a missing selection is just a text that matches nothing. Combos
// with items and combos without any take the same path, and the two results differ only by bit 7
// of the protocol.
TEST(LineModeTest, CombosWithoutSelectionEncodeWithoutError) {
  // Empty texts: no "НЕТ" (parity on, odd), no "2" (one stop), no rate (0).
  EXPECT_EQ(EncodePortMode(TemplateLineCombos(), vqd::kProtocolModbusAscii), 0x60);
  EXPECT_EQ(EncodePortMode(LineCombos{}, vqd::kProtocolModbusRtu), 0xE0);
}

// ---------------------------------------------------------------------------
// Protocol choice

struct ChoiceCase {
  unsigned digit;
  DevicePort port;
  bool ethernet;
  const char* text;
  vqd::ProtocolCode code;
  const char* select;
  std::optional<int> transferMode;
  std::optional<bool> cyclic;
};

constexpr auto P1 = DevicePort::kPort1;
constexpr auto P2 = DevicePort::kPort2;
constexpr std::optional<int> kNoMode;
constexpr std::optional<bool> kNoCyclic;

// Each group of digits is tried on both ports and in both variants. In the swapping group "MODBUS
// RTU" turns into code 1, while IEC turns into 255 (MODBUS ASCII), so swapping twice does not lead
// back to RTU.
TEST(ProtocolChoiceTest, RulesPerVariantDigit) {
  const ChoiceCase cases[] = {
      // Digits 1, 2, 5, 6: every choice stands.
      {1, P1, false, "МЭК-101", 1, "", kNoMode, kNoCyclic},
      {2, P1, false, "MODBUS ASCII", 255, "MODBUS ASCII", kTransferAscii, kNoCyclic},
      {5, P1, false, "MODBUS RTU", 0, "MODBUS RTU", kTransferRtu, kNoCyclic},
      {6, P1, true, "ExtDev", 4, "ExtDev", kNoMode, kNoCyclic},
      {1, P2, false, "МЭК-101", 1, "МЭК-101", kNoMode, false},
      {6, P2, false, "ExtDev", 4, "ExtDev", kNoMode, false},
      {2, P2, true, "МЭК-104", 1, "МЭК-104", kNoMode, true},
      {2, P2, true, "MODBUS TCP/IP", 0, "MODBUS TCP/IP", kNoMode, false},
      // Digits 0, 3, 4, 7: IEC refused.
      {3, P1, false, "МЭК-101", 255, "MODBUS ASCII", kTransferAscii, kNoCyclic},
      {0, P1, false, "MODBUS RTU", 0, "MODBUS RTU", kTransferRtu, kNoCyclic},
      {4, P1, false, "MODBUS ASCII", 255, "MODBUS ASCII", kTransferAscii, kNoCyclic},
      {7, P1, true, "ExtDev", 4, "ExtDev", kNoMode, kNoCyclic},
      {7, P2, false, "МЭК-101", 255, "MODBUS ASCII", kNoMode, false},
      {0, P2, false, "ExtDev", 4, "ExtDev", kNoMode, false},
      {3, P2, true, "МЭК-104", 255, "MODBUS TCP/IP", kNoMode, false},
      {4, P2, true, "MODBUS TCP/IP", 0, "MODBUS TCP/IP", kNoMode, false},
      // Digits 8, 9: IEC refused, MODBUS gives IEC, ExtDev stands.
      {8, P1, false, "MODBUS RTU", 1, "МЭК-101", kNoMode, kNoCyclic},
      {9, P1, false, "MODBUS ASCII", 1, "МЭК-101", kNoMode, kNoCyclic},
      {8, P1, false, "МЭК-101", 255, "MODBUS ASCII", kTransferAscii, kNoCyclic},
      {9, P1, true, "ExtDev", 4, "ExtDev", kNoMode, kNoCyclic},
      {8, P2, false, "MODBUS RTU", 1, "МЭК-101", kNoMode, false},
      {9, P2, false, "ExtDev", 4, "ExtDev", kNoMode, false},
      {8, P2, true, "MODBUS TCP/IP", 1, "МЭК-104", kNoMode, true},
      {9, P2, true, "МЭК-104", 255, "MODBUS TCP/IP", kNoMode, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "digit " << c.digit << " port "
                                    << (c.port == P1 ? 1 : 2) << (c.ethernet ? " eth " : " ")
                                    << c.text);
    const ProtocolChoice choice = ChooseProtocol(c.port, c.text, c.digit, c.ethernet);
    EXPECT_EQ(choice.code, c.code);
    EXPECT_EQ(choice.select, c.select);
    // Compared as optionals: a mode returned where none is expected fails just like a wrong one.
    EXPECT_EQ(choice.transferMode, c.transferMode);
    EXPECT_EQ(choice.cyclicControlsEnabled, c.cyclic);
  }
}

// The digit must lie in 0..9 for negative models too, so the number is converted to unsigned
// before the remainder is taken.
TEST(ProtocolChoiceTest, DigitIsTheModelsLastDigitAsUnsigned) {
  EXPECT_EQ(VariantDigit(0), 0u);
  EXPECT_EQ(VariantDigit(1231), 1u);
  EXPECT_EQ(VariantDigit(5109), 9u);
  EXPECT_EQ(VariantDigit(-1), 5u);  // 4294967295
  EXPECT_EQ(VariantRuleFor(18), VariantRule::kSwapped);
}

// Without a selection the code falls back to MODBUS RTU, on which the variant rule then works:
// digit 1 keeps it, digit 8 makes it IEC. On an Ethernet port 2 the fallback also names the item
// to select.
TEST(ProtocolChoiceTest, NoSelectionIsAnEmptyTextNotAnError) {
  EXPECT_EQ(ChooseProtocol(P1, "", 1, false).code, vqd::kProtocolModbusRtu);
  EXPECT_EQ(ChooseProtocol(P1, "", 8, false).code, vqd::kProtocolIec);
  const ProtocolChoice p2 = ChooseProtocol(P2, "", 2, true);
  EXPECT_EQ(p2.code, vqd::kProtocolModbusRtu);
  EXPECT_EQ(p2.select, "MODBUS TCP/IP");
}

// The template lists equal the lists of the RS-485 variant. Changing the order of any list changes
// what a stored index means.
TEST(ProtocolItemsTest, ListsPerVariant) {
  using V = std::vector<std::string>;
  EXPECT_EQ(ProtocolItems(P1, false), (V{"МЭК-101", "MODBUS ASCII", "MODBUS RTU"}));
  EXPECT_EQ(ProtocolItems(P2, false), (V{"МЭК-101", "MODBUS ASCII", "MODBUS RTU", "ExtDev"}));
  EXPECT_EQ(ProtocolItems(P1, true), (V{"МЭК-101", "MODBUS ASCII", "MODBUS RTU", "ExtDev"}));
  EXPECT_EQ(ProtocolItems(P2, true), (V{"МЭК-104", "MODBUS TCP/IP"}));
  EXPECT_EQ(TemplateProtocolItems(P1), (V{"МЭК-101", "MODBUS ASCII", "MODBUS RTU"}));
  EXPECT_EQ(TemplateProtocolItems(P2), (V{"МЭК-101", "MODBUS ASCII", "MODBUS RTU", "ExtDev"}));
  EXPECT_EQ(LoadedProtocol1Items(false), (V{"MODBUS RTU", "MODBUS ASCII", "МЭК-101"}));
  EXPECT_EQ(LoadedProtocol1Items(true), (V{"ExtDev", "MODBUS RTU", "MODBUS ASCII", "МЭК-101"}));
}

// Filling and loading treat codes outside the list differently. Filling leaves an unknown code
// without a text, while loading settles on "MODBUS RTU", so stored data still shows a protocol.
TEST(ProtocolItemsTest, TextsForCodes) {
  struct Case {
    DevicePort port;
    bool ethernet;
    vqd::ProtocolCode code;
    const char* filled;  // FillProtocolCombos
    const char* loaded;  // image parser, file reader
  };
  const Case cases[] = {
      {P1, false, 0, "MODBUS RTU", "MODBUS RTU"},
      {P1, false, 1, "МЭК-101", "МЭК-101"},
      {P1, false, 4, "ExtDev", "ExtDev"},
      {P1, false, 255, "MODBUS ASCII", "MODBUS ASCII"},
      {P1, false, 7, "", "MODBUS RTU"},
      {P2, false, 4, "ExtDev", "ExtDev"},
      {P2, true, 0, "MODBUS TCP/IP", "MODBUS TCP/IP"},
      {P2, true, 255, "MODBUS TCP/IP", "MODBUS TCP/IP"},
      {P2, true, 1, "МЭК-104", "МЭК-104"},
      {P2, true, 4, "MODBUS TCP/IP", "МЭК-104"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.code});
    EXPECT_EQ(ProtocolItemForCode(c.port, c.code, c.ethernet), c.filled);
    EXPECT_EQ(LoadedProtocolText(c.port, c.code, c.ethernet), c.loaded);
  }
}

// ---------------------------------------------------------------------------
// Address limits

struct AddressCase {
  const char* text;
  // When present, the new position is computed from this step and the text is ignored.
  std::optional<SpinStep> step;
  vqd::ProtocolCode protocol;
  // Selects the upper limit for IEC and ExtDev, 254 for one byte and 65534 for two. MODBUS stays
  // at 247 whatever the size.
  int asduSize;
  // Empty when a typed address is in range and nothing has to be replaced.
  std::optional<int> address;
  const char* message;  // nullptr: none
};

// Both ends lead to the upper limit, but only exceeding it brings a message. For MODBUS 300 gives
// 247 with a message, 0 and an empty text give 247 silently. For IEC an empty text counts as 0,
// which is in range. A number too long for an integer counts as too large.
TEST(AddressTest, LimitsAndMessages) {
  const AddressCase cases[] = {
      // MODBUS: 1..247.
      {"1", {}, 255, 1, {}, nullptr},
      {"247", {}, 0, 2, {}, nullptr},
      {"300", {}, 255, 1, 247, "Адрес устройства не должен превышать 247"},
      {"", {}, 255, 1, 247, nullptr},
      {"0", {}, 0, 1, 247, nullptr},
      {"-3", {}, 0, 1, 247, nullptr},
      {"abc", {}, 0, 1, 247, nullptr},
      {"99999999999999999999", {}, 0, 1, 247, "Адрес устройства не должен превышать 247"},
      // IEC and ExtDev: 0..254 or 0..65534.
      {"0", {}, 1, 1, {}, nullptr},
      {"254", {}, 1, 1, {}, nullptr},
      {"255", {}, 1, 1, 254, "Адрес устройства не должен превышать 254"},
      {"70000", {}, 1, 2, 65534, "Адрес устройства не должен превышать 65534"},
      {"65534", {}, 4, 2, {}, nullptr},
      {"-1", {}, 1, 2, 65534, nullptr},
      {"", {}, 4, 1, {}, nullptr},
      // Spin steps: the position before plus the step, stored even in range.
      {"ignored", SpinStep{10, 1}, 0, 1, 11, nullptr},
      {"ignored", SpinStep{247, 1}, 255, 1, 247, "Адрес устройства не должен превышать 247"},
      {"5", SpinStep{1, -1}, 0, 1, 247, nullptr},
      {"5", SpinStep{0, -1}, 1, 1, 254, nullptr},
      {"5", SpinStep{254, 1}, 1, 1, 254, "Адрес устройства не должен превышать 254"},
      {"5", SpinStep{300, 1}, 1, 2, 301, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "'" << c.text << "' protocol " << int{c.protocol}
                                    << " asdu " << c.asduSize);
    // With SpinStep{10, 1} the address is 11 whatever the text. SpinStep{1, -1} reaches 0, below
    // the MODBUS minimum, so stepping down wraps to 247.
    const AddressCheck check = CheckAddress(c.text, c.step, c.protocol, c.asduSize);
    EXPECT_EQ(check.address, c.address);
    if (c.message) {
      // ASSERT ends the test at this point, because the lines below dereference the optional.
      ASSERT_TRUE(check.message.has_value());
      EXPECT_EQ(check.message->text, c.message);
      EXPECT_EQ(check.message->caption, "Ошибка");
      EXPECT_EQ(check.message->buttons, MessageButtons::kOk);
    } else {
      EXPECT_FALSE(check.message.has_value());
    }
  }
}

// Take empties the record whether or not the port matches. A step can therefore neither be applied
// twice nor reach a later change of the other port.
TEST(AddressTest, SpinStepIsTakenOnceByItsOwnPort) {
  AddressSpinStep last;
  EXPECT_FALSE(last.Take(P1).has_value());
  last.Record(P1, 5, 1);
  EXPECT_EQ(last.Take(P1), (SpinStep{5, 1}));
  EXPECT_FALSE(last.Take(P1).has_value());  // a later typed change uses the text

  // The call for port 1 gets nothing and still uses up the step, so port 2 finds none afterwards.
  last.Record(P2, 9, -1);
  EXPECT_FALSE(last.Take(P1).has_value());  // another port's change clears it
  EXPECT_FALSE(last.Take(P2).has_value());

  last.Record(P2, 9, -1);
  last.Clear();
  EXPECT_FALSE(last.Take(P2).has_value());
}

TEST(AddressTest, SpinRanges) {
  // The range begins at 0 although the smallest MODBUS address is 1. The control can thus reach 0,
  // which CheckAddress turns into 247.
  EXPECT_EQ(kModbusAddressSpinRange, (SpinRange{0, 247}));
  EXPECT_EQ(IecAddressSpinRange(1), (SpinRange{0, 254}));
  EXPECT_EQ(IecAddressSpinRange(2), (SpinRange{0, 65534}));
  // The field size 2 would allow 65534, but it does not apply to MODBUS.
  EXPECT_EQ(AddressLimit(255, 2), 247);
  EXPECT_EQ(AddressLimit(4, 2), 65534);
  // The argument is the size of the address field, and the spin range in the defaults follows it
  // just as IecAddressSpinRange does.
  const Iec101Defaults d = Iec101DefaultsFor(2);
  EXPECT_EQ(d.protocol1, vqd::kProtocolIec);
  EXPECT_EQ(d.transferMode, kTransferRtu);
  EXPECT_EQ(d.cellSize, 2);
  EXPECT_EQ(d.addressSpinRange, (SpinRange{0, 65534}));
  EXPECT_EQ(Iec101DefaultsFor(1).addressSpinRange, (SpinRange{0, 254}));
}

// ---------------------------------------------------------------------------
// Baud limit

TEST(BaudLimitTest, OlderModelsStopAt19200) {
  EXPECT_EQ(LimitBaudForModel("38400", 0), "19200");
  EXPECT_EQ(LimitBaudForModel("56000", 999), "19200");
  EXPECT_EQ(LimitBaudForModel("64000", 120), "19200");
  EXPECT_EQ(LimitBaudForModel("19200", 0), std::nullopt);
  EXPECT_EQ(LimitBaudForModel("", 0), std::nullopt);
  EXPECT_EQ(LimitBaudForModel("38400", 1000), std::nullopt);
  EXPECT_EQ(LimitBaudForModel("64000", 5102), std::nullopt);
}

// ---------------------------------------------------------------------------
// IEC settings

TEST(IecTest, ComboNumbers) {
  EXPECT_EQ(ComboNumber("2"), 2);
  EXPECT_EQ(ComboNumber("143"), 143);
  EXPECT_EQ(ComboNumber(""), std::nullopt);  // no selection keeps the member
  // A number alone is not enough: 999 is refused, while 143 is accepted.
  EXPECT_EQ(ComboNumber("999"), std::nullopt);
  // Items without a selection read as an empty text, which takes the same path as the plain ""
  // above.
  EXPECT_EQ(ComboNumber(ComboState(AsduTypeItems()).SelectedText()), std::nullopt);
}

TEST(IecTest, AsduTypeRefillKeepsTheSelection) {
  const std::vector<std::string> types = {"9", "10", "21", "34", "143"};
  // Index 4 is the last item, "143", so falling back to the first item would be noticed.
  ComboState before(AsduTypeItems(), 4);
  ComboState after = RefillAsduTypeCombo(before);
  EXPECT_EQ(after.items, types);
  EXPECT_EQ(after.SelectedText(), "143");
  // Without a selection to keep, the refilled combo selects its first item. The same holds for a
  // combo without items and for "77", which is not in the list.
  EXPECT_EQ(RefillAsduTypeCombo(ComboState(AsduTypeItems())).SelectedText(), "9");
  EXPECT_EQ(RefillAsduTypeCombo(ComboState{}).SelectedText(), "9");
  EXPECT_EQ(RefillAsduTypeCombo(ComboState({"77"}, 0)).SelectedText(), "9");
}

TEST(IecTest, FieldSizeLists) {
  using V = std::vector<std::string>;
  EXPECT_EQ(AsduAddressSizeItems(), (V{"1", "2"}));
  EXPECT_EQ(IoaSizeItems(), (V{"1", "2", "3"}));
  EXPECT_EQ(CotSizeItems(), (V{"1", "2"}));
}

// ---------------------------------------------------------------------------
// Wiring

TEST(WiringTest, RadioFromByte) {
  EXPECT_EQ(WiringRadioIndex(kWiringThreeWire), 0);
  EXPECT_EQ(WiringRadioIndex(kWiringFourWire), 1);
  EXPECT_EQ(WiringRadioIndex(0), 1);
  EXPECT_EQ(WiringRadioIndex(33), 1);
}

// ---------------------------------------------------------------------------
// Ratios

TEST(RatioTest, TypedRatioIsClampedIntoItsPhaseEdits) {
  struct Case {
    const char* typed;
    const char* shown;
  };
  const Case cases[] = {{"0", "1"},         {"", "1"},         {"-5", "1"},
                        {"250", "250"},     {"100000", "100000"}, {"100001", "100000"},
                        {"12abc", "12"},    {"99999999999999999999", "100000"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // The voltage texts are the first three and the current texts the last three. The other
    // entries get distinct values, so a change in the wrong group would show.
    const RatioTexts before = {c.typed, "7", "8", "40", "41", "42"};
    const RatioEdit v = ApplyRatioEdit(RatioKind::kVoltage, before);
    EXPECT_EQ(v.texts, (RatioTexts{c.shown, c.shown, c.shown, "40", "41", "42"}));
    const RatioTexts current = {"3", "4", "5", c.typed, "7", "8"};
    // For the current ratio the typed text is the fourth one, at index 3.
    const RatioEdit i = ApplyRatioEdit(RatioKind::kCurrent, current);
    EXPECT_EQ(i.texts, (RatioTexts{"3", "4", "5", c.shown, c.shown, c.shown}));
  }
}

TEST(RatioTest, EditsBuildTheBlockFromAllSixTexts) {
  // Only the edited group is clamped and copied: "100000" replaces both "1" texts, while 16777215
  // in the current group passes unchanged although it is above the typed limit.
  const RatioEdit e =
      ApplyRatioEdit(RatioKind::kVoltage, {"100000", "1", "1", "300", "2", "16777215"});
  EXPECT_EQ(e.block, vqd::BuildRatioBlock({100000, 100000, 100000, 300, 2, 16777215}));
  // Parsing the block has to give back the same six numbers, which checks the order of the fields
  // as well.
  EXPECT_EQ(RatioTextsFromValues(vqd::ParseRatioBlock(e.block)),
            (RatioTexts{"100000", "100000", "100000", "300", "2", "16777215"}));
}

TEST(RatioTest, TextsRoundTripLoadedValuesOutsideTheTypedRange) {
  // 0, 100001 and 0xABCDEF (11259375) lie outside 1..100000. The conversions between texts and
  // values must not clamp them, or loading and saving without an edit would change the data.
  const vqd::RatioValues values = {1, 0, 100001, 5000, 0xABCDEF, 7};
  EXPECT_EQ(RatioValuesFromTexts(RatioTextsFromValues(values)), values);
}

// Three sources are possible: an empty block gives the default, a block that is too short is
// rebuilt from the shown texts, and a block of full length or longer is used itself.
TEST(RatioTest, TheBlockToWrite) {
  const RatioTexts shown = {"1", "1", "1", "1", "1", "1"};
  EXPECT_EQ(RatioBlockForWriting({}, shown), vqd::DefaultRatioBlock());
  EXPECT_EQ(RatioBlockForWriting({1, 2, 3}, {"2", "2", "2", "5", "5", "5"}),
            vqd::BuildRatioBlock({2, 2, 2, 5, 5, 5}));
  vqd::RatioBlock longer = vqd::BuildRatioBlock({9, 8, 7, 6, 5, 4});
  // One extra byte at the end must be cut off. The result keeps 9 to 4 from the block and not the
  // "1" texts on display.
  longer.push_back(0x55);
  EXPECT_EQ(RatioBlockForWriting(longer, shown), vqd::BuildRatioBlock({9, 8, 7, 6, 5, 4}));
}

// ---------------------------------------------------------------------------
// Ethernet values

TEST(IpTest, FirstOctetIsMostSignificant) {
  // 192 is 0xC0 and goes into bits 31..24, 168 is 0xA8 and goes into bits 23..16, and the last
  // octet ends up in the lowest byte.
  EXPECT_EQ(IpFromOctets(192, 168, 0, 1), 0xC0A80001u);
  EXPECT_EQ(IpOctets(0xC0A80001u), (std::array<uint8_t, 4>{192, 168, 0, 1}));
  EXPECT_EQ(IpToText(0xC0A80001u), "192.168.0.1");
  EXPECT_EQ(IpToText(0xFFFFFF00u), "255.255.255.0");
  struct Case {
    const char* text;
    uint32_t ip;
  };
  const Case cases[] = {{"192.168.0.1", 0xC0A80001u}, {"10.0.0.254", 0x0A0000FEu},
                        {"..", 0u},                    {"", 0u},
                        {"1.2", 0x01020000u},          {"300.1.2.3", 0xFF010203u},
                        {"1. 2 .3.4", 0x01020304u},    {"1.2.3.4.5", 0x01020304u}};
  for (const auto& c : cases) EXPECT_EQ(IpFromText(c.text), c.ip) << c.text;
}

}  // namespace
}  // namespace mirtal
