// Operations that classify register rows by name and keep the register
// list and the register templates of a RegisterModel in step: the selected
// row, the mapped models' row map, the address recomputation for a memory
// cell size, the device-time rows coming back into the list, the extra
// "Время (tmd)" row, and the exclusion of the eight PF/DPF registers from
// polling. All name tests are case-sensitive substring tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mirtal/core/register_tables.h"

namespace mirtal {

// "Время (tms)", "Время (thm)", "Время (tmd)" or "Время (ty)".
bool IsTimeRow(std::string_view name);
// One of the eight power-factor keys "(PFa)" ... "(DPF)".
bool IsPfDpfRow(std::string_view name);
// Contains "Частота".
bool IsFrequencyRow(std::string_view name);

// False for registers without a scale: energy, energy reset, integration
// time, device time, power factors.
bool HasScaling(std::string_view name);
// True for quantities that exist only in a 4-wire network.
bool IsFourWireOnlyQuantity(std::string_view name);

// Index of the first selected list row, -1 when none is selected.
int GetSelectedRow(const std::vector<ListRow>& list);

// First list row whose name contains the text, -1 when none.
int FindListRow(const RegisterModel& regs, std::string_view text);
// First template row whose name occurs within the given name, -1 when none.
int TemplateRowWithinName(const std::vector<RegisterRow>& templates, std::string_view name);
// First template row whose name holds the key of quantity index q (0..39,
// vqd::QuantityIndex), -1 when none does or q is outside 0..39. A mapped
// model's template rows 0..29 hold quantities 0..29 in key order.
int TemplateRowOfQuantity(const std::vector<RegisterRow>& templates, int q);
// Scale-record index of the register with that name: the template row j of
// TemplateRowWithinName minus the time rows among template rows 0..j; -1
// when no template row matches or the row is a time row.
int RecordIndexOfName(const std::vector<RegisterRow>& templates, std::string_view name);

// Mapped models show template rows 0..3 at list rows 0..3 and template rows
// 8, 9, 10, 26, 27, 29, 30, 31, 32, 33 at list rows 4..13. Both give -1
// outside the map.
int MappedListRowOfTemplate(int templateRow);
int MappedTemplateRowOfList(int listRow);
// Mapped models: sets a column of the list row that shows the template
// row; template rows outside the map (or list rows that do not exist) are
// ignored.
void SetRowFieldText(RegisterModel& regs, int templateRow, int column, const std::string& text);

// Group codes: a row of interrogation group n carries kNoGroup + n, a row
// in no group kNoGroup.
inline constexpr uint8_t kNoGroup = 20;
// The code of a group-column text ("" for no group).
uint8_t GroupCodeOfText(std::string_view text);

// Address text of a register: "0x%.4X " for legacy devices, else
// "0x%.6X ", both with the trailing blank.
std::string AddressText(uint32_t address, bool legacyDevice);

// The cell size that a typed value of the cell-size edit gives: its low
// byte, 0 becoming 1 and anything above 4 becoming 4.
uint8_t ClampCellSize(long long typedValue);

// Recomputes the addresses of the shown rows for a cell size: the first
// shown row keeps its address, every following one starts after the cells
// that the previous shown row occupies (ceil(size / cellSize)). Template
// and list texts both change. For a mapped model the chain runs over the
// shown rows through the mapped row map; the hidden rows keep their
// addresses. Returns false and changes nothing when a shown row has no
// template row (a short or inconsistent table).
bool RecomputeAddresses(RegisterModel& regs, uint8_t cellSize, bool legacyDevice, bool mappedModel);

// Puts the device-time rows of the templates back into the list when the
// list has no "Время (tms)" row: each is inserted at its template index (at
// the end when the list is shorter). Returns true when rows were inserted.
// (Resetting the port-1 address spin and address high byte is the dialog's
// part.)
bool RestoreTemplateRows(RegisterModel& regs);

// Removes the extra "Время (tmd)" row from the list and the templates and
// moves the "Время (ty)" row's address back by one. Does nothing without the
// extended protocol, without a "tmd" list row, or when the templates do not
// hold the tmd row where the list says it is. Returns true when removed.
bool RemoveTmdRow(RegisterModel& regs, bool extendedProtocol, bool mappedModel);

// With the extended protocol and a "(ty)" register of size 2: inserts the
// "Время (tmd)" row in front of it (list and templates) and moves the ty row
// one row and one address further. Any earlier tmd row is removed first, so
// at most one exists. Returns true when the row was inserted.
bool InsertTmdRow(RegisterModel& regs, bool extendedProtocol, bool mappedModel);

// The state of the " Исключить из опроса PF, DPF" check: true when the
// "(PFa)" list row exists and its size reads as 0.
bool UpdateExcludePfCheck(const RegisterModel& regs);
// Sizes of the eight PF/DPF rows, from the "(PFa)" row on, to "0" in the
// list and the templates. False (nothing changed) without a "(PFa)" row.
bool ExcludePfDpfRows(RegisterModel& regs);
// The same with size "2".
bool IncludePfDpfRows(RegisterModel& regs);

}  // namespace mirtal
