/*
 * Checks a four-byte scale record, a 24-bit scale followed by a flags byte, from its place in a
 * byte array up to the text shown for a code. Most conversion tests store records with
 * WriteScaleRecord and hand the array to ValueToCode, while CodeToValue and CodeToText take the
 * record itself, so a round trip holds both paths to the same scaling.
 */
#include "common/core/scale_record.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <vector>

namespace vqd {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in vqd itself. The flags
// go through int because a uint8_t would print as a character.
inline void PrintTo(const ScaleRecord& r, std::ostream* os) { *os << "{" << r.scale << ", " << int{r.flags} << "}"; }

namespace {

TEST(ScaleRecordLayout, BytesAndFlags) {
  std::vector<uint8_t> array(8, 0);
  // Index 1 means bytes 4 to 7, scale high byte first. Flags 0x4A are 01001010 in binary: the low
  // three bits give decimals code 2, the next three prefix code 1, and the bit above them is
  // reverse.
  ASSERT_TRUE(WriteScaleRecord(array, 1, {0x0127A1, 0x4A}));
  EXPECT_EQ(array, (std::vector<uint8_t>{0, 0, 0, 0, 0x01, 0x27, 0xA1, 0x4A}));
  const ScaleRecord r = *ReadScaleRecord(array, 1);
  EXPECT_EQ(r, (ScaleRecord{75681, 74}));
  EXPECT_EQ(r.decimalsCode(), 2);
  EXPECT_EQ(r.prefixCode(), 1);
  EXPECT_TRUE(r.reverse());
}

TEST(ScaleRecordLayout, FactorsAndPrefixesByCode) {
  const double factors[] = {1, 1000, 100, 10, 1, 1, 1, 1};
  const double multipliers[] = {0.001, 1, 1e3, 1e6, 1e9, 1, 1, 1};
  const char* prefixes[] = {"m", "", "k", "M", "G", "", "", ""};
  for (uint8_t code = 0; code < 8; ++code) {
    EXPECT_EQ(DecimalsFactor(code), factors[code]) << int{code};
    EXPECT_EQ(PrefixMultiplier(code), multipliers[code]) << int{code};
    EXPECT_EQ(PrefixText(code), prefixes[code]) << int{code};
  }
}

TEST(ScaleRecordCoding, RoundTripsThroughTheRecord) {
  const ScaleRecord records[] = {{75681, 10}, {13107, 17}, {65536, 9}, {6554, 10}, {11350, 8}, {65536, 3}, {43691, 75}};
  std::vector<uint8_t> array;
  for (const ScaleRecord& r : records) {
    array.resize(array.size() + 4);
    WriteScaleRecord(array, static_cast<int>(array.size() / 4 - 1), r);
  }
  for (int i = 0; i < static_cast<int>(std::size(records)); ++i) {
    for (int code : {0, 1, 5, 100, 1000, 1500, 4999, 5000, 7500, 45000, 65535}) {
      const double value = CodeToValue(code, records[i]);
      EXPECT_EQ(ValueToCode(value, array, i), code) << i << " " << code;
      // Negative values give the 16-bit two's complement.
      EXPECT_EQ(ValueToCode(-value, array, i), static_cast<uint16_t>(-code)) << i << " " << code;
    }
  }
  // Phase voltage of preset 0: code 5000 is 57.74 V.
  EXPECT_EQ(CodeToText(5000, records[0]), "57.74");
  // 57.74 is already rounded and scales back to about 4999.998, so the code must be rounded to
  // nearest; cutting off would give 4999.
  EXPECT_EQ(ValueToCode(57.74, array, 0), 5000);
}

TEST(ScaleRecordCoding, MissingRecordsZeroScalesAndNonNumbersGiveZero) {
  std::vector<uint8_t> array(8, 0);
  WriteScaleRecord(array, 1, {75681, 10});
  EXPECT_EQ(ValueToCode(57.74, array, 0), 0);  // scale 0
  EXPECT_EQ(ValueToCode(57.74, array, 2), 0);  // past the end
  EXPECT_EQ(ValueToCode(57.74, array, -1), 0);
  EXPECT_EQ(ValueToCode(57.74, {}, 0), 0);
  EXPECT_EQ(ValueToCode(std::nan(""), array, 1), 0);
  // Infinity counts as no number and gives 0, unlike a huge finite value, which saturates.
  EXPECT_EQ(ValueToCode(std::numeric_limits<double>::infinity(), array, 1), 0);
  // Far outside the 16 bits: saturated, not undefined.
  EXPECT_EQ(ValueToCode(1e300, array, 1), 0xFFFF);
  EXPECT_FALSE(ReadScaleRecord(array, 2).has_value());
  EXPECT_FALSE(WriteScaleRecord(array, 2, {1, 1}));
  EXPECT_EQ(array.size(), 8u);
}

TEST(ScaleRecordTexts, FormatByDecimalsCode) {
  struct Case {
    double value;
    uint8_t code;
    const char* text;
  };
  // Exact ties go away from zero: 2.5 becomes 3 and 0.125 becomes 0.13. Codes from 4 up give empty
  // text.
  const Case cases[] = {
      {3.125, 1, "3.125"}, {0.375, 1, "0.375"}, {2.5, 0, "3"},   {-2.5, 0, "-3"}, {1500, 0, "1500"},
      {0.125, 2, "0.13"},  {57.7362, 2, "57.74"}, {1.25, 3, "1.3"}, {-0.05, 3, "-0.1"},
      {5, 4, ""},          {5, 5, ""},          {5, 7, ""},      {5, 255, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatByDecimals(c.value, c.code), c.text) << c.value << "/" << int{c.code};
}

TEST(ScaleRecordTexts, CodesAsTheRegisterListShowsThem) {
  // Kilo-volt record: nominal and setpoints.
  const ScaleRecord kv{40960, 0x11};
  // 5000 * 40960 / 65536 is 3125, and three decimals make it 3.125.
  EXPECT_EQ(CodeToText(5000, kv), "3.125");
  EXPECT_EQ(CodeToText(600, kv), "0.375");
  EXPECT_EQ(CodeToText(5600, kv), "3.500");
  const ScaleRecord pf{43690, 0x08};
  EXPECT_EQ(CodeToText(1000, pf), "667");
  EXPECT_EQ(CodeToText(1000, {0, 0x08}), "0");
}

}  // namespace
}  // namespace vqd
