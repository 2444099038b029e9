// Scale records and value coding: the 4-byte `ScaleRecord` of each
// non-time register (24-bit scale S and a flags byte with decimals code,
// prefix code and reverse bit), their derivation from the nominal preset and
// the six transformation ratios (`RecomputeScaleTable`), the encoding of one
// record, the conversion between physical values and 16-bit codes, and the
// value texts by decimals code.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mirtal/core/port_settings.h"
#include "mirtal/core/register_tables.h"

namespace mirtal {

// One record as it lies in ScaleRecords: S big-endian in bytes 0..2, then
// the flags byte = decimals code + 8 * prefix code + 64 * reverse.
struct ScaleRecord {
  uint32_t scale = 0;  // 24 bits
  uint8_t flags = 0;

  uint8_t decimalsCode() const { return flags & 0x07; }
  uint8_t prefixCode() const { return (flags >> 3) & 0x07; }
  bool reverse() const { return (flags & 0x40) != 0; }
  bool operator==(const ScaleRecord&) const = default;
};

inline constexpr size_t kScaleRecordSize = 4;
// ScaleRecords after the dialog's initialisation: 120 zero bytes, the 30
// records of a mapped model.
inline constexpr size_t kInitialScaleRecordsSize = 120;
inline constexpr int kMappedRecordCount = 30;

// The wiring byte values (kWiringFourWire, kWiringThreeWire) come with the
// port settings, the ratio block with its offsets from common/core.

// The message shown once after a recomputation in which a full-scale value
// did not fit, and its caption.
inline constexpr std::string_view kRangeMessage = "Значение переменной вышло за разрешенный диапазон";
inline constexpr std::string_view kRangeCaption = "Ошибка";

// Decimals factor F of a decimals code: 1, 1000, 100, 10 for codes 0..3,
// 1 for the others.
double DecimalsFactor(uint8_t decimalsCode);
// Multiplier of a prefix code: 0.001, 1, 1e3, 1e6, 1e9 for codes 0..4; 1 for
// codes that are never produced.
double PrefixMultiplier(uint8_t prefixCode);

// "%.0f", "%.3f", "%.2f", "%.1f" for decimals codes 0..3; empty text for
// codes 4..255.
std::string FormatByDecimals(double value, uint8_t decimalsCode);

// Record `index` of a ScaleRecords array; no value when it does not fit.
std::optional<ScaleRecord> ReadScaleRecord(const std::vector<uint8_t>& scaleRecords, int index);
// Writes record `index`; false (nothing written) when it does not fit.
bool WriteScaleRecord(std::vector<uint8_t>& scaleRecords, int index, const ScaleRecord& record);

// Ratio factor R and divisor h of a quantity index (QuantityIndex). Ratios
// missing from a short vqd::RatioBlock count as 1, the value the ratio edits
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
std::optional<ScaleRecord> ComputeScaleRecord(double x, uint8_t presetFlags, std::string_view rowName, bool reverse);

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
  std::vector<uint8_t> ratioBlock;                 // vqd::RatioBlock
  std::vector<uint8_t> reverseFlags;               // ReverseFlags
};

struct RecomputeResult {
  // A full-scale value did not fit: show kRangeMessage once (caption
  // kRangeCaption, OK only). The records of the other rows are new, the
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

// Code of a value for record `recordIndex`: value * 65536 / S * F rounded
// half away from zero, low 16 bits (negative values give the two's
// complement). 0 when the record is missing, its scale is 0, or the value
// is not finite.
uint16_t ValueToCode(double value, const std::vector<uint8_t>& scaleRecords, int recordIndex);

// Physical value of a code: code * S / F / 65536 in the record's units.
double CodeToValue(double code, const ScaleRecord& record);
// The same as text by the record's decimals code (the setpoint and nominal
// columns of the register list).
std::string CodeToText(double code, const ScaleRecord& record);

// Unit text of a register: the prefix of the record's flags ("m", "k",
// "M", "G") followed by the base unit of the name's quantity ("V", "A",
// "W", "var", "VA", "Hz"; none for power factors and time rows).
std::string RowUnitText(std::string_view name, uint8_t recordFlags);

}  // namespace mirtal
