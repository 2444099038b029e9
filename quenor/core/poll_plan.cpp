/*
 * Works out from the rows' address and size texts what to request next and when a pass is over.
 * PlanNextRequest advances a RequestPlan in place and normally leaves cursor one past the last
 * covered row, so BlockDataBytes and PassComplete find the covered rows from cursor - count up to
 * cursor. PlanReadBlockStarts builds the list of starts that PlanNextRequest can step through
 * instead, with the list's first entry as the position.
 */
#include "quenor/core/poll_plan.h"

#include <algorithm>

#include "common/core/format.h"
#include "common/core/protocol_code.h"

namespace quenor {

namespace {

constexpr char kMsRowName[] = "Время (tms)";

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

uint32_t HexAddress(const MonitorRow& row) { return static_cast<uint32_t>(vqd::ParseLeadingHex(row.address)); }
bool EmptyRow(const MonitorRow& row) { return vqd::ParseLeadingHex(row.size) == 0; }
bool MsRow(const MonitorRow& row) { return Contains(row.name, kMsRowName); }

// The first row of a request that has been planned.
size_t FirstRow(const RequestPlan& plan) { return plan.cursor >= plan.count ? plan.cursor - plan.count : 0; }

}  // namespace

uint32_t LastRegister(const RowTable& rows) {
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
    if (!Contains(it->name, "Время")) return HexAddress(*it);
  }
  return 0;
}

size_t YearRowAllowance(const RowTable& rows) {
  for (const MonitorRow& row : rows) {
    if (Contains(row.name, "(ty)")) return vqd::ParseLeadingHex(row.size) == 2 ? 4 : 3;
  }
  return 0;
}

size_t ZeroSizeRowCount(const RowTable& rows) {
  return static_cast<size_t>(std::count_if(rows.begin(), rows.end(), EmptyRow));
}

void PlanNextRequest(const RowTable& rows, bool iec, uint32_t lastRegister, std::vector<uint32_t>& blockStarts,
                     RequestPlan& plan) {
  const size_t n = rows.size();
  if (n == 0) return;
  size_t& cursor = plan.cursor;
  if (cursor >= n || MsRow(rows[cursor])) cursor = 0;
  if (iec) {
    const auto found = std::find_if(rows.begin(), rows.end(), [&](const MonitorRow& r) { return HexAddress(r) == lastRegister; });
    const size_t at = static_cast<size_t>(found - rows.begin());
    cursor = (found != rows.end() && at + 1 < n) ? at + 1 : 0;
    if (MsRow(rows[cursor]) || EmptyRow(rows[cursor])) cursor = 0;
  }
  while (cursor < n && EmptyRow(rows[cursor])) ++cursor;
  if (cursor >= n) cursor = 0;

  uint32_t address = HexAddress(rows[cursor]);
  plan.start = address;
  ++cursor;
  plan.count = 1;
  // With addresses 1, 2, 3, 10 and cursor 0 this gives start 1, count 3 and cursor 3; the next
  // MODBUS request then starts at 10.
  while (cursor < n && HexAddress(rows[cursor]) == address + 1 && !EmptyRow(rows[cursor])) {
    address = HexAddress(rows[cursor]);
    ++cursor;
    ++plan.count;
  }

  if (!blockStarts.empty()) {
    const size_t skipped = YearRowAllowance(rows) + ZeroSizeRowCount(rows);
    // PlanReadBlockStarts returns exactly two entries when the leading rows form a single run; the
    // request planned above then stands, less the skipped rows.
    if (blockStarts.size() != 2) {
      // [0] is the index of the next start, 1..n-1, wrapping.
      if (blockStarts.size() > 1) {
        // With {1, 10, 20} the first request starts at 10 and leaves 2 in entry 0; the next starts
        // at 20 and sets entry 0 back to 1.
        size_t index = blockStarts[0];
        if (index < 1 || index >= blockStarts.size()) index = 1;
        plan.start = blockStarts[index];
        blockStarts[0] = static_cast<uint32_t>(index + 1 < blockStarts.size() ? index + 1 : 1);
      }
      plan.count = 1;
      cursor = 0;
    } else {
      // Both subtractions are capped, since the unsigned values would wrap below 0: count 2 with 4
      // rows skipped gives 0.
      cursor -= std::min(cursor, skipped);
      plan.count = static_cast<uint16_t>(plan.count - std::min<size_t>(plan.count, skipped));
    }
  }
}

