/*
 * Derives the scale records of the listed registers from the nominal preset and the transformation
 * ratios, and names the unit that goes with a record. RecomputeScaleRecords gathers the inputs
 * from a Configuration. RecomputeScaleTable walks the list, turns preset entries into full-scale
 * values with the factor from RatioFactorOf and passes them to EncodeScaleRecord, which lets
 * ComputeScaleRecord choose prefix and decimals; the frequency row bypasses that path. Time rows
 * own no record, so record positions have to leave them out.
 */
#include "mirtal/core/scale_table.h"

#include <cmath>

#include "common/core/format.h"
#include "common/core/nominal_preset.h"
#include "common/core/ratio_block.h"
#include "common/core/quantity_keys.h"
#include "mirtal/core/register_ops.h"

namespace mirtal {

namespace {

double Ratio(const std::vector<uint8_t>& block, int offset) {
  const std::optional<int> k = vqd::GetCoefficient24(block, offset);
  return k ? static_cast<double>(*k) : 1.0;
}

// The mask keeps the scale within the three bytes that a record has for it.
vqd::ScaleRecord FromPreset(const vqd::NominalPresetEntry& e) {
  return {static_cast<uint32_t>(e.value) & 0xFFFFFF, e.flags};
}

}  // namespace

RatioFactor RatioFactorOf(int q, const std::vector<uint8_t>& block, uint8_t wiring) {
  const double kua = Ratio(block, vqd::kKua), kub = Ratio(block, vqd::kKub), kuc = Ratio(block, vqd::kKuc);
  const double kia = Ratio(block, vqd::kKia), kib = Ratio(block, vqd::kKib), kic = Ratio(block, vqd::kKic);
  // Returns the sum of the products and leaves the division by h to the caller. With voltage
  // ratios of 10 and current ratios of 5, four wires give 150 over 3 and three wires 100 over 2,
  // both 50.
  auto totalPower = [&]() -> RatioFactor {
    if (wiring == kWiringFourWire) return {kua * kia + kub * kib + kuc * kic, 3};
    return {kua * kia + kub * kic, 2};
  };
  switch (q) {
    case vqd::kQUa: case vqd::kQUphAvg: case vqd::kQUcp: case vqd::kQUab: return {kua, 1};
    case vqd::kQUb: case vqd::kQUbc: return {kub, 1};
    case vqd::kQUc: case vqd::kQUca: return {kuc, 1};
    case vqd::kQUo: return {kua + kub + kuc, 3};
    case vqd::kQIa: case vqd::kQIcp: return {kia, 1};
    case vqd::kQIb: return {kib, 1};
    case vqd::kQIc: return {kic, 1};
    case vqd::kQIo: return {kia + kib + kic, 3};
    case vqd::kQPa: case vqd::kQQa: case vqd::kQSa: case vqd::kQQfa: return {kua * kia, 1};
    case vqd::kQPb: case vqd::kQQb: case vqd::kQSb: case vqd::kQQfb: return {kub * kib, 1};
    case vqd::kQPc: case vqd::kQQc: case vqd::kQSc: case vqd::kQQfc: return {kuc * kic, 1};
    case vqd::kQP: case vqd::kQQ: return totalPower();
    case vqd::kQS: {
      const RatioFactor pq = totalPower();
      return {pq.r / pq.h, 1};
    }
    default: return {1, 1};
  }
}

std::optional<vqd::ScaleRecord> ComputeScaleRecord(double x, uint8_t presetFlags, std::string_view rowName, bool reverse) {
  const vqd::ScaleRecord preset{0, presetFlags};
  const double l = x * vqd::PrefixMultiplier(preset.prefixCode()) / vqd::DecimalsFactor(preset.decimalsCode());
  const std::string text = vqd::FormatFixed(l, 6);
  // The position of the point is the number of whole digits and selects the case below. Infinity
  // and not-a-number print without a point and end here. The text is rounded to six places, so
  // 999.9999999 already counts as four digits.
  const size_t n = text.find('.');
  if (n == std::string::npos) return std::nullopt;

  const bool currentOrVoltage = rowName.find('I') != std::string_view::npos || rowName.find('U') != std::string_view::npos;
  uint8_t prefix = 1;
  uint8_t decimals = 0;
  double lp = l;
  // The cases scale the value towards a four-digit number lp and pick the decimals code that puts
  // the point back: 75 gives 7500 with two decimals, and 1500 becomes 1.500 with the kilo prefix
  // for a voltage but stays 1500 for a power.
  switch (n) {
    case 1:
      // One whole digit also covers values below 1, which take the milli prefix: 0.15 gives lp
      // 1500, read as 150.0 milli.
      if (l * 1000 < 1000) {
        prefix = 0, lp = l * 10000, decimals = 3;
      } else {
        prefix = 1, lp = l * 1000, decimals = 1;
      }
      break;
    case 2: prefix = 1, lp = l * 100, decimals = 2; break;
    case 3: prefix = 1, lp = l * 10, decimals = 3; break;
    case 4:
      if (currentOrVoltage) {
        prefix = 2, lp = l, decimals = 1;
      } else {
        prefix = 1, lp = l, decimals = 0;
      }
      break;
    case 5: prefix = 2, lp = l / 10, decimals = 2; break;
    case 6: prefix = 2, lp = l / 100, decimals = 3; break;
    case 7: prefix = 2, lp = l / 1000, decimals = 0; break;
    case 8: prefix = 3, lp = l / 10000, decimals = 2; break;
    case 9: prefix = 3, lp = l / 100000, decimals = 3; break;
    case 10: prefix = 3, lp = l / 1000000, decimals = 0; break;
    case 11: prefix = 4, lp = l / 10000000, decimals = 2; break;
    case 12: prefix = 4, lp = l / 100000000, decimals = 3; break;
    case 13: prefix = 4, lp = l / 1000000000, decimals = 0; break;
    default: return std::nullopt;
  }
  const double fullScaleCode = IsPfDpfRow(rowName) ? 1500 : 7500;
  // Chosen so that the full-scale code decodes to lp: 1500 / 7500 * 65536 rounds to 13107, and
  // 7500 * 13107 / 65536 is about 1500 again.
  const int64_t s = vqd::RoundToInt64(lp / fullScaleCode * 65536);
  if (s < 0 || s > 0xFFFFFF) return std::nullopt;  // only for a negative x
  vqd::ScaleRecord r;
  r.scale = static_cast<uint32_t>(s);
  r.flags = static_cast<uint8_t>(decimals + 8 * prefix + (reverse ? 64 : 0));
  return r;
}

EncodeResult EncodeScaleRecord(double x, uint8_t presetFlags, std::string_view rowName, int recordIndex,
                               const std::vector<uint8_t>& reverseFlags, std::vector<uint8_t>& scaleRecords) {
  // Read first because it proves that the index fits before it is cast below, and because it
  // supplies the reverse bit when the flags are too short.
  const std::optional<vqd::ScaleRecord> current = vqd::ReadScaleRecord(scaleRecords, recordIndex);
  if (!current) return EncodeResult::kNoRecord;
  const bool reverse = static_cast<size_t>(recordIndex) < reverseFlags.size()
                           ? reverseFlags[static_cast<size_t>(recordIndex)] != 0
                           : current->reverse();
  const std::optional<vqd::ScaleRecord> r = ComputeScaleRecord(x, presetFlags, rowName, reverse);
  if (!r) return EncodeResult::kOutOfRange;
  vqd::WriteScaleRecord(scaleRecords, recordIndex, *r);
  return EncodeResult::kWritten;
}

RecomputeResult RecomputeScaleTable(const RegisterModel& regs, const ScaleContext& ctx,
                                    std::vector<uint8_t>& scaleRecords) {
  // Work on a copy: a record that does not fit leaves every record as it was.
  std::vector<uint8_t> work = scaleRecords;
  RecomputeResult result;
  const int preset = ctx.nominalPresetIndex;

  // The loop over the list does not reach the hidden rows, so their records are set here. Listed
  // rows are overwritten afterwards; where one is out of range, these preset bytes remain.
  if (ctx.mappedModel) {
    for (int k = 0; k < kMappedRecordCount; ++k) {
      if (!vqd::WriteScaleRecord(work, k, FromPreset(vqd::PresetEntry(preset, k)))) result.shortRecords = true;
    }
  }

  int timeRows = 0;
  for (const ListRow& row : regs.list) {
    const std::string& name = row.name();
    if (IsTimeRow(name)) {
      ++timeRows;
      continue;
    }
    const int q = vqd::QuantityIndex(name);
    const vqd::NominalPresetEntry entry = vqd::PresetEntry(preset, q);
    // Table 4994, for example, lacks the three Qf phase rows, so its frequency stands at 23
    // instead of 26.
    if (IsFrequencyRow(name)) {
      // The frequency keeps the preset entry; the ratios do not touch it.
      const int index = ctx.model % 10 > 3 ? q - 3 : q;
      if (!vqd::WriteScaleRecord(work, index, FromPreset(entry))) result.shortRecords = true;
      continue;
    }
    const RatioFactor f = RatioFactorOf(q, ctx.ratioBlock, ctx.wiring);
    // Together with the 1.5 below this gives the codes 7500 and 1500 that ComputeScaleRecord
    // divides by, so the two places must agree. A voltage entry of 13107 with flags 11 and ratio
    // 10 gives x of about 14999.8, or 1499.98 in base units, and is stored as scale 13107 with
    // flags 17.
    const double base = static_cast<double>(entry.value) * (IsPfDpfRow(name) ? 1000 : 5000);
    const double x = base / 65536 * f.r / f.h * 1.5;
    const int templateRow = TemplateRowWithinName(regs.templates, name);
    if (templateRow < 0) continue;  // a row the templates do not know has no record
    switch (EncodeScaleRecord(x, entry.flags, name, templateRow - timeRows, ctx.reverseFlags, work)) {
      case EncodeResult::kWritten: break;
      case EncodeResult::kOutOfRange: result.rangeError = true; break;
      case EncodeResult::kNoRecord: result.shortRecords = true; break;
    }
  }

  // The copy is dropped and a range error with it, since no new record is stored.
  if (result.shortRecords) return {false, true};
  scaleRecords = std::move(work);
  return result;
}

// The range tests need the indices of one kind to be adjacent; the averages lie apart and are
// tested singly. Flags 17 hold prefix code 2, so a Ua row gets "kV". Without a base unit the
// prefix text is returned alone.
std::string RowUnitText(std::string_view name, uint8_t recordFlags) {
  std::string unit = vqd::PrefixText(vqd::ScaleRecord{0, recordFlags}.prefixCode());
  const int k = vqd::QuantityIndex(name);
  if ((k >= vqd::kQUa && k <= vqd::kQUo) || (k >= vqd::kQUab && k <= vqd::kQUca) || k == vqd::kQUphAvg || k == vqd::kQUcp) {
    unit += "V";
  } else if ((k >= vqd::kQIa && k <= vqd::kQIo) || k == vqd::kQIcp) {
    unit += "A";
  } else if (k >= vqd::kQPa && k <= vqd::kQP) {
    unit += "W";
  } else if ((k >= vqd::kQQa && k <= vqd::kQQ) || (k >= vqd::kQQfa && k <= vqd::kQQfc)) {
    unit += "var";
  } else if (k >= vqd::kQSa && k <= vqd::kQS) {
    unit += "VA";
  } else if (k == vqd::kQf) {
    unit += "Hz";
  }
  return unit;
}

// The context holds copies, while the records are passed by reference and change in place.
RecomputeResult RecomputeScaleRecords(Configuration& c) {
  ScaleContext ctx;
  ctx.model = static_cast<unsigned>(c.model);
  ctx.mappedModel = c.mappedModel;
  ctx.wiring = c.wiring;
  ctx.nominalPresetIndex = c.nominalPresetIndex;
  ctx.ratioBlock = c.ratioBlock;
  ctx.reverseFlags = c.reverseFlags;
  return RecomputeScaleTable(c.registers, ctx, c.scaleRecords);
}

}  // namespace mirtal
