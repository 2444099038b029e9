/*
 * Classifies register names by the keys they contain, finds rows by name or quantity, and edits
 * the shown list together with the template table behind it. The two are linked by name, by equal
 * index or, for a mapped model, by a fixed row map; lookups return -1 when nothing fits.
 * Operations that add, drop or readdress rows change a shared RegisterModel, so an index obtained
 * before such a call may point to another row after it. Inserting the tmd row first removes an
 * existing one, which makes the two operations a pair.
 */
#include "mirtal/core/register_ops.h"

#include <algorithm>
#include <array>
#include <limits>

#include "common/core/format.h"
#include "common/core/quantity_keys.h"
#include "common/core/text.h"

namespace mirtal {

using vqd::Contains;

namespace {

template <size_t N>
bool ContainsAny(std::string_view text, const std::array<std::string_view, N>& parts) {
  for (std::string_view p : parts) {
    if (Contains(text, p)) return true;
  }
  return false;
}

constexpr std::array<std::string_view, 4> kTimeNames = {"Время (tms)", "Время (thm)", "Время (tmd)", "Время (ty)"};
// Both parentheses belong to the keys: "(PF)" does not match "(PFa)", and "(PFa)" is not found
// inside "(DPFa)".
constexpr std::array<std::string_view, 8> kPfKeys = {"(PFa)", "(PFb)", "(PFc)", "(PF)",
                                                     "(DPFa)", "(DPFb)", "(DPFc)", "(DPF)"};
// These are bare substrings without parentheses, so a name with "te" anywhere in it counts as
// unscaled.
constexpr std::array<std::string_view, 6> kUnscaledKeys = {"Wrst", "te", "Wp+", "Wp-", "Wq+", "Wq-"};
constexpr std::array<std::string_view, 27> kFourWireOnlyKeys = {
    "(Ua)",  "(Ub)",  "(Uc)",  "(Uф.cp)", "(Uo)",  "(Io)",  "(Pa)",  "(Pb)",  "(Pc)",
    "(Qa)",  "(Qb)",  "(Qc)",  "(Sa)",    "(Sb)",  "(Sc)",  "(Q'a)", "(Q'b)", "(Q'c)",
    "(Qfa)", "(Qfb)", "(Qfc)", "(PFa)",   "(PFb)", "(PFc)", "(DPFa)", "(DPFb)", "(DPFc)"};

// Index is the list row, value the template row: list row 4 shows template row 8, and template row
// 4 is not shown. The values are distinct, so the reverse search has one answer.
constexpr int kMappedMap[] = {0, 1, 2, 3, 8, 9, 10, 26, 27, 29, 30, 31, 32, 33};

// Register addresses as the hex conversion of the platform reads them: an
// unsigned 32-bit value, saturating.
uint32_t ParseAddress(std::string_view text) {
  return static_cast<uint32_t>(std::min<uint64_t>(vqd::ParseLeadingHex(text), std::numeric_limits<uint32_t>::max()));
}

// Keeps the low byte only: "256" gives 0 and "-1" gives 255.
uint8_t SizeByte(std::string_view text) { return static_cast<uint8_t>(vqd::ParseLeadingInt(text) & 0xFF); }

bool InRange(int index, size_t size) { return index >= 0 && static_cast<size_t>(index) < size; }

ListRow ListRowFromTemplate(const RegisterRow& row) {
  ListRow item;
  item.columns[kColName] = row.name;
  item.columns[kColAddress] = row.address;
  item.columns[kColSize] = row.size;
  item.columns[kColCoefficient] = row.coefficient;
  item.fourWireOnly = false;
  item.selected = true;
  return item;
}

// Only "(PFa)" is searched; the sizes are then written by position, so the eight power-factor rows
// must follow each other from there in both tables. The loops stop early at a table's end, and
// without a matching template only the list changes.
bool SetPfDpfSizes(RegisterModel& regs, const char* size) {
  const int r = FindListRow(regs, "(PFa)");
  if (r < 0) return false;
  for (size_t i = static_cast<size_t>(r); i < regs.list.size() && i < static_cast<size_t>(r) + 8; ++i) {
    regs.list[i].columns[kColSize] = size;
  }
  const int t = TemplateRowWithinName(regs.templates, regs.list[static_cast<size_t>(r)].name());
  if (t >= 0) {
    for (size_t i = static_cast<size_t>(t); i < regs.templates.size() && i < static_cast<size_t>(t) + 8; ++i) {
      regs.templates[i].size = size;
    }
  }
  return true;
}

}  // namespace

bool IsTimeRow(std::string_view name) { return ContainsAny(name, kTimeNames); }
bool IsPfDpfRow(std::string_view name) { return ContainsAny(name, kPfKeys); }
bool IsFrequencyRow(std::string_view name) { return Contains(name, "Частота"); }

bool HasScaling(std::string_view name) {
  // Scaling is the default: a name that holds none of the known keys counts as scaled.
  return !(ContainsAny(name, kUnscaledKeys) || IsTimeRow(name) || IsPfDpfRow(name));
}

bool IsFourWireOnlyQuantity(std::string_view name) { return ContainsAny(name, kFourWireOnlyKeys); }

int GetSelectedRow(const std::vector<ListRow>& list) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].selected) return static_cast<int>(i);
  }
  return -1;
}

