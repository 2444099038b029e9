/*
 * Turns received ASDUs into one 16-bit value per table row and tracks which rows a poll still
 * waits for. BeginReception must size the values and flags first; ParseAsdu then looks up the row
 * of each object's address, stores the value and raises newData once no flag is awaited, and
 * RestartReception readies the same buffers for the next batch. The row index ties rows, values
 * and flags together, so the row table must stay the same between these calls.
 */
#include "quenor/core/iec_asdu.h"

#include <algorithm>
#include <string_view>

namespace quenor {

namespace {

bool NameHas(const MonitorRow& row, std::string_view key) { return row.name.find(key) != std::string::npos; }

// Rows before the device-time rows: those whose name is not a time row's.
size_t NonTimeRowCount(const RowTable& rows) {
  size_t n = 0;
  for (const MonitorRow& r : rows)
    if (!IsTimeRowName(r.name)) ++n;
  return n;
}

// Row 3 occupies bytes 6 and 7, high byte first although the ASDU sends the low one first. A row
// past the end of rowFlags keeps its value but has no flag to mark.
void SetValue(IecReception& r, uint16_t row, uint8_t low, uint8_t high) {
  if (row == 0xFFFF) return;
  const size_t at = 2 * static_cast<size_t>(row);
  if (at + 1 < r.values.size()) {
    r.values[at] = high;
    r.values[at + 1] = low;
  }
  if (row < r.rowFlags.size()) r.rowFlags[row] = kRowDone;
}

bool RowKnown(const IecReception& r, uint16_t row) {
  return row != 0xFFFF && 2 * static_cast<size_t>(row) + 1 < r.values.size();
}

// An empty flag list counts as arrived, because all_of is true for no elements.
bool AllArrived(const IecRowFlags& flags) {
  return std::all_of(flags.begin(), flags.end(), [](uint8_t f) { return f != kRowAwaited; });
}

}  // namespace

IecAsduSizes IecAsduSizes::Clamped() const {
  // A cause or common address size other than 2 becomes 1, so 3 gives 1; an IOA size of 0 becomes
  // 1 and 7 becomes 3.
  return {static_cast<uint8_t>(causeSize == 2 ? 2 : 1), static_cast<uint8_t>(commonAddressSize == 2 ? 2 : 1),
          std::clamp<uint8_t>(ioaSize, 1, 3)};
}

uint32_t ReadIoa(const uint8_t* p, size_t size) {
  uint32_t v = 0;
  // The bound of 4 keeps the shift within the 32 bits of v. Bytes 01 02 give 0x0201.
  for (size_t i = 0; i < size && i < 4; ++i) v |= static_cast<uint32_t>(p[i]) << (8 * i);
  return v;
}

void AppendLowFirst(std::vector<uint8_t>& frame, uint32_t value, size_t size) {
  for (size_t i = 0; i < size && i < 4; ++i) frame.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

uint16_t FindRowByIoa(uint32_t ioa, const RowTable& rows) {
  // Stopping before 0xFFFF keeps a real index from equalling the not-found mark.
  for (size_t i = 0; i < rows.size() && i < 0xFFFF; ++i)
    if (RowAddress(rows[i]) == ioa) return static_cast<uint16_t>(i);
  return 0xFFFF;
}

size_t IecRowFlagCount(const RowTable& rows) {
  size_t timeRows = 0;
  for (const MonitorRow& r : rows) {
    if (NameHas(r, "(ty)")) {
      timeRows = RowSize(r) == 2 ? 4 : 3;
      break;
    }
  }
  size_t zero = 0;
  for (const MonitorRow& r : rows)
    if (RowSize(r) == 0) ++zero;
  // The comparison keeps the unsigned subtraction from wrapping: 10 rows with 4 time rows and 1 of
  // size 0 give 5.
  return rows.size() > timeRows + zero ? rows.size() - timeRows - zero : 0;
}

std::vector<bool> AddressRun(const RowTable& rows) {
  const size_t n = NonTimeRowCount(rows);
  std::vector<bool> run(std::min(n, rows.size()), false);
  if (run.empty()) return run;
  uint32_t expected = RowAddress(rows[0]);
  for (size_t i = 0; i < run.size(); ++i) {
    // A mismatch leaves expected unchanged, so the run can resume after a stray row: addresses 10,
    // 11, 20, 12 give true, true, false, true.
    if (RowAddress(rows[i]) == expected) {
      run[i] = true;
      ++expected;
    }
  }
  return run;
}

// Flags are only set to done here, not cleared, so callers reset them to awaited first.
void PremarkRowFlags(const IecParseSetup& setup, IecRowFlags& flags) {
  for (size_t i = 0; i < flags.size(); ++i) {
    if (i < setup.rows.size() && RowSize(setup.rows[i]) == 0) flags[i] = kRowDone;
    if (setup.mode == kIecPollGroup && setup.group >= 1 && setup.group <= 16) {
      const uint8_t code = i < setup.groupCodes.size() ? setup.groupCodes[i] : kGroupNone;
      // Rows without a group stay awaited whichever group is polled.
      if (code != kGroupNone && code != kGroupNone + setup.group) flags[i] = kRowDone;
    }
    if (setup.mode == kIecPollLinkLevel && i >= setup.cyclicRowCount) flags[i] = kRowDone;
  }
}

void BeginReception(const IecParseSetup& setup, IecReception& reception) {
  reception.values.assign(2 * setup.rows.size(), 0);
  reception.rowFlags.assign(IecRowFlagCount(setup.rows), kRowAwaited);
  reception.newData = false;
  PremarkRowFlags(setup, reception.rowFlags);
}

void RestartReception(const IecParseSetup& setup, IecReception& reception) {
  std::fill(reception.values.begin(), reception.values.end(), 0);
  std::fill(reception.rowFlags.begin(), reception.rowFlags.end(), kRowAwaited);
  PremarkRowFlags(setup, reception.rowFlags);
}

void ParseAsdu(const uint8_t* asdu, size_t len, const IecParseSetup& setup, IecReception& r) {
  if (len < 1) return;
  const IecAsduSizes sizes = setup.sizes.Clamped();
  const uint8_t type = asdu[0];
  r.type = type;
  if (type < 100 || type == kTypePrivateSequence) r.lastDataType = type;
  if (len < 3) return;
  const uint8_t vsq = asdu[1];
  r.cause = asdu[2] & kCauseMask;
  r.negative = (asdu[2] & kCauseNegativeBit) != 0;
  // With the IEC-104 sizes this is 2 + 2 + 2 = 6, so the IOA takes bytes 6 to 8. An ASDU too short
  // for it has already updated type and cause.
  size_t pos = 2 + sizes.causeSize + sizes.commonAddressSize;
  if (pos + sizes.ioaSize > len) return;
  const uint32_t firstIoa = ReadIoa(asdu + pos, sizes.ioaSize);
  if (vsq != 0) r.lastIoa = firstIoa;

  size_t element = 0;
  bool ownIoa = true;
  size_t count = vsq;
  // element counts an object's bytes after its IOA: type 9 has 2 of value and 1 of quality, type
  // 10 adds 3 of time, type 34 adds 7.
  switch (type) {
    case kTypeMeasuredNormalized: element = 3; count = vsq & 0x7F; ownIoa = !(vsq & 0x80); break;
    case kTypeMeasuredNormalizedCp24: element = 6; break;
    case kTypeMeasuredNoQuality: element = 2; count = vsq & 0x7F; ownIoa = !(vsq & 0x80); break;
    case kTypeMeasuredNormalizedCp56: case kTypeMeasuredScaledCp56: element = 10; break;
    case kTypePrivateSequence: element = 3; count = vsq & 0x7F; ownIoa = false; break;
    default: break;
  }
  if (element != 0) {
    bool timeWritten = false;
    uint16_t lastRow = 0xFFFF;
    uint32_t ioa = firstIoa;
    // Only the sequence form steps over the first IOA here; otherwise the loop reads it again as
    // that of object 0.
    if (!ownIoa) pos += sizes.ioaSize;
    for (size_t k = 0; k < count; ++k) {
      if (ownIoa) {
        if (pos + sizes.ioaSize > len) break;
        ioa = ReadIoa(asdu + pos, sizes.ioaSize);
        pos += sizes.ioaSize;
      } else if (k > 0) {
        ++ioa;
      }
      // A truncated ASDU keeps the objects stored before the cut.
      if (pos + element > len) break;
      const uint8_t* e = asdu + pos;
      pos += element;
      const uint16_t row = FindRowByIoa(ioa, setup.rows);
      SetValue(r, row, e[0], e[1]);
      r.lastIoa = ioa;
      lastRow = row;
      // The time comes from the first object that matches a row. For type 34, hour 14 and minute
      // 30 give 14 * 256 + 30 = 3614.
      if (!timeWritten && RowKnown(r, row)) {
        if (type == kTypeMeasuredNormalizedCp24) {
          r.timeWordA = static_cast<uint16_t>(e[3] | e[4] << 8);
          r.timeWordB = e[5];
          timeWritten = true;
        } else if (type == kTypeMeasuredNormalizedCp56) {
          r.timeWordA = static_cast<uint16_t>(e[3] | e[4] << 8);
          r.timeWordB = static_cast<uint16_t>(e[6] << 8 | e[5]);
          timeWritten = true;
        }
      }
    }
    if (type == kTypePrivateSequence && AllArrived(r.rowFlags)) {
      // One tag after the last object: milliseconds, then minute and hour.
      if (RowKnown(r, lastRow) && pos + 4 <= len) {
        r.timeWordA = static_cast<uint16_t>(asdu[pos] | asdu[pos + 1] << 8);
        r.timeWordB = static_cast<uint16_t>(asdu[pos + 3] << 8 | asdu[pos + 2]);
      }
      r.newData = true;
    }
    ++r.asduCounter;
  }
  if (setup.mode == kIecPollLinkLevel) {
    const std::vector<bool> run = AddressRun(setup.rows);
    // Rows outside the address run would otherwise stay awaited and hold newData back.
    for (size_t i = 0; i < run.size() && i < r.rowFlags.size(); ++i)
      if (!run[i]) r.rowFlags[i] = kRowDone;
  }
  if (AllArrived(r.rowFlags)) r.newData = true;
}

std::array<uint8_t, 7> Cp56Time(const vqd::UtcTime& t) {
  const uint16_t ms = Cp16Time(t);
  // Sunday is 0 in dayOfWeek but 7 in the tag, so Sunday the 15th packs as 7 * 32 + 15 = 239.
  const int weekday = t.dayOfWeek == 0 ? 7 : t.dayOfWeek;
  return {static_cast<uint8_t>(ms & 0xFF), static_cast<uint8_t>(ms >> 8), static_cast<uint8_t>(t.minute),
          static_cast<uint8_t>(t.hour),    static_cast<uint8_t>(weekday * 32 + t.day),
          static_cast<uint8_t>(t.month),   static_cast<uint8_t>(t.year - 2000)};
}

uint16_t Cp16Time(const vqd::UtcTime& t) { return static_cast<uint16_t>(t.second * 1000 + t.millisecond); }

}  // namespace quenor
