// The configurator's scale records: their derivation from the nominal
// preset and the six transformation ratios (`RecomputeScaleTable`), the
// encoding of one record for a full-scale value, and the unit text of a
// register. The record itself and its value conversions are in
// common/core/scale_record.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/core/scale_record.h"
#include "mirtal/core/configuration.h"
#include "mirtal/core/register_tables.h"
#include "mirtal/core/wiring.h"

namespace mirtal {

// The scale records of a mapped model; ScaleRecords after the dialog's
// initialisation holds as many, all zero.
inline constexpr int kMappedRecordCount = 30;
inline constexpr size_t kInitialScaleRecordsSize = vqd::kScaleRecordSize * kMappedRecordCount;

// Ratio factor R and divisor h of a quantity index (vqd::QuantityIndex). Ratios
// missing from a short RatioBlock count as 1, the value the ratio edits
// start with.
struct RatioFactor {
  double r = 1;
  double h = 1;
};
RatioFactor RatioFactorOf(int quantityIndex, const std::vector<uint8_t>& ratioBlock, uint8_t wiring);

// The record that gives a full-scale value x (in the preset's units, given
// by the preset flags) four significant digits: chooses the prefix and the
// decimals code. `rowName` decides the kilo prefix for 4-digit currents and
// voltages and the 1500 full-scale code of the power factors. No value
// when x is out of range (10^13 base units or more, or not finite).
std::optional<vqd::ScaleRecord> ComputeScaleRecord(double x, uint8_t presetFlags, std::string_view rowName, bool reverse);

enum class EncodeResult {
  kWritten,
  kOutOfRange,  // the value has no record; nothing written
  kNoRecord,    // the record index lies outside ScaleRecords; nothing written
};
// Computes the record of x and writes it at `recordIndex`, with the reverse
// bit from ReverseFlags[recordIndex] (from the record's current bit when
// ReverseFlags is shorter).
EncodeResult EncodeScaleRecord(double x, uint8_t presetFlags, std::string_view rowName, int recordIndex,
                               const std::vector<uint8_t>& reverseFlags, std::vector<uint8_t>& scaleRecords);

// What RecomputeScaleTable reads besides the register model.
struct ScaleContext {
  unsigned model = 0;                              // m_nModel
  bool mappedModel = false;                        // m_bMappedModel
  uint8_t wiring = kWiringFourWire;                // m_nWiring
  uint8_t nominalPresetIndex = 0;                  // NominalPresetIndex
  std::vector<uint8_t> ratioBlock;                 // RatioBlock
  std::vector<uint8_t> reverseFlags;               // ReverseFlags
};

struct RecomputeResult {
  // A full-scale value did not fit: show kScaleRangeText once (caption
  // kErrorCaption, OK only; messages.h). The records of the other rows are new, the
  // failed ones keep their old bytes.
  bool rangeError = false;
  // ScaleRecords is too short for the rows: nothing was changed.
  bool shortRecords = false;
};

// Recomputes all records of the list's non-time rows in place from the
// nominal preset and the ratios. A mapped model's records 0..29 first take
// the preset entries unchanged. The frequency row copies its preset entry
// into record q, or q - 3 for model numbers ending in 4..7. Either every
// record that fits is recomputed or, when ScaleRecords is too short for
// one of them, none is.
RecomputeResult RecomputeScaleTable(const RegisterModel& regs, const ScaleContext& ctx,
                                    std::vector<uint8_t>& scaleRecords);


// RecomputeScaleTable on a configuration's own values: its list rows,
// preset, ratios, wiring and reverse flags.
RecomputeResult RecomputeScaleRecords(Configuration& config);

// Unit text of a register: the prefix of the record's flags ("m", "k",
// "M", "G") followed by the base unit of the name's quantity ("V", "A",
// "W", "var", "VA", "Hz"; none for power factors and time rows).
std::string RowUnitText(std::string_view name, uint8_t recordFlags);

}  // namespace mirtal
