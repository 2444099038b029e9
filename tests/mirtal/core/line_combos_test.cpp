/*
 * Checks how three combo selections (baud rate, stop bits, parity) and a protocol become one mode
 * byte, how such a byte is read back, and which baud rates a model number allows. Selected builds
 * combos with known selections for the encoders, while DecodePortMode writes into the combos
 * passed to it and returns the protocol and transfer mode. In the expected bytes bit 7 stands for
 * a protocol other than MODBUS ASCII, bit 6 for parity, bit 5 for odd, bit 4 for two stop bits and
 * bits 3..0 for the rate code. A round trip feeds decoded combos back into the encoder.
 */
#include "mirtal/core/line_combos.h"

#include <gtest/gtest.h>

#include <string>

#include "common/core/protocol_code.h"

namespace mirtal {
namespace {

// The template combos start without a selection, so a text that matches no item would go on to be
// encoded as an empty text. The checks are non-fatal, and the streamed value names the text that
// was not found.
LineCombos Selected(const std::string& baud, const std::string& stop, const std::string& parity) {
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

TEST(LineModeTest, EncodesFromCombos) {
  // 0xFA, for example, is 0x80 (RTU) + 0x40 (parity) + 0x20 (odd) + 0x10 (two stop bits) + 10, the
  // code of 64000.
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
    EXPECT_EQ(EncodePort2Mode(Selected(c.baud, c.stop, c.parity), c.protocol, false), c.expected);
  }
}

// With the last argument true neither the combos nor the protocol count, so even combos without
// items give the byte.
TEST(LineModeTest, EthernetPort2IsAlways0xC7) {
  EXPECT_EQ(EncodePort2Mode(Selected("1200", "2", "НЕТ"), vqd::kProtocolModbusAscii, true), 0xC7);
  EXPECT_EQ(EncodePort2Mode(LineCombos{}, vqd::kProtocolModbusRtu, true), 0xC7);
}

struct DecodeCase {
  uint8_t mode;
  const char* baud;
  const char* stop;
  const char* parity;
  uint8_t protocol;
  int transferMode;
};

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
    // The conversion to int keeps the uint8_t from being streamed as a character.
    SCOPED_TRACE(testing::Message() << "mode 0x" << std::hex << int{c.mode});
    LineCombos combos = TemplateLineCombos();
    const LineModeDecoding d = DecodePortMode(c.mode, combos);
    EXPECT_EQ(combos.baud.SelectedText(), c.baud);
    EXPECT_EQ(combos.stop.SelectedText(), c.stop);
    EXPECT_EQ(combos.parity.SelectedText(), c.parity);
    EXPECT_EQ(d.protocol, c.protocol);
    EXPECT_EQ(d.transferMode, c.transferMode);
  }
}

TEST(LineModeTest, EncodeAfterDecodeGivesTheByteBackForListedRates) {
  for (int code = 2; code <= 10; ++code) {
    if (code == 6) continue;  // 14400 has no item
    // Eight rate codes times 16 high nibbles make 128 bytes.
    for (int high = 0; high < 16; ++high) {
      const uint8_t mode = static_cast<uint8_t>(high << 4 | code);
      // Bits 6..5 = 1 (odd without parity on) reads as no parity and comes
      // back without the odd bit.
      const uint8_t expected = ((mode & 0x60) == 0x20) ? mode & ~0x20 : mode;
      // 0xA5 shows the exception: it decodes to 9600, no parity, one stop bit and RTU, and encodes
      // as 0x85.
      LineCombos combos = TemplateLineCombos();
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
    // The stop bits and parity selected here differ from those in the bytes, so the checks below
    // also show that both are still decoded when the rate is not.
    LineCombos combos = Selected("38400", "1", "ЧЕТ");
    const LineModeDecoding d = DecodePortMode(mode, combos);
    EXPECT_EQ(combos.baud.SelectedText(), "38400");
    EXPECT_EQ(combos.stop.SelectedText(), "2");
    EXPECT_EQ(combos.parity.SelectedText(), "НЕТ");
    EXPECT_EQ(EncodePortMode(combos, d.protocol), 0x90 | 8);
  }
  // Without a previous selection the combo stays without one.
  LineCombos fresh = TemplateLineCombos();
  DecodePortMode(0x96, fresh);
  EXPECT_FALSE(fresh.baud.HasSelection());
}

TEST(LineModeTest, CombosWithoutSelectionEncodeWithoutError) {
  // Empty texts: no "НЕТ" (parity on, odd), no "2" (one stop), no rate (0).
  EXPECT_EQ(EncodePortMode(TemplateLineCombos(), vqd::kProtocolModbusAscii), 0x60);
  EXPECT_EQ(EncodePortMode(LineCombos{}, vqd::kProtocolModbusRtu), 0xE0);
}

// The cases put the boundary between models 999 and 1000. An empty optional means that the
// selected rate can stay, which also holds for an empty text.
TEST(BaudLimitTest, OlderModelsStopAt19200) {
  EXPECT_EQ(LimitBaudForModel("38400", 0), "19200");
  EXPECT_EQ(LimitBaudForModel("56000", 999), "19200");
  EXPECT_EQ(LimitBaudForModel("64000", 120), "19200");
  EXPECT_EQ(LimitBaudForModel("19200", 0), std::nullopt);
  EXPECT_EQ(LimitBaudForModel("", 0), std::nullopt);
  EXPECT_EQ(LimitBaudForModel("38400", 1000), std::nullopt);
  EXPECT_EQ(LimitBaudForModel("64000", 5102), std::nullopt);
}

}  // namespace
}  // namespace mirtal
