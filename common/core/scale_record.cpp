/*
 * Converts between measured values and 16-bit codes by means of packed scale records. A record
 * supplies the full-scale number and a decimals code; that code sets both the power of ten in the
 * arithmetic and the digits in the text. Reading and writing a record share one bounds check, so a
 * bad index leaves the buffer untouched.
 */
#include "common/core/scale_record.h"

#include <cmath>

#include "common/core/format.h"

namespace vqd {

namespace {

bool RecordFits(const std::vector<uint8_t>& records, int index) {
  // The sign is tested first, since a negative index would turn into a huge size_t.
  return index >= 0 && (static_cast<size_t>(index) + 1) * kScaleRecordSize <= records.size();
}

}  // namespace

double DecimalsFactor(uint8_t decimalsCode) {
  // Codes 1, 2 and 3 mean three, two and one decimals, so the factor falls as the code rises;
  // FormatByDecimals must keep the same pairing.
  switch (decimalsCode) {
    case 1: return 1000;
    case 2: return 100;
    case 3: return 10;
    default: return 1;
  }
}

double PrefixMultiplier(uint8_t prefixCode) {
  switch (prefixCode) {
    case 0: return 0.001;
    case 2: return 1e3;
    case 3: return 1e6;
    case 4: return 1e9;
    default: return 1;
  }
}

std::string PrefixText(uint8_t prefixCode) {
  switch (prefixCode) {
    case 0: return "m";
    case 2: return "k";
    case 3: return "M";
    case 4: return "G";
    default: return {};
  }
}

std::string FormatByDecimals(double value, uint8_t decimalsCode) {
  switch (decimalsCode) {
    case 0: return FormatFixed(value, 0);
    case 1: return FormatFixed(value, 3);
    case 2: return FormatFixed(value, 2);
    case 3: return FormatFixed(value, 1);
    // Unlike DecimalsFactor, which takes an unknown code as 1, this gives no text.
    default: return {};
  }
}

std::optional<ScaleRecord> ReadScaleRecord(const std::vector<uint8_t>& scaleRecords, int index) {
  if (!RecordFits(scaleRecords, index)) return std::nullopt;
  const size_t p = static_cast<size_t>(index) * kScaleRecordSize;
  ScaleRecord r;
  r.scale = (uint32_t{scaleRecords[p]} << 16) | (uint32_t{scaleRecords[p + 1]} << 8) | scaleRecords[p + 2];
  r.flags = scaleRecords[p + 3];
  return r;
}

bool WriteScaleRecord(std::vector<uint8_t>& scaleRecords, int index, const ScaleRecord& record) {
  if (!RecordFits(scaleRecords, index)) return false;
  const size_t p = static_cast<size_t>(index) * kScaleRecordSize;
  scaleRecords[p] = static_cast<uint8_t>(record.scale >> 16);
  scaleRecords[p + 1] = static_cast<uint8_t>(record.scale >> 8);
  scaleRecords[p + 2] = static_cast<uint8_t>(record.scale);
  scaleRecords[p + 3] = record.flags;
  return true;
}

uint16_t ValueToCode(double value, const std::vector<uint8_t>& scaleRecords, int recordIndex) {
  const std::optional<ScaleRecord> r = ReadScaleRecord(scaleRecords, recordIndex);
  // A zero scale would divide by zero, so it gives code 0, as a missing record does.
  if (!r || r->scale == 0) return 0;
  // With scale 10000 and decimals code 1, the value 5 gives 5 * 65536 / 10000 * 1000 = 32768.
  const double code = value * 65536 / r->scale * DecimalsFactor(r->decimalsCode());
  if (!std::isfinite(code)) return 0;
  // Only the low 16 bits remain: -1 becomes 65535 and 65536 becomes 0.
  return static_cast<uint16_t>(static_cast<uint64_t>(RoundToInt64(code)) & 0xFFFF);
}

double CodeToValue(double code, const ScaleRecord& record) {
  return code * record.scale / DecimalsFactor(record.decimalsCode()) / 65536;
}

std::string CodeToText(double code, const ScaleRecord& record) {
  return FormatByDecimals(CodeToValue(code, record), record.decimalsCode());
}

}  // namespace vqd
