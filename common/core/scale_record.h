// The scale record: kScaleRecordSize bytes per transducer register that fix how
// its 16-bit code turns into a physical value (a 24-bit scale and a flags byte
// with the decimals code, the unit prefix and the reverse bit), as the
// configuration image and the configuration file carry them, one after the
// other, in a ScaleRecords array. With the conversions between values and codes
// and the value texts by decimals code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vqd {

// S big-endian in bytes 0..2, then the flags byte = decimals code + 8 *
// prefix code + 64 * reverse. A code c stands for c * S / 65536 / F in the
// record's units (F the decimals factor).
struct ScaleRecord {
  uint32_t scale = 0;  // 24 bits
  uint8_t flags = 0;

  uint8_t decimalsCode() const { return flags & 0x07; }
  uint8_t prefixCode() const { return (flags >> 3) & 0x07; }
  bool reverse() const { return (flags & kReverseBit) != 0; }
  bool operator==(const ScaleRecord&) const = default;

  // The reverse bit of the flags byte.
  static constexpr uint8_t kReverseBit = 0x40;
};

inline constexpr size_t kScaleRecordSize = 4;

// Decimals factor F of a decimals code: 1, 1000, 100, 10 for codes 0..3,
// 1 for the others.
double DecimalsFactor(uint8_t decimalsCode);
// Multiplier of a prefix code: 0.001, 1, 1e3, 1e6, 1e9 for codes 0..4; 1 for
// codes that are never produced.
double PrefixMultiplier(uint8_t prefixCode);
// Unit prefix of a prefix code: "m", "", "k", "M", "G" for codes 0..4; ""
// for the others.
std::string PrefixText(uint8_t prefixCode);

// "%.0f", "%.3f", "%.2f", "%.1f" for decimals codes 0..3 (halves away from
// zero, a point whatever the locale); empty text for codes 4..255.
std::string FormatByDecimals(double value, uint8_t decimalsCode);

// Record `index` of a ScaleRecords array; no value when it does not fit.
std::optional<ScaleRecord> ReadScaleRecord(const std::vector<uint8_t>& scaleRecords, int index);
// Writes record `index`; false (nothing written) when it does not fit.
bool WriteScaleRecord(std::vector<uint8_t>& scaleRecords, int index, const ScaleRecord& record);

// Code of a value for record `recordIndex`: value * 65536 / S * F rounded
// half away from zero, low 16 bits (negative values give the two's
// complement). 0 when the record is missing, its scale is 0, or the value
// is not finite.
uint16_t ValueToCode(double value, const std::vector<uint8_t>& scaleRecords, int recordIndex);
// Physical value of a code: code * S / F / 65536 in the record's units.
double CodeToValue(double code, const ScaleRecord& record);
// The same as text by the record's decimals code.
std::string CodeToText(double code, const ScaleRecord& record);

}  // namespace vqd
