// Readings: which quantity a row holds, cutting an answer into values,
// divisors, sequence currents and the shown texts.
#include "quenor/core/readings.h"

#include <gtest/gtest.h>

#include "mirtal/core/register_tables.h"

namespace quenor {
namespace {

using Bytes = std::vector<uint8_t>;

MonitorRow Row(const std::string& name, const std::string& size = "2", const std::string& address = "0x0000") {
  return {name, address, size};
}

TEST(Quantity, OfRowNames) {
  const struct {
    const char* name;
    int quantity;
  } cases[] = {
      {"Напряжение фазы A (Ua)", kQUa},
      {"Междуфазное напряжение (Uab)", kQUab},  // not Ua
      {"Коэффициент мощности фазы A (PFa)", kQPFa},
      {"Коэффициент мощности общий (DPF)", kQDPF},
      {"Коэффициент мощности общий (PF)", kQPF},
      {"Реактивная мощность фазы A (Qfa)", kQQfa},
      {"Активная мощность трехфазной системы (P)", kQP},
      {"Среднее значение фазных напряжений (Uф.cp)", kQUphAvg},
      {"Частота (f)", kQf},
      {"Время (tms)", kQtms},
      {"Время (ty)", kQty},
      {"Время (tmd)", kNoQuantity},
      // The energy table's Q' shows as "(Qf)": it is not the frequency.
      {"Реактивная мощность трехфазной системы (Qf)", kNoQuantity},
      {"Сброс накопленной энергии (Wrst)", kNoQuantity},
      {"Полная мощность фазы A (S'a)", kNoQuantity},
  };
  for (const auto& c : cases) EXPECT_EQ(QuantityOfName(c.name), c.quantity) << c.name;
}

TEST(PresentFlags, FromRowsAndThreeWireMask) {
  const RowTable rows = {Row("(Ua)"), Row("(Ia)"), Row("(P)"), Row("(PFa)"), Row("(PF)"), Row("(Qf)")};
  PresentFlags flags = AllPresent();
  PreparePresentFlags(rows, kWiringFourWire, flags);
  EXPECT_EQ(flags[kQUa], 1);
  EXPECT_EQ(flags[kQPFa], 1);
  EXPECT_EQ(flags[kQf], 0);
  EXPECT_EQ(flags[kQUb], 0);
  EXPECT_EQ(flags[41], 1);
  PreparePresentFlags(rows, kWiringThreeWire, flags);
  EXPECT_EQ(flags[kQUa], 0);
  EXPECT_EQ(flags[kQPFa], 0);
  EXPECT_EQ(flags[kQIa], 1);
  EXPECT_EQ(flags[kQP], 1);
  EXPECT_EQ(flags[kQPF], 1);
}

class Decode : public testing::Test {
 protected:
  void Run(const RowTable& rows, const Bytes& answer, bool physical = false, bool iec = false) {
    DecodeAnswer(rows, divisors, answer, physical, iec, scale, r);
  }
  DivisorList divisors;
  ScaleFactors scale = DefaultScaleFactors();
  Readings r;
};

TEST_F(Decode, RowsWithoutAQuantityStillTakeTheirBytes) {
  // Model 401's table: energy rows without a known key between the powers
  // and the time.
  const auto table = mirtal::ModelTableRows(401);
  ASSERT_TRUE(table);
  RowTable rows;
  Bytes answer;
  for (const auto& t : *table) {
    rows.push_back({mirtal::DisplayRegisterName(t.name), t.address, t.size});
    const int size = std::stoi(t.size);
    for (int i = 0; i < size; ++i) answer.push_back(0x11);
  }
  // The frequency sits after Q', S'a, S'b and S'c, which have no quantity.
  size_t offset = 0;
  for (const MonitorRow& row : rows) {
    if (QuantityOfName(row.name) == kQf) {
      answer[offset] = 0x13;
      answer[offset + 1] = 0x88;
    }
    offset += RowSize(row);
  }
  Run(rows, answer);
  EXPECT_EQ(r.frequency, 5000);

  // Q' (shown as "(Qf)") after the frequency does not overwrite it.
  Run({Row("Частота (f)"), Row("Реактивная мощность трехфазной системы (Qf)")}, {0x13, 0x88, 0x11, 0x11});
  EXPECT_EQ(r.frequency, 5000);
}

TEST_F(Decode, OffsetsBeyond255Bytes) {
  RowTable rows;
  for (int i = 0; i < 130; ++i) rows.push_back(Row("Энергия (W)"));
  rows.push_back(Row("(Ia)"));
  Bytes answer(260, 0);
  answer.push_back(0x0F);
  answer.push_back(0xA0);
  Run(rows, answer);
  EXPECT_EQ(r.codes[kQIa], 4000);
}

TEST_F(Decode, SignedCodesAndDivisors) {
  const RowTable rows = {Row("(Q)"), Row("(Qa)"), Row("(Qb)"), Row("(Qc)"), Row("(Ua)"), Row("(f)")};
  const Bytes answer = {0xEC, 0x78, 0xEC, 0x78, 0xEC, 0x78, 0xEC, 0x78, 0x13, 0x89, 0x13, 0x87};
  Run(rows, answer);
  EXPECT_EQ(r.codes[kQQ], -5000);  // code mode: the 16-bit code as it is
  EXPECT_EQ(r.frequency, 4999);

  divisors = {"2.0000", "", "0", "abc", "2.0000", "1.0000"};
  Run(rows, answer, true);
  EXPECT_EQ(r.codes[kQQ], -2500);  // the signed code halved
  // No divisor, a zero divisor and a text without a number leave the code.
  EXPECT_EQ(r.codes[kQQa], -5000);
  EXPECT_EQ(r.codes[kQQb], -5000);
  EXPECT_EQ(r.codes[kQQc], -5000);
  EXPECT_EQ(r.codes[kQUa], 2501);  // 5001 / 2 = 2500.5, halves away from zero

  divisors = {"4.0000"};
  Run({Row("(Q)")}, {0xFF, 0xF6}, true);  // -10 / 4 = -2.5
  EXPECT_EQ(r.codes[kQQ], -3);
}

TEST_F(Decode, ShortAnswersAndTimeRows) {
  const RowTable rows = {Row("(Ia)"), Row("(Ib)"), Row("Время (tms)"), Row("Время (thm)"), Row("Время (ty)", "3")};
  Run(rows, {0x00, 0x10, 0x20});
  EXPECT_EQ(r.codes[kQIa], 16);
  EXPECT_EQ(r.codes[kQIb], 0x20);  // only the byte that is there

  Run(rows, {0, 1, 0, 2, 0x30, 0x34, 0x0A, 0x07, 0x18, 0x01, 0x01});
  EXPECT_EQ(r.deviceMs, 12340);
  EXPECT_EQ(r.deviceHourMinute, 0x0A07);
  EXPECT_EQ(FormatReadings(r, scale, false, true).deviceTime, "10 : 07 : 12.34");

  // IEC protocols: the time rows are written by the link, not the decoder.
  Readings before = r;
  Run(rows, {0, 1, 0, 2, 0x00, 0x00, 0x00, 0x00}, false, true);
  EXPECT_EQ(r.deviceMs, before.deviceMs);
}

TEST(SequenceCurrents, BalancedAndZero) {
  Readings r;
  const ScaleFactors scale = DefaultScaleFactors();
  r.codes[kQIa] = r.codes[kQIb] = r.codes[kQIc] = 5000;
  ComputeSequenceCurrents(r, scale);
  const ReadingTexts t = FormatReadings(r, scale, true, false);
  EXPECT_EQ(t.i1, "5.000");
  EXPECT_EQ(t.i2, "0.000");
  r.codes[kQIa] = 0;
  r.codes[kQIb] = 1000;
  ComputeSequenceCurrents(r, scale);
  EXPECT_EQ(r.i1, 0);
  EXPECT_EQ(r.i2, 0);
}

TEST(Texts, CodeAndPhysicalMode) {
  Readings r;
  r.codes[kQUa] = 5000;
  r.codes[kQQ] = -5000;
  r.codes[kQPFa] = 987;
  r.codes[kQP] = -1234;
  r.frequency = 4999;
  const ScaleFactors scale = DefaultScaleFactors();
  ReadingTexts code = FormatReadings(r, scale, false, false);
  EXPECT_EQ(code.values[kQUa], "5000");
  EXPECT_EQ(code.values[kQQ], "-5000");
  EXPECT_EQ(code.values[kQf], "4999");
  EXPECT_EQ(code.hidden[0], "0");
  EXPECT_TRUE(code.deviceTime.empty());
  EXPECT_EQ(code.asdu, "143");
  ReadingTexts phys = FormatReadings(r, scale, true, false);
  EXPECT_EQ(phys.values[kQUa], "57.735");
  EXPECT_EQ(phys.values[kQQ], "-866.025");
  EXPECT_EQ(phys.values[kQPFa], "0.987");
  EXPECT_EQ(phys.values[kQf], "49.990");
  // -1234 x 0.173205 x 1000 = -213734.97: rounded like its positive twin.
  EXPECT_EQ(phys.values[kQP], "-213.735");
  EXPECT_EQ(phys.hidden[4], "0.000");
}

TEST(Texts, FrequencyFolding) {
  for (double f : {50.0, 500.0, 5000.0, 50000.0}) EXPECT_EQ(FoldFrequency(f), 50) << f;
  EXPECT_EQ(FoldFrequency(1000), 1);
  EXPECT_DOUBLE_EQ(FoldFrequency(4999), 49.99);
}

TEST(Texts, RoundingIsSymmetric) {
  EXPECT_EQ(RoundHalfUp(1234.5), 1235);
  EXPECT_EQ(RoundHalfUp(1234.49), 1234);
  EXPECT_EQ(RoundHalfUp(-1234.5), -1235);
  EXPECT_EQ(RoundHalfUp(-1234.49), -1234);
}

TEST(Texts, DeviceSecondsNeverReachSixty) {
  EXPECT_EQ(SecondsText(12340), "12.34");
  EXPECT_EQ(SecondsText(59994), "59.99");
  EXPECT_EQ(SecondsText(59995), "59.99");
  EXPECT_EQ(SecondsText(59999), "59.99");
  EXPECT_EQ(SecondsText(5), "0.01");
  EXPECT_EQ(DeviceTimeText(9, 5, 59999, ":"), "09:05:59.99");
}

}  // namespace
}  // namespace quenor
