// Scale records: derivation from the nominal presets and the ratios, the
// encoding of one record and the unit texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/ratio_block.h"
#include "common/core/nominal_preset.h"
#include "common/core/quantity_keys.h"
#include "mirtal/core/messages.h"
#include "mirtal/core/register_ops.h"
#include "mirtal/core/register_tables.h"
#include "mirtal/core/scale_table.h"
#include "tests/mirtal/core/model_fixture.h"

namespace vqd {
// GoogleTest finds this printer by argument-dependent lookup, so it has to stand in the namespace
// of ScaleRecord. The flags are widened to int because a byte would be printed as a character.
inline void PrintTo(const ScaleRecord& r, std::ostream* os) { *os << "{" << r.scale << ", " << int{r.flags} << "}"; }
}  // namespace vqd

namespace mirtal {
namespace {

using test::BuiltModel;

// The order is the three voltage ratios and then the three current ratios, phases A, B, C each
// time. Mixing them up would still compile, as all six have the same type.
vqd::RatioBlock Ratios(uint32_t kua, uint32_t kub, uint32_t kuc, uint32_t kia, uint32_t kib, uint32_t kic) {
  return vqd::BuildRatioBlock({kua, kub, kuc, kia, kib, kic});
}

// Time rows have no scale record, so this is the number of records an unmapped table needs: model
// 6991 has 41 list rows, 3 of them time rows, which leaves 38.
int NonTimeRows(const RegisterModel& regs) {
  int n = 0;
  for (const ListRow& r : regs.list) n += IsTimeRow(r.name()) ? 0 : 1;
  return n;
}

// Record of the list row with the given key, for tables without a tmd row.
vqd::ScaleRecord RecordOf(const RegisterModel& regs, const std::vector<uint8_t>& records, const std::string& key) {
  // The brackets around the key keep "P" from matching "(Pa)" or "(PF)".
  const int row = FindListRow(regs, "(" + key + ")");
  EXPECT_GE(row, 0) << key;
  // The record number comes from the templates and not from the list row, because the two differ
  // once rows are hidden.
  const int index = RecordIndexOfName(regs.templates, regs.list[static_cast<size_t>(row)].name());
  // A record outside the array turns into a value that no case expects, so the comparison fails
  // with readable output.
  return vqd::ReadScaleRecord(records, index).value_or(vqd::ScaleRecord{0xDEAD, 0xFF});
}

struct Recomputed {
  RegisterModel regs;
  std::vector<uint8_t> records;
  RecomputeResult result;
};

// Builds the model, sizes the records to fit and runs one recomputation. The model and mapped
// fields of the given context are overwritten, so callers set only presets, ratios, wiring and
// reverse flags.
Recomputed Recompute(unsigned model, const ScaleContext& ctxIn, bool mapped = false) {
  Recomputed out{BuiltModel(model, mapped), {}, {}};
  ScaleContext ctx = ctxIn;
  ctx.model = model;
  ctx.mappedModel = mapped;
  // A mapped model also keeps records for the rows its list hides, so its count is fixed. Counting
  // the list of model 4111 would give 10 instead of 30.
  const int records = mapped ? kMappedRecordCount : NonTimeRows(out.regs);
  // Zeroed records start without a reverse bit, which matters because an empty ReverseFlags leaves
  // that bit to the record.
  out.records.assign(static_cast<size_t>(records) * vqd::kScaleRecordSize, 0);
  out.result = RecomputeScaleTable(out.regs, ctx, out.records);
  return out;
}

// The factor is kept as a numerator r and a divisor h. Averages and line voltages use one phase's
// ratio, Uca taking that of phase C; powers multiply voltage and current ratios; frequency and
// power factors ignore the ratios.
TEST(Ratios, FactorsByQuantity) {
  struct Case {
    int q;
    uint8_t wiring;
    double r, h;
  };
  // Distinct primes make each product recognisable: Pa is 2*7 = 14, Qfb is 3*11 = 33, Sc is 5*13 =
  // 65. Their sum 112 over 3 is the factor of the totals, which S holds already divided, with h =
  // 1.
  const std::vector<uint8_t> block = Ratios(2, 3, 5, 7, 11, 13);
  const Case cases[] = {
      {vqd::kQUa, 16, 2, 1},   {vqd::kQUab, 16, 2, 1},   {vqd::kQUphAvg, 16, 2, 1}, {vqd::kQUcp, 16, 2, 1},  {vqd::kQUbc, 16, 3, 1},
      {vqd::kQUca, 16, 5, 1},  {vqd::kQUo, 16, 10, 3},   {vqd::kQIa, 16, 7, 1},     {vqd::kQIcp, 16, 7, 1},  {vqd::kQIb, 16, 11, 1},
      {vqd::kQIo, 16, 31, 3},  {vqd::kQPa, 16, 14, 1},   {vqd::kQQfb, 16, 33, 1},   {vqd::kQSc, 16, 65, 1},  {vqd::kQP, 16, 112, 3},
      {vqd::kQQ, 16, 112, 3},  {vqd::kQS, 16, 112.0 / 3, 1},
      // 3-wire: phase A and phase B voltage with phase C current.
      {vqd::kQP, 32, 14 + 39, 2}, {vqd::kQQ, 32, 53, 2}, {vqd::kQS, 32, 26.5, 1}, {vqd::kQPa, 32, 14, 1}, {vqd::kQUa, 32, 2, 1},
      {vqd::kQf, 16, 1, 1},    {vqd::kQPFa, 16, 1, 1},   {vqd::kQDPF, 16, 1, 1},    {vqd::kQNone, 16, 1, 1},
  };
  for (const Case& c : cases) {
    const RatioFactor f = RatioFactorOf(c.q, block, c.wiring);
    EXPECT_DOUBLE_EQ(f.r, c.r) << c.q << " wiring " << int{c.wiring};
    EXPECT_DOUBLE_EQ(f.h, c.h) << c.q << " wiring " << int{c.wiring};
  }
  // Equal phase ratios: the zero-sequence values use that ratio.
  const RatioFactor uo = RatioFactorOf(vqd::kQUo, Ratios(100, 100, 100, 1, 1, 1), 16);
  // Only the quotient matters here, so r and h are not pinned separately.
  EXPECT_DOUBLE_EQ(uo.r / uo.h, 100);
  // A short block counts its missing ratios as 1.
  std::vector<uint8_t> voltagesOnly = Ratios(5, 5, 5, 7, 7, 7);
  // The cut leaves the voltage ratio of phase A readable and removes the current ratios, so one
  // block shows both the stored 5 and the substitute 1.
  voltagesOnly.resize(9);
  EXPECT_DOUBLE_EQ(RatioFactorOf(vqd::kQUa, voltagesOnly, 16).r, 5);
  EXPECT_DOUBLE_EQ(RatioFactorOf(vqd::kQIa, voltagesOnly, 16).r, 1);
  EXPECT_DOUBLE_EQ(RatioFactorOf(vqd::kQPa, {}, 16).r, 1);
}

// The flags byte holds the decimals code in its low three bits and the prefix code from bit 3 up:
// 17 is prefix 2 with decimals 1, and 32 is prefix 4 with decimals 0.
TEST(ScaleRecordEncoding, PrefixAndDecimalsByMagnitude) {
  struct Case {
    double x;
    uint8_t presetFlags;
    const char* name;
    uint32_t scale;
    uint8_t flags;
  };
  // The scales depend on the leading digits only, as digits * 65536 / 7.5 rounded: 1.5 gives
  // 13107, 5 gives 43691 and 9.99 gives 87294. The power factor row stands apart: its record is
  // 65536 with flags 9 although x is 1500.
  const Case cases[] = {
      // Voltage of 1000..9999 V: kilo with three decimals; a power of the
      // same size keeps the unit prefix without decimals.
      {150000, 10, "Напряжение фазы A (Ua)", 13107, 17},
      {1500, 8, "Активная мощность трехфазной системы (P)", 13107, 8},
      // Below 1 in base units: milli with decimals code 3.
      {0.5, 8, "Ток фазы A (Ia)", 43691, 3},
      {1500, 9, "Коэффициент мощности общий (PF)", 65536, 9},
      {150, 8, "Частота (f)", 13107, 11},
      {15000, 8, "Полная мощность трехфазной системы (S)", 13107, 18},
      {9.99e12, 8, "Активная мощность трехфазной системы (P)", 87294, 32},
  };
  for (const Case& c : cases) {
    const std::optional<vqd::ScaleRecord> r = ComputeScaleRecord(c.x, c.presetFlags, c.name, false);
    ASSERT_TRUE(r.has_value()) << c.x;
    EXPECT_EQ(*r, (vqd::ScaleRecord{c.scale, c.flags})) << c.x << " " << c.name;
  }
  // 10^13 base units and more, and values that are no numbers, have no record.
  for (double x : {1e13, 1e300, std::numeric_limits<double>::infinity(), std::nan("")}) {
    EXPECT_FALSE(ComputeScaleRecord(x, 8, "(P)", false).has_value()) << x;
  }
  // The last argument is the reverse state. It adds bit 6 (64) and leaves prefix and decimals
  // alone.
  EXPECT_EQ(ComputeScaleRecord(1500, 8, "(P)", true)->flags, 8 + 64);
}

TEST(ScaleRecordEncoding, ReverseBitFromReverseFlagsOrTheRecord) {
  std::vector<uint8_t> records(12, 0);
  // A record takes four bytes with the flags last, so byte 7 is the flags byte of record 1.
  records[7] = 0x40;  // record 1 is reversed, record 2 is not
  const std::vector<uint8_t> reverse = {0, 2};
  EXPECT_EQ(EncodeScaleRecord(1500, 8, "(P)", 0, reverse, records), EncodeResult::kWritten);
  EXPECT_EQ(EncodeScaleRecord(1500, 8, "(P)", 1, reverse, records), EncodeResult::kWritten);
  EXPECT_EQ(vqd::ReadScaleRecord(records, 0)->flags, 8);
  EXPECT_EQ(vqd::ReadScaleRecord(records, 1)->flags, 8 + 64);  // any non-zero flag is bit 6 only
  // ReverseFlags too short: the record keeps its own reverse bit.
  records[7] = 0x40;
  EXPECT_EQ(EncodeScaleRecord(1500, 8, "(P)", 1, {}, records), EncodeResult::kWritten);
  EXPECT_EQ(vqd::ReadScaleRecord(records, 1)->flags, 8 + 64);
  EXPECT_EQ(EncodeScaleRecord(1500, 8, "(P)", 2, {}, records), EncodeResult::kWritten);
  EXPECT_EQ(vqd::ReadScaleRecord(records, 2)->flags, 8);

  // The snapshot is compared after all three refused calls. An index past the end, a negative
  // index and a value out of range must each leave every byte as it was.
  const std::vector<uint8_t> before = records;
  EXPECT_EQ(EncodeScaleRecord(1500, 8, "(P)", 3, reverse, records), EncodeResult::kNoRecord);
  EXPECT_EQ(EncodeScaleRecord(1500, 8, "(P)", -1, reverse, records), EncodeResult::kNoRecord);
  EXPECT_EQ(EncodeScaleRecord(1e14, 8, "(P)", 0, reverse, records), EncodeResult::kOutOfRange);
  EXPECT_EQ(records, before);
}

// With all ratios 1 the derivation must be an identity, so each preset entry has to come back from
// the encoder with the same scale, prefix and decimals. A rounding error or a shifted prefix limit
// would show up here for some preset.
TEST(RecomputeScaleTable, UnitRatiosReproduceThePresets) {
  for (int preset = 0; preset < vqd::kNominalPresetCount; ++preset) {
    SCOPED_TRACE(preset);
    ScaleContext ctx;
    ctx.nominalPresetIndex = static_cast<uint8_t>(preset);
    ctx.ratioBlock = Ratios(1, 1, 1, 1, 1, 1);
    const Recomputed r = Recompute(6991, ctx);
    EXPECT_FALSE(r.result.rangeError);
    EXPECT_FALSE(r.result.shortRecords);
    int index = 0;
    for (const ListRow& row : r.regs.list) {
      // Time rows are skipped before the counter moves, which keeps index equal to the record
      // number.
      if (IsTimeRow(row.name())) continue;
      const vqd::NominalPresetEntry e = vqd::PresetEntry(preset, vqd::QuantityIndex(row.name()));
      // The reverse bit comes from ReverseFlags (empty: the record's own, 0).
      EXPECT_EQ(vqd::ReadScaleRecord(r.records, index), (vqd::ScaleRecord{static_cast<uint32_t>(e.value), static_cast<uint8_t>(e.flags & ~0x40)}))
          << row.name();
      ++index;
    }
  }
}

// Shows the effect of ratios and reverse flags on single records. A ratio of 100 leaves the scale
// of Ua at 75681 and changes only its flags from 10 to 17, since a power of ten does not alter the
// leading digits.
TEST(RecomputeScaleTable, ExamplesWithPreset0) {
  struct Case {
    std::vector<uint8_t> ratios;
    std::vector<uint8_t> reverse;
    const char* key;
    vqd::ScaleRecord expected;
  };
  // One entry for each of the 38 records of model 6991. Ua is record 0, so setting the first entry
  // turns its flags from 10 into 10 + 64 = 74.
  std::vector<uint8_t> reverseUa(38, 0);
  reverseUa[0] = 1;
  const Case cases[] = {
      {Ratios(1, 1, 1, 1, 1, 1), {}, "Ua", {75681, 10}},
      {Ratios(1, 1, 1, 1, 1, 1), reverseUa, "Ua", {75681, 74}},
      {Ratios(100, 100, 100, 1, 1, 1), {}, "Ua", {75681, 17}},
      {Ratios(1, 1, 1, 200, 200, 200), {}, "Ia", {13107, 17}},
      {Ratios(100, 100, 100, 200, 200, 200), {}, "PF", {65536, 9}},
      {Ratios(100, 100, 100, 200, 200, 200), {}, "DPFc", {65536, 9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    ScaleContext ctx;
    ctx.ratioBlock = c.ratios;
    ctx.reverseFlags = c.reverse;
    const Recomputed r = Recompute(6991, ctx);
    EXPECT_FALSE(r.result.rangeError);
    EXPECT_EQ(RecordOf(r.regs, r.records, c.key), c.expected);
  }
}

TEST(RecomputeScaleTable, OutOfRangeValuesRaiseOneMessageAndKeepTheirRecords) {
  RegisterModel regs = BuiltModel(6991);
  // The fill pattern makes an untouched record recognisable: it reads back as scale 0xABABAB with
  // flags 0xAB.
  std::vector<uint8_t> records(38 * vqd::kScaleRecordSize, 0xAB);
  ScaleContext ctx;
  ctx.model = 6991;
  // Powers grow by 100000 * 100000 = 10^10, which takes the three totals past the encodable range
  // while the phase powers still fit.
  ctx.ratioBlock = Ratios(100000, 100000, 100000, 100000, 100000, 100000);
  const RecomputeResult result = RecomputeScaleTable(regs, ctx, records);
  EXPECT_TRUE(result.rangeError);  // P, Q and S fail: the dialog shows the message once
  EXPECT_FALSE(result.shortRecords);
  EXPECT_EQ(kScaleRangeText, "Значение переменной вышло за разрешенный диапазон");
  EXPECT_EQ(kErrorCaption, "Ошибка");
  for (const char* failed : {"P", "Q", "S"}) EXPECT_EQ(RecordOf(regs, records, failed), (vqd::ScaleRecord{0xABABAB, 0xAB})) << failed;
  // The rows that fit are recomputed all the same.
  EXPECT_EQ(RecordOf(regs, records, "Ua"), (vqd::ScaleRecord{75681, 16}));
  // The phase power ends up with prefix code 4, the giga prefix, so it sits in the highest range
  // these tests reach.
  EXPECT_EQ(RecordOf(regs, records, "Pa").prefixCode(), 4);
}

// Four-wire totals average three phase products: (10*40 + 20*50 + 30*60) / 3 is about 1066.7.
// Three-wire totals use (10*40 + 20*60) / 2 = 800. The unequal ratios are needed, because equal
// ones would give the same factor for both wirings.
TEST(RecomputeScaleTable, ThreeWireChangesOnlyTheTotalPowers) {
  ScaleContext ctx;
  ctx.ratioBlock = Ratios(10, 20, 30, 40, 50, 60);
  const Recomputed four = Recompute(6991, ctx);
  ctx.wiring = kWiringThreeWire;
  const Recomputed three = Recompute(6991, ctx);
  for (const ListRow& row : four.regs.list) {
    if (IsTimeRow(row.name())) continue;
    const std::string key = test::KeyOf(row.name());
    const bool total = key == "P" || key == "Q" || key == "S";
    // Checks both directions at once: the totals must differ between the wirings, and every other
    // record must be identical.
    EXPECT_EQ(RecordOf(four.regs, four.records, key) != RecordOf(three.regs, three.records, key), total) << key;
  }
}

// Frequency does not pass through the transformers, so ratios of 1000 must leave the entry of
// preset 3 unchanged.
TEST(RecomputeScaleTable, FrequencyKeepsThePresetEntry) {
  struct Case {
    unsigned model;
    int record;
  };
  // Models ending in 4..7 have no second reactive rows: record q - 3.
  const Case cases[] = {{6991, 26}, {4990, 26}, {4994, 23}, {4117, 23}, {400, 26}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    ScaleContext ctx;
    ctx.nominalPresetIndex = 3;
    ctx.ratioBlock = Ratios(1000, 1000, 1000, 1000, 1000, 1000);
    const Recomputed r = Recompute(c.model, ctx);
    EXPECT_EQ(vqd::ReadScaleRecord(r.records, c.record), (vqd::ScaleRecord{6554, 10}));
    // For these models the record found by name is the one that receives the entry. The energy
    // table in the next test is where the two part.
    EXPECT_EQ(RecordIndexOfName(r.regs.templates, "Частота (f)"), c.record);
  }
}

TEST(RecomputeScaleTable, EnergyTableFrequencyGoesToRecordOfItsQuantityIndex) {
  // Model 401 has its frequency at template row 30, yet, like every model
  // ending in 0..3, the preset entry goes to record 26 (the "(Qf)" row's);
  // record 30 keeps its bytes. Devices and stored files rely on this.
  const RegisterModel regs = BuiltModel(401);
  // The pattern fill lets the last check tell a record that was never written from one that was
  // written with some value.
  std::vector<uint8_t> records(37 * vqd::kScaleRecordSize, 0xAB);
  ScaleContext ctx;
  ctx.model = 401;
  ctx.nominalPresetIndex = 3;
  ctx.ratioBlock = Ratios(1000, 1000, 1000, 1000, 1000, 1000);
  const RecomputeResult result = RecomputeScaleTable(regs, ctx, records);
  EXPECT_FALSE(result.rangeError);
  EXPECT_FALSE(result.shortRecords);
  EXPECT_EQ(RecordIndexOfName(regs.templates, "Частота (f)"), 30);
  EXPECT_EQ(vqd::ReadScaleRecord(records, 26), (vqd::ScaleRecord{6554, 10}));
  EXPECT_EQ(vqd::ReadScaleRecord(records, 30), (vqd::ScaleRecord{0xABABAB, 0xAB}));
}

// The record numbers here are template rows, not list rows: frequency is record 26 although it is
// the eighth row shown. Records 4, 11 and 28 belong to the hidden Ia, Pa and Icp, and the ratios
// do not reach them.
TEST(RecomputeScaleTable, MappedModelsStartFromThePreset) {
  ScaleContext ctx;
  ctx.ratioBlock = Ratios(100, 100, 100, 200, 200, 200);
  const Recomputed r = Recompute(4111, ctx, true);
  EXPECT_FALSE(r.result.shortRecords);
  // Hidden rows: the preset entries unchanged, reverse bit included.
  EXPECT_EQ(vqd::ReadScaleRecord(r.records, 4), (vqd::ScaleRecord{65536, 9}));
  // 75 is 64 + 11: a hidden row takes the preset's reverse bit along, unlike the rows that are
  // recomputed.
  EXPECT_EQ(vqd::ReadScaleRecord(r.records, 11), (vqd::ScaleRecord{37840, 75}));
  EXPECT_EQ(vqd::ReadScaleRecord(r.records, 28), (vqd::ScaleRecord{65536, 9}));
  // Shown rows: recomputed with the ratios.
  EXPECT_EQ(vqd::ReadScaleRecord(r.records, 0), (vqd::ScaleRecord{75681, 17}));
  EXPECT_EQ(vqd::ReadScaleRecord(r.records, 8), (vqd::ScaleRecord{13107, 18}));
  EXPECT_EQ(vqd::ReadScaleRecord(r.records, 26), (vqd::ScaleRecord{6554, 10}));
}

// The size is checked before anything is written, so a short array is refused as a whole and not
// filled as far as it goes. This is reported apart from a range error.
TEST(RecomputeScaleTable, ShortArraysChangeNothing) {
  // The 120 bytes of a fresh dialog hold 30 records; model 6991 needs 38.
  RegisterModel regs = BuiltModel(6991);
  ScaleContext ctx;
  ctx.model = 6991;
  // The sizes cover an empty array, less than one record, the initial size, and 151 bytes, which
  // is one byte short of the 152 that 38 records take.
  for (size_t size : {size_t{0}, size_t{3}, kInitialScaleRecordsSize, size_t{37 * 4 + 3}}) {
    std::vector<uint8_t> records(size, 0x11);
    const RecomputeResult result = RecomputeScaleTable(regs, ctx, records);
    EXPECT_TRUE(result.shortRecords) << size;
    EXPECT_FALSE(result.rangeError) << size;
    EXPECT_EQ(records, std::vector<uint8_t>(size, 0x11)) << size;
  }
  // A mapped model with fewer than its 30 records.
  RegisterModel mapped = BuiltModel(4110, true);
  ctx.mappedModel = true;
  // 100 bytes hold 25 records.
  std::vector<uint8_t> records(100, 0);
  EXPECT_TRUE(RecomputeScaleTable(mapped, ctx, records).shortRecords);
  EXPECT_EQ(records, std::vector<uint8_t>(100, 0));
}

TEST(RecomputeScaleTable, RowsWithoutKeyAndAnyPresetIndexGetRecords) {
  // The energy table's rows without a key take the record past the preset's
  // end; a missing ratio block counts as ratios 1.
  for (int preset : {0, 6, 7, 200}) {
    SCOPED_TRACE(preset);
    ScaleContext ctx;
    ctx.nominalPresetIndex = static_cast<uint8_t>(preset);
    const Recomputed r = Recompute(401, ctx);
    EXPECT_FALSE(r.result.rangeError);
    EXPECT_FALSE(r.result.shortRecords);
    // The expected entry is read with kQNone, the index for a quantity that is not known, so the
    // test follows the preset data instead of repeating its numbers.
    const vqd::NominalPresetEntry next = vqd::PresetEntry(preset, vqd::kQNone);
    for (const char* key : {"S'a", "Wrst", "Wq-"}) {
      EXPECT_EQ(RecordOf(r.regs, r.records, key), (vqd::ScaleRecord{static_cast<uint32_t>(next.value), next.flags})) << key;
    }
  }
}

// The text is a prefix taken from the flags followed by a base unit taken from the key in the
// name. Decimals and the reverse bit have no influence: 0x51 is 0x40 + 0x11 and still gives kvar.
TEST(ValueTexts, UnitOfARegister) {
  struct Case {
    const char* name;
    uint8_t flags;
    const char* unit;
  };
  // Prefix codes 0 to 4 read as milli, none, kilo, mega and giga. A quantity without a unit shows
  // the bare prefix, so a power factor with 0x10 gives "k" and a time row with 0 gives "m", while
  // the prefix code 7 in 0x38 adds no text.
  const Case cases[] = {
      {"Напряжение фазы A (Ua)", 0x11, "kV"},
      {"Междуфазное напряжение (Uca)", 0x0B, "V"},
      {"Среднее значение фазных напряжений (Uф.cp)", 0x0A, "V"},
      {"Ток фазы A (Ia)", 0x03, "mA"},
      {"Среднее значение силы фазных токов (Icp)", 0x09, "A"},
      {"Активная мощность трехфазной системы (P)", 0x18, "MW"},
      {"Реактивная мощность фазы A (Qfa)", 0x51, "kvar"},
      {"Полная мощность трехфазной системы (S)", 0x20, "GVA"},
      {"Частота (f)", 0x0A, "Hz"},
      {"Коэффициент мощности фазы A (PFa)", 0x08, ""},
      {"Коэффициент мощности фазы A (PFa)", 0x10, "k"},
      {"Время (ty)", 0x00, "m"},
      {"Сброс накопленной энергии (Wrst)", 0x38, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RowUnitText(c.name, c.flags), c.unit) << c.name;
}

}  // namespace
}  // namespace mirtal