int FindListRow(const RegisterModel& regs, std::string_view text) {
  for (size_t i = 0; i < regs.list.size(); ++i) {
    if (Contains(regs.list[i].name(), text)) return static_cast<int>(i);
  }
  return -1;
}

int TemplateRowWithinName(const std::vector<RegisterRow>& templates, std::string_view name) {
  for (size_t j = 0; j < templates.size(); ++j) {
    // The reverse of FindListRow: here the longer text is the argument and the template name is
    // the part. The first hit wins, so a template name contained in a later one takes its matches.
    if (Contains(name, templates[j].name)) return static_cast<int>(j);
  }
  return -1;
}

int TemplateRowOfQuantity(const std::vector<RegisterRow>& templates, int q) {
  if (q < 0 || q >= vqd::kQNone) return -1;
  for (size_t j = 0; j < templates.size(); ++j) {
    if (vqd::QuantityIndex(templates[j].name) == q) return static_cast<int>(j);
  }
  return -1;
}

int RecordIndexOfName(const std::vector<RegisterRow>& templates, std::string_view name) {
  const int j = TemplateRowWithinName(templates, name);
  if (j < 0 || IsTimeRow(templates[static_cast<size_t>(j)].name)) return -1;
  // Time rows have no record, so those before the row are subtracted: template row 5 behind four
  // time rows has record 1.
  int timeRows = 0;
  for (int k = 0; k <= j; ++k) {
    if (IsTimeRow(templates[static_cast<size_t>(k)].name)) ++timeRows;
  }
  return j - timeRows;
}

int MappedListRowOfTemplate(int templateRow) {
  for (int i = 0; i < static_cast<int>(std::size(kMappedMap)); ++i) {
    if (kMappedMap[i] == templateRow) return i;
  }
  return -1;
}

int MappedTemplateRowOfList(int listRow) {
  if (listRow < 0 || listRow >= static_cast<int>(std::size(kMappedMap))) return -1;
  return kMappedMap[listRow];
}

void SetRowFieldText(RegisterModel& regs, int templateRow, int column, const std::string& text) {
  const int row = MappedListRowOfTemplate(templateRow);
  if (!InRange(row, regs.list.size()) || !InRange(column, kListColumnCount)) return;
  regs.list[static_cast<size_t>(row)].columns[static_cast<size_t>(column)] = text;
}

std::string AddressText(uint32_t address, bool legacyDevice) {
  // The precision is a minimum, not a cut: a legacy address above 0xFFFF prints more than four
  // digits.
  return legacyDevice ? vqd::Format("0x%.4X ", address) : vqd::Format("0x%.6X ", address);
}

uint8_t ClampCellSize(long long typedValue) {
  // The byte is taken before the limits, so 256 becomes 0 and then 1, while 255 becomes 4.
  const uint8_t b = static_cast<uint8_t>(static_cast<unsigned long long>(typedValue) & 0xFF);
  if (b == 0) return 1;
  return b > 4 ? 4 : b;
}

bool RecomputeAddresses(RegisterModel& regs, uint8_t cellSize, bool legacyDevice, bool mappedModel) {
  if (cellSize == 0) cellSize = 1;
  const size_t shown = regs.list.size();
  if (shown < 2) return true;
  // Template row of every shown row first, so that a short table changes
  // nothing instead of leaving half of the addresses recomputed.
  std::vector<size_t> rows(shown);
  for (size_t k = 0; k < shown; ++k) {
    const int t = mappedModel ? MappedTemplateRowOfList(static_cast<int>(k)) : static_cast<int>(k);
    if (!InRange(t, regs.templates.size())) return false;
    rows[k] = static_cast<size_t>(t);
  }
  // The first shown row keeps its address and anchors the rest.
  uint32_t a = ParseAddress(regs.templates[rows[0]].address);
  for (size_t k = 1; k < shown; ++k) {
    const uint8_t s = SizeByte(regs.templates[rows[k - 1]].size);
    // The previous shown row's size is rounded up to cells: from 0x100, 5 bytes in cells of 2 put
    // the next row at 0x103. Templates that are not shown take no address space here.
    a += s / cellSize + (s % cellSize != 0 ? 1 : 0);
    const std::string text = AddressText(a, legacyDevice);
    regs.templates[rows[k]].address = text;
    regs.list[k].columns[kColAddress] = text;
  }
  return true;
}

bool RestoreTemplateRows(RegisterModel& regs) {
  // The tms row stands for all time rows: if it is shown, nothing is restored.
  if (FindListRow(regs, "Время (tms)") >= 0) return false;
  bool inserted = false;
  for (size_t k = 0; k < regs.templates.size(); ++k) {
    const RegisterRow& row = regs.templates[k];
    if (!IsTimeRow(row.name)) continue;
    // The template index serves as list position. Going upwards, earlier insertions have already
    // shifted the list into place; a list that is too short gets the row at its end.
    const size_t at = std::min(k, regs.list.size());
    regs.list.insert(regs.list.begin() + static_cast<std::ptrdiff_t>(at), ListRowFromTemplate(row));
    inserted = true;
  }
  return inserted;
}

