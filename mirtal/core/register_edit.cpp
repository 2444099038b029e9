/*
 * Turns what is typed for one register into limited values and moves other registers when its
 * cells meet theirs. Addresses go from text to number, are limited to the device's range and are
 * formatted again. Setpoints become codes first and get their limits by the kind of row
 * afterwards. The result of FindOverlap is the input of ShiftRegisters, which writes new addresses
 * into the list and the templates.
 */
#include "mirtal/core/register_edit.h"

#include <algorithm>

#include "common/core/format.h"
#include "common/core/scale_record.h"
#include "common/core/text.h"
#include "mirtal/core/register_ops.h"

namespace mirtal {

namespace {

constexpr uint16_t kFrequencyMinCode = 45000;
constexpr uint16_t kPowerFactorMaxCode = 1000;
constexpr uint16_t kMinCode = 1;
constexpr uint16_t kMaxCode = 7500;
constexpr uint16_t kUpperGap = 5;
constexpr uint64_t kMaxHex = 0xFFFFFFFFu;

uint32_t AddressOf(std::string_view text, bool legacyDevice) {
  // The limit is taken in 64 bits before narrowing, so an oversized value stops at the top instead
  // of wrapping: 0x12345 becomes 0xFFFF on a legacy device.
  return static_cast<uint32_t>(std::min<uint64_t>(vqd::ParseLeadingHex(text), MaxRegisterAddress(legacyDevice)));
}

std::string WithoutMinus(std::string_view text) {
  std::string out(text);
  out.erase(std::remove(out.begin(), out.end(), '-'), out.end());
  return out;
}

}  // namespace

uint32_t MaxRegisterAddress(bool legacyDevice) { return legacyDevice ? 0xFFFF : 0xFFFFFF; }

std::string EditedAddressText(std::string_view text, bool legacyDevice) {
  return AddressText(AddressOf(text, legacyDevice), legacyDevice);
}

std::string SteppedAddressText(std::string_view text, int delta, bool legacyDevice) {
  // Signed 64-bit arithmetic lets a step down from 0 reach -1, which the clamp turns back into 0;
  // unsigned it would wrap to a huge value.
  const long long next = static_cast<long long>(AddressOf(text, legacyDevice)) + delta;
  const long long limited = std::clamp<long long>(next, 0, MaxRegisterAddress(legacyDevice));
  return AddressText(static_cast<uint32_t>(limited), legacyDevice);
}

bool IsPowerRow(std::string_view name) {
  const size_t at = name.find("мощность");
  return at != std::string_view::npos && at > 0;
}

long long CellsOf(long long size, uint8_t cellSize) {
  if (size <= 0) return 0;
  const long long cell = cellSize == 0 ? 1 : cellSize;
  // Rounds up: 5 bytes in cells of 2 give 2 + 1 = 3 cells.
  return size / cell + (size % cell != 0 ? 1 : 0);
}

SetpointCodes SetpointCodesOf(std::string_view name, std::string_view lowText, std::string_view highText,
                              const std::vector<uint8_t>& scaleRecords, int record) {
  const bool frequency = IsFrequencyRow(name);
  // The minus sign is dropped: setpoints are magnitudes (the upper setpoint
  // of the frequency keeps it).
  const std::string low = WithoutMinus(lowText);
  const std::string high = frequency ? std::string(highText) : WithoutMinus(highText);
  uint16_t lo = vqd::ValueToCode(vqd::ParseLeadingDouble(low), scaleRecords, record);
  uint16_t hi = vqd::ValueToCode(vqd::ParseLeadingDouble(high), scaleRecords, record);
  if (frequency) {
    lo = std::max(lo, kFrequencyMinCode);
    hi = std::max(hi, kFrequencyMinCode);
  } else if (IsPfDpfRow(name)) {
    lo = std::min(lo, kPowerFactorMaxCode);
    hi = std::min(hi, kPowerFactorMaxCode);
  } else {
    lo = std::clamp(lo, kMinCode, kMaxCode);
    hi = std::clamp(hi, kMinCode, kMaxCode);
  }
  // Runs after the limits, so the gap may exceed them: 7500 and 7500 give 7500 and 7505. The sum
  // is an int, so near 65535 it is capped rather than wrapped.
  if (hi <= lo) hi = static_cast<uint16_t>(std::min<int>(lo + kUpperGap, 0xFFFF));
  return {lo, hi};
}

std::optional<std::string> CoefficientRangeWarning(std::string_view name, double c) {
  const bool scaled = HasScaling(name);
  if (IsPowerRow(name)) {
    if ((c < 1000 || c > 5000) && scaled) return "1000 < К2 < 5000";
    return std::nullopt;
  }
  const bool frequency = IsFrequencyRow(name);
  // HasScaling does not exclude the frequency, so it is left out here to get its own range below.
  // The bounds themselves pass: 2500 gives no warning, 2499 does.
  if ((c < 2500 || c > 5000) && scaled && !frequency) return "2500 < К1 < 5000";
  if ((c < 20000 || c > 50000) && frequency) return "20000 < К3 < 50000";
  return std::nullopt;
}

std::string EditedCoefficientText(std::string_view name, std::string_view text) {
  if (HasScaling(name)) return std::string(text);
  if (IsTimeRow(name) || IsPfDpfRow(name)) return {};
  // Only names with one of the unscaled keys, such as "Wp+", get here; "1.5" becomes "1.500".
  return vqd::FormatFixed(vqd::ParseLeadingDouble(text), 3);
}

int TemplateRowOfListRow(const RegisterModel& regs, int row, bool mappedModel) {
  if (row < 0 || static_cast<size_t>(row) >= regs.list.size()) return -1;
  if (mappedModel) return TemplateRowWithinName(regs.templates, regs.list[static_cast<size_t>(row)].name());
  return static_cast<size_t>(row) < regs.templates.size() ? row : -1;
}

std::optional<Overlap> FindOverlap(const std::vector<ListRow>& list, int edited, uint32_t address, long long cells,
                                   uint8_t cellSize, int fromRow) {
  const long long start = address;
  // With edited cells 0x10 to 0x12, a row at 0x12 is met at cell 2, while a row of 3 cells at 0x0E
  // reaches 0x10 and is met at cell 0. A row without cells meets nothing.
  for (int i = std::max(fromRow, 0); i < static_cast<int>(list.size()); ++i) {
    if (i == edited) continue;
    const ListRow& row = list[static_cast<size_t>(i)];
    const long long ai = static_cast<long long>(std::min<uint64_t>(vqd::ParseLeadingHex(row.columns[kColAddress]), kMaxHex));
    const long long ni = CellsOf(vqd::ParseLeadingInt(row.columns[kColSize]), cellSize);
    // The first cell pair in the order of the other row's cells.
    if (ai >= start && ai - start < cells && ni > 0) return Overlap{i, static_cast<int>(ai - start)};
    if (ai < start && start - ai < ni && cells > 0) return Overlap{i, 0};
  }
  return std::nullopt;
}

void ShiftRegisters(RegisterModel& regs, const Overlap& overlap, int edited, long long cells, uint8_t cellSize,
                    bool legacyDevice, bool mappedModel) {
  const int count = static_cast<int>(regs.list.size());
  if (overlap.row < 0 || overlap.row >= count) return;
  const long long max = MaxRegisterAddress(legacyDevice);
  const std::string& first = regs.list[static_cast<size_t>(overlap.row)].columns[kColAddress];
  long long r = static_cast<long long>(std::min<uint64_t>(vqd::ParseLeadingHex(first), static_cast<uint64_t>(max)));
  int p = std::max(overlap.row - 1, 0);
  for (int j = overlap.row; j < count; ++j) {
    if (j == edited + 1) {
      // For an overlapped row right after the edited one, r starts as that row's old address, so
      // the cells before it are subtracted: edited at 0x10 with 4 cells, next row at 0x12, gives
      // 0x12 + 4 - 2 = 0x14.
      r += cells - overlap.editedCell;
    } else {
      r += CellsOf(vqd::ParseLeadingInt(regs.list[static_cast<size_t>(p)].columns[kColSize]), cellSize);
    }
    ++p;
    r = std::clamp<long long>(r, 0, max);
    const std::string text = AddressText(static_cast<uint32_t>(r), legacyDevice);
    regs.list[static_cast<size_t>(j)].columns[kColAddress] = text;
    const int t = TemplateRowOfListRow(regs, j, mappedModel);
    if (t >= 0) regs.templates[static_cast<size_t>(t)].address = text;
  }
}

}  // namespace mirtal
