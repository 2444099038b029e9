// Planning of the poll cycle: which registers the next request covers, how
// the answers of one pass fit together, the IEC block lists, and the
// shortest poll period a serial line allows.
//
// Row addresses and sizes are the RowTable texts: for the planner both read
// as hexadecimal numbers, for the byte counts the size as decimal text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quenor/core/monitor_config.h"

namespace quenor {

// The current request: first register, number of rows (the low byte goes
// on the wire) and the index of the next row the planner looks at.
struct RequestPlan {
  uint32_t start = 0;
  uint16_t count = 0;
  size_t cursor = 0;
  bool operator==(const RequestPlan&) const = default;
};

// The address of the last row whose name does not contain "Время" (the
// rows are walked from the end); 0 when every row is a time row.
uint32_t LastRegister(const RowTable& rows);

// t and z of the IEC row counts: 4 when the first row whose name contains
// "(ty)" has size 2, 3 when it has another size, 0 without one; the number
// of rows of size 0.
size_t YearRowAllowance(const RowTable& rows);
size_t ZeroSizeRowCount(const RowTable& rows);

// The next request after plan (nothing for an empty table):
// - a cursor past the table or on the "Время (tms)" row starts over at 0;
// - iec: the request continues after the row whose address is
//   lastRegister (the last object received), at 0 when there is none;
// - rows of size 0 are passed over;
// - the request covers the cursor row and every following row whose
//   address continues by one and whose size is not 0;
// - with blockStarts (IEC read mode) the request is the next start of that
//   list, one row; a list of exactly two entries shortens the request by
//   the table's time and empty rows instead.
void PlanNextRequest(const RowTable& rows, bool iec, uint32_t lastRegister, std::vector<uint32_t>& blockStarts,
                     RequestPlan& plan);

// IEC read mode: [1, a1, a2, ...], the first addresses of the runs of
// consecutive addresses among the leading rows that are neither the
// "Время (tms)" row nor of size 0 (a row whose address does not continue a
// run is left for a later one). Empty for an empty table.
std::vector<uint32_t> PlanReadBlockStarts(const RowTable& rows);

// IEC link-level mode: among the rows before the time rows, those whose
// addresses do not continue the run that starts at the first row (rows in
// between passed over) are not read; their quantities are marked absent.
void MarkContiguousRows(const RowTable& rows, PresentFlags& present);

// The data bytes a MODBUS reply to plan carries: the sizes of the rows it
// covers (the count rows before the cursor).
size_t BlockDataBytes(const RowTable& rows, const RequestPlan& plan);

// Whether the answer to the request `answered` completes a MODBUS pass: it
// reached the last row (3 rows earlier for a device whose port 1 speaks
// IEC 60870-5-101, which the MODBUS protocols do not read), or the request
// after it, `next`, starts over at the first rows. The second case ends the
// passes of a table whose time rows do not continue the rows before them,
// which the planner never reaches; their values are then missing from the
// answer.
bool PassComplete(const RowTable& rows, uint8_t deviceProtocol, const RequestPlan& answered, const RequestPlan& next);

// Where the clock button writes the time: the register of the last row
// whose name contains "Время (tms)", and the form of the write: 4 registers
// (8 bytes) when some row's name contains "Время (tmd)", else 3 (7 bytes).
struct ClockWrite {
  uint32_t reg = 0;
  uint8_t registers = 3;
  uint8_t bytes = 7;
};
std::optional<ClockWrite> FindClockWrite(const RowTable& rows);

// The shortest poll period the line allows for a table of `rows` rows:
// ((rows + 11) x 10000 / baud) x 2, doubled again for MODBUS ASCII, cut to
// a multiple of 50 ms, plus 100 ms. false when the baud text holds no
// positive number; minimum then stays as it was.
bool MinimumPollPeriod(size_t rows, const std::string& baudText, bool ascii, uint32_t& minimum);

}  // namespace quenor