bool RemoveTmdRow(RegisterModel& regs, bool extendedProtocol, bool mappedModel) {
  if (!extendedProtocol) return false;
  const int r = FindListRow(regs, "tmd");
  if (r < 0) return false;
  // A mapped list has other indexes than the templates, so the row is counted from the end. With
  // 50 templates tmd is at 39; after removal 49 remain, and InsertTmdRow finds ty at 49 - 10 = 39
  // again.
  const int t = mappedModel ? static_cast<int>(regs.templates.size()) - 11 : r;
  if (!InRange(t, regs.templates.size()) || !Contains(regs.templates[static_cast<size_t>(t)].name, "tmd")) {
    return false;  // the templates do not hold the row where the list has it
  }
  regs.list.erase(regs.list.begin() + r);
  regs.templates.erase(regs.templates.begin() + t);
  // After the erase, index t holds the row that followed tmd. Its address goes back by one,
  // undoing the step that InsertTmdRow adds.
  if (InRange(t, regs.templates.size()) && Contains(regs.templates[static_cast<size_t>(t)].name, "Время (ty)")) {
    RegisterRow& ty = regs.templates[static_cast<size_t>(t)];
    ty.address = vqd::Format("0x%.6X", ParseAddress(ty.address) - 1);
    if (InRange(r, regs.list.size()) && Contains(regs.list[static_cast<size_t>(r)].name(), "ty")) {
      regs.list[static_cast<size_t>(r)].columns[kColAddress] = ty.address;
    }
  }
  if (!regs.hiddenFlags.empty()) regs.hiddenFlags.erase(regs.hiddenFlags.begin());
  return true;
}

bool InsertTmdRow(RegisterModel& regs, bool extendedProtocol, bool mappedModel) {
  if (!extendedProtocol) return false;
  // Makes repeated calls yield a single tmd row. The result is ignored because having none to
  // remove is normal.
  RemoveTmdRow(regs, extendedProtocol, mappedModel);
  const int r = FindListRow(regs, "ty");
  if (r < 0) return false;
  if (SizeByte(regs.list[static_cast<size_t>(r)].columns[kColSize]) != 2) return false;
  const int t = mappedModel ? static_cast<int>(regs.templates.size()) - 10 : r;
  if (!InRange(t, regs.templates.size()) || !Contains(regs.templates[static_cast<size_t>(t)].name, "ty")) {
    return false;  // list and templates disagree: leave both as they are
  }

  // This reference dies with the insert below, so the columns are copied out first. The copy
  // becomes the ty row behind, and the old row is renamed to tmd, keeping its address and size.
  const ListRow& tyRow = regs.list[static_cast<size_t>(r)];
  ListRow moved;
  for (int c = kColName; c <= kColCoefficient; ++c) moved.columns[static_cast<size_t>(c)] = tyRow.columns[static_cast<size_t>(c)];
  moved.fourWireOnly = false;
  moved.selected = true;
  regs.list.insert(regs.list.begin() + r + 1, std::move(moved));
  regs.list[static_cast<size_t>(r)].columns[kColName] = "Время (tmd)";

  RegisterRow tmd = regs.templates[static_cast<size_t>(t)];
  tmd.name = "Время (tmd)";
  regs.templates.insert(regs.templates.begin() + t, std::move(tmd));
  RegisterRow& ty = regs.templates[static_cast<size_t>(t) + 1];
  // With ty at 0x000120, tmd takes 0x000120 and ty moves to 0x000121. The list gets the same text,
  // so both tables agree.
  ty.address = vqd::Format("0x%.6X", ParseAddress(ty.address) + 1);
  regs.list[static_cast<size_t>(r) + 1].columns[kColAddress] = ty.address;

  // Paired with the erase at the front in RemoveTmdRow; the flags behind keep their order.
  regs.hiddenFlags.insert(regs.hiddenFlags.begin(), 0);
  return true;
}

bool UpdateExcludePfCheck(const RegisterModel& regs) {
  const int r = FindListRow(regs, "(PFa)");
  // One row answers for all eight, since SetPfDpfSizes writes them together; size 0 is the mark of
  // exclusion.
  return r >= 0 && vqd::ParseLeadingInt(regs.list[static_cast<size_t>(r)].columns[kColSize]) == 0;
}

uint8_t GroupCodeOfText(std::string_view text) {
  // Modulo 256, as the byte holds it.
  return static_cast<uint8_t>(static_cast<unsigned long long>(vqd::ParseLeadingInt(text)) + kNoGroup);
}

bool ExcludePfDpfRows(RegisterModel& regs) { return SetPfDpfSizes(regs, "0"); }
bool IncludePfDpfRows(RegisterModel& regs) { return SetPfDpfSizes(regs, "2"); }

}  // namespace mirtal