std::vector<uint32_t> PlanReadBlockStarts(const RowTable& rows) {
  if (rows.empty()) return {};
  size_t n = 0;
  while (n < rows.size() && !MsRow(rows[n]) && !EmptyRow(rows[n])) ++n;
  std::vector<uint32_t> starts = {1};
  std::vector<bool> covered(n, false);
  size_t coveredCount = 0;
  size_t i = 0;
  // Each round covers at least rows[i], so the loop ends. Addresses 1, 2, 10, 3, 11 form the runs
  // 1, 2, 3 and 10, 11, and the list becomes {1, 1, 10}.
  while (coveredCount < n) {
    uint32_t expected = HexAddress(rows[i]);
    starts.push_back(expected);
    for (size_t j = i; j < n; ++j) {
      if (EmptyRow(rows[j])) break;
      if (!covered[j] && HexAddress(rows[j]) == expected) {
        covered[j] = true;
        ++coveredCount;
        ++expected;
      }
    }
    while (i < n && covered[i]) ++i;
  }
  return starts;
}

// Only clears flags, so it must come after PreparePresentFlags, which sets them anew. The count m
// serves as an index limit, which relies on the time rows standing last. With addresses 1, 2, 9, 3
// the row at 9 is marked absent and 3 continues the run.
void MarkContiguousRows(const RowTable& rows, PresentFlags& present) {
  if (rows.empty()) return;
  const size_t m = static_cast<size_t>(std::count_if(rows.begin(), rows.end(), [](const MonitorRow& r) { return !IsTimeRowName(r.name); }));
  uint32_t expected = HexAddress(rows[0]);
  for (size_t i = 0; i < m && i < rows.size(); ++i) {
    if (HexAddress(rows[i]) == expected) {
      ++expected;
      continue;
    }
    const int q = QuantityOfName(rows[i].name);
    if (q >= 0) present[static_cast<size_t>(q)] = 0;
  }
}

size_t BlockDataBytes(const RowTable& rows, const RequestPlan& plan) {
  size_t bytes = 0;
  for (size_t i = FirstRow(plan); i < plan.cursor && i < rows.size(); ++i) bytes += RowSize(rows[i]);
  return bytes;
}

bool PassComplete(const RowTable& rows, uint8_t deviceProtocol, const RequestPlan& answered, const RequestPlan& next) {
  const size_t dropped = deviceProtocol == vqd::kProtocolIec ? 3 : 0;
  // Ten rows of an IEC device are complete once the cursor reaches 7; with three rows or fewer the
  // limit is 0 and one answer completes the pass.
  const size_t last = rows.size() - std::min(rows.size(), dropped);
  return answered.cursor >= last || FirstRow(next) <= FirstRow(answered);
}

bool MinimumPollPeriod(size_t rows, const std::string& baudText, bool ascii, uint32_t& minimum) {
  const long long baud = vqd::ParseLeadingInt(baudText);
  if (baud <= 0) return false;
  // The division drops the fraction before doubling: 30 rows at 9600 baud give 42, then 84, so the
  // minimum is 150 ms; ASCII gives 168 and 250 ms.
  long long ms = static_cast<long long>(rows + 11) * 10000 / baud * 2;
  if (ascii) ms *= 2;
  minimum = static_cast<uint32_t>(ms / 50 * 50 + 100);
  return true;
}

std::optional<ClockWrite> FindClockWrite(const RowTable& rows) {
  std::optional<ClockWrite> write;
  bool monthDay = false;
  for (const MonitorRow& row : rows) {
    if (MsRow(row)) {
      if (!write) write = ClockWrite{};
      write->reg = HexAddress(row);
    }
    monthDay = monthDay || Contains(row.name, "Время (tmd)");
  }
  // Decided after the loop because the "(tmd)" row may stand before or after the "(tms)" row;
  // without a "(tms)" row there is no write.
  if (write && monthDay) {
    write->registers = 4;
    write->bytes = 8;
  }
  return write;
}

}  // namespace quenor
