/*
 * Assembles the register table of a transducer model from shared row groups and turns it into the
 * two copies that a RegisterModel holds. A lookup folds the model number and finds its recipe in
 * kTables; RowsOf joins the groups named by the recipe's letters and works out the addresses.
 * BuildRegisterTable then rewrites names, scales coefficients, fills templates, flags and list in
 * step, cuts the list down for a mapped model and appends the tuning rows last. The order of the
 * groups and of the rows within them matters, because the mapped cuts and the hidden-row table
 * count positions.
 */
#include "mirtal/core/register_tables.h"

#include "common/core/format.h"
#include "common/core/text.h"
#include "mirtal/core/register_ops.h"

namespace mirtal {

namespace {

// A catalogue row has no address, since a group can start at a different position from table to
// table; RowsOf works the address out.
struct CatalogRow {
  const char* name;
  const char* size;
  const char* coefficient;
};

// The row groups of the tables, in the order they stand in every table.
constexpr CatalogRow kGroupB[] = {
    {"Действующее значение напряжения фазы A (Ua)", "2", "1.0000"},
    {"Действующее значение напряжения фазы B (Ub)", "2", "1.0000"},
    {"Действующее значение напряжения фазы C (Uc)", "2", "1.0000"},
    {"Действующее значение напряжения нулевой последовательности (Uo)", "2", "1.0000"},
    {"Действующее значение силы тока фазы A (Ia)", "2", "1.0000"},
    {"Действующее значение силы тока фазы B (Ib)", "2", "1.0000"},
    {"Действующее значение силы тока фазы C (Ic)", "2", "1.0000"},
    {"Действующее значение силы тока нулевой последовательности (Io)", "2", "1.0000"},
    {"Действующее значение междуфазного напряжения (Uab)", "2", "1.0000"},
    {"Действующее значение междуфазного напряжения (Ubc)", "2", "1.0000"},
    {"Действующее значение междуфазного напряжения (Uca)", "2", "1.0000"},
};
constexpr CatalogRow kGroupP[] = {
    {"Активная мощность фазы A (Pa)", "2", "1.0000"},
    {"Активная мощность фазы B (Pb)", "2", "1.0000"},
    {"Активная мощность фазы C (Pc)", "2", "1.0000"},
    {"Активная мощность трехфазной системы (P)", "2", "1.0000"},
};
// Reactive and apparent power share this group, so a letter Q in a recipe adds eight rows, not
// four.
constexpr CatalogRow kGroupQ[] = {
    {"Реактивная мощность фазы A (Qa)", "2", "1.0000"},
    {"Реактивная мощность фазы B (Qb)", "2", "1.0000"},
    {"Реактивная мощность фазы C (Qc)", "2", "1.0000"},
    {"Реактивная мощность трехфазной системы (Q)", "2", "1.0000"},
    {"Полная мощность фазы A (Sa)", "2", "1.0000"},
    {"Полная мощность фазы B (Sb)", "2", "1.0000"},
    {"Полная мощность фазы C (Sc)", "2", "1.0000"},
    {"Полная мощность трехфазной системы (S)", "2", "1.0000"},
};
// Stored names carry the apostrophe, display names an f instead: Q'a is listed as Qfa. A recipe
// without the letter R puts the rows behind it three places earlier.
constexpr CatalogRow kGroupR[] = {
    {"Реактивная мощность фазы A (Q'a)", "2", "1.0000"},
    {"Реактивная мощность фазы B (Q'b)", "2", "1.0000"},
    {"Реактивная мощность фазы C (Q'c)", "2", "1.0000"},
};
constexpr CatalogRow kGroupF[] = {
    {"Частота (f)", "2", "1.0000"},
};
constexpr CatalogRow kGroupA[] = {
    {"Среднее значение фазных напряжений (Uф.cp)", "2", "1.0000"},
    {"Среднее значение силы фазных токов (Icp)", "2", "1.0000"},
    {"Среднее значение междуфазных напряжений (Ucp)", "2", "1.0000"},
};
constexpr CatalogRow kGroupK[] = {
    {"Коэффициент мощности фазы A (PFa)", "2", "1.0000"},
    {"Коэффициент мощности фазы B (PFb)", "2", "1.0000"},
    {"Коэффициент мощности фазы C (PFc)", "2", "1.0000"},
    {"Коэффициент мощности общий (PF)", "2", "1.0000"},
    {"Коэффициент мощности фазы A (DPFa)", "2", "1.0000"},
    {"Коэффициент мощности фазы B (DPFb)", "2", "1.0000"},
    {"Коэффициент мощности фазы C (DPFc)", "2", "1.0000"},
    {"Коэффициент мощности общий (DPF)", "2", "1.0000"},
};
// Each recipe that uses this group puts it last, so the time rows do not shift the positions of
// the measured rows.
constexpr CatalogRow kGroupT[] = {
    {"Время (tms)", "2", ""},
    {"Время (thm)", "2", ""},
    {"Время (ty)", "3", ""},
};
// The energy table's own rows behind groups B, P, Q and R.
constexpr CatalogRow kEnergyRows[] = {
    {"Реактивная мощность трехфазной системы (Q')", "2", "1.0000"},
    {"Полная мощность фазы A (S'a)", "2", "1.0000"},
    {"Полная мощность фазы B (S'b)", "2", "1.0000"},
    {"Полная мощность фазы C (S'c)", "2", "1.0000"},
    {"Частота (f)", "2", "1.0000"},
    {"Сброс накопленной энергии (Wrst)", "1", "1.0000"},
    {"Время интегрирования электрической энергии (te)", "4", "1.0000"},
    {"Активная энергия трехфазной системы прямое направление (Wp+)", "5", "1.0000"},
    {"Активная энергия трехфазной системы обратное направление (Wp-)", "5", "1.0000"},
    {"Реактивная энергия трехфазной системы прямое направление (Wq+)", "5", "1.0000"},
    {"Реактивная энергия трехфазной системы обратное направление (Wq-)", "5", "1.0000"},
};

template <size_t N>
void AppendGroup(std::vector<CatalogRow>& out, const CatalogRow (&group)[N]) {
  out.insert(out.end(), group, group + N);
}

// kPlain numbers the rows 0, 1, 2 and so on whatever their size, kEnergy advances by the 16-bit
// words a row occupies, and kFrequencyAt1E is the plain numbering with one address replaced.
enum class Layout { kPlain, kFrequencyAt1E, kEnergy };

// A recipe instead of a stored table: "BPQRFAT" expands to 11 + 4 + 8 + 3 + 1 + 3 + 3 = 33 rows.
struct ModelTable {
  uint16_t code;        // folded model code
  const char* groups;   // letters of the groups, in table order
  std::string_view fileName;
  Layout layout = Layout::kPlain;
};

// Codes above 999 stand in folded form, so model 4110 is served by the entry 4990 and 4213 by
// 4993. An entry under the raw number 4110 would never be found.
constexpr ModelTable kTables[] = {
    {100, "B", kFileName1XX},
    {200, "BP", kFileName2XX},
    {300, "BPQR", kFileName3XX},
    {400, "BPQRF", kFileName4XX, Layout::kFrequencyAt1E},
    {401, "BPQR", kFileName4XX, Layout::kEnergy},
    {1000, "B", kFileName1XX}, {1002, "B", kFileName1XX},
    {1001, "BT", kFileName1XX}, {1003, "BT", kFileName1XX},
    {1990, "BA", kFileName1XX}, {1992, "BA", kFileName1XX}, {1994, "BA", kFileName1XX}, {1996, "BA", kFileName1XX},
    {1991, "BAT", kFileName1XX}, {1993, "BAT", kFileName1XX}, {1995, "BAT", kFileName1XX}, {1997, "BAT", kFileName1XX},
    {2000, "BP", kFileName2XX}, {2002, "BP", kFileName2XX},
    {2001, "BPT", kFileName2XX}, {2003, "BPT", kFileName2XX},
    {2990, "BPA", kFileName2XX}, {2992, "BPA", kFileName2XX}, {2994, "BPA", kFileName2XX}, {2996, "BPA", kFileName2XX},
    {2991, "BPAT", kFileName2XX}, {2993, "BPAT", kFileName2XX}, {2995, "BPAT", kFileName2XX}, {2997, "BPAT", kFileName2XX},
    {3000, "BPQR", kFileName3XX}, {3002, "BPQR", kFileName3XX},
    {3001, "BPQRT", kFileName3XX}, {3003, "BPQRT", kFileName3XX},
    {3990, "BPQRA", kFileName3XX}, {3992, "BPQRA", kFileName3XX},
    {3991, "BPQRAT", kFileName3XX}, {3993, "BPQRAT", kFileName3XX},
    {3994, "BPQA", kFileName3XX}, {3996, "BPQA", kFileName3XX},
    {3995, "BPQAT", kFileName3XX}, {3997, "BPQAT", kFileName3XX},
    {4000, "BPQRF", kFileName4XX}, {4002, "BPQRF", kFileName4XX},
    {4001, "BPQRFT", kFileName4XX}, {4003, "BPQRFT", kFileName4XX},
    {4990, "BPQRFA", kFileName4XX}, {4992, "BPQRFA", kFileName4XX},
    {4991, "BPQRFAT", kFileName4XX}, {4993, "BPQRFAT", kFileName4XX},
    {4994, "BPQFA", kFileName4XX}, {4996, "BPQFA", kFileName4XX},
    {4995, "BPQFAT", kFileName4XX}, {4997, "BPQFAT", kFileName4XX},
    {5991, "BPQRAKT", kFileName3XX},
    {5992, "BPQRAK", kFileName3XX},
    {6991, "BPQRFAKT", kFileName4XX},
    {6992, "BPQRFAK", kFileName4XX},
};

// Returns a pointer into the constant table, or null for a folded number without an entry, such as
// 1004 or 1998; callers test it before use.
const ModelTable* FindTable(unsigned model) {
  const unsigned folded = FoldModelNumber(model);
  for (const ModelTable& t : kTables) {
    if (t.code == folded) return &t;
  }
  return nullptr;
}

std::string Address4(unsigned a) { return vqd::Format("0x%.4X", a); }

// Works in two passes: the letters first collect the catalogue rows, then the addresses follow
// from the final positions or sizes.
std::vector<RegisterRow> RowsOf(const ModelTable& table) {
  std::vector<CatalogRow> rows;
  for (const char* g = table.groups; *g; ++g) {
    switch (*g) {
      case 'B': AppendGroup(rows, kGroupB); break;
      case 'P': AppendGroup(rows, kGroupP); break;
      case 'Q': AppendGroup(rows, kGroupQ); break;
      case 'R': AppendGroup(rows, kGroupR); break;
      case 'F': AppendGroup(rows, kGroupF); break;
      case 'A': AppendGroup(rows, kGroupA); break;
      case 'K': AppendGroup(rows, kGroupK); break;
      case 'T': AppendGroup(rows, kGroupT); break;
      default: break;
    }
  }
  if (table.layout == Layout::kEnergy) AppendGroup(rows, kEnergyRows);

  std::vector<RegisterRow> out;
  out.reserve(rows.size());
  unsigned address = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    // Example: te stands at 0x0020 with size 4, so Wp+ starts (4 + 1) / 2 = 2 words later at
    // 0x0022. The size 5 of Wp+ takes 3 words, which puts Wp- at 0x0025.
    if (table.layout == Layout::kEnergy) {
      // 16-bit registers: each row follows the previous one's last word.
      if (i > 0) address += (static_cast<unsigned>(vqd::ParseLeadingInt(rows[i - 1].size)) + 1) / 2;
    } else {
      address = static_cast<unsigned>(i);
    }
    out.push_back({rows[i].name, Address4(address), rows[i].size, rows[i].coefficient});
  }
  // Without this step the frequency, being row 26 of that table, would get 0x001A.
  if (table.layout == Layout::kFrequencyAt1E) {
    // Model 400 keeps the frequency at the address it has in the energy table.
    for (RegisterRow& r : out) {
      if (r.name == kGroupF[0].name) r.address = Address4(0x1E);
    }
  }
  return out;
}

// Here the address advances by bytes, not by words: the 4-byte row at 0xFF01 puts the next one at
// 0xFF05, and the last row lands at 0xFF11. The coefficients are final texts, as these rows do not
// pass through TemplateCoefficient.
std::vector<RegisterRow> MakeTuningRows() {
  static constexpr CatalogRow kRows[] = {
      {"Режим (4-х или 3-х проводная сеть)", "1", "5000"},
      {"Коэффициент настройки частотомера", "4", "5000"},
      {"Коэффициент настройки тока по фазе А", "2", "5000"},
      {"Коэффициент настройки тока по фазе B", "2", "5000"},
      {"Коэффициент настройки тока по фазе C", "2", "5000"},
      {"Коэффициент настройки напряжения по фазе А", "2", "5000"},
      {"Коэффициент настройки напряжения по фазе B", "2", "5000"},
      {"Коэффициент настройки напряжения по фазе C", "2", "5000"},
      {"Контрольная сумма блока настройки", "1", "5000"},
  };
  std::vector<RegisterRow> out;
  unsigned address = 0xFF00;
  for (const CatalogRow& r : kRows) {
    out.push_back({r.name, Address4(address), r.size, r.coefficient});
    address += static_cast<unsigned>(vqd::ParseLeadingInt(r.size));
  }
  return out;
}

// Takes 4 + 4 + 8 + 3 + 1 = 20 rows with their stored names, so the last address is 0x0704 + 19 =
// 0x0717. The slice of group B and the index into group A depend on the row order of those groups.
std::vector<RegisterRow> MakeDefaultRegisterTable() {
  std::vector<CatalogRow> rows(kGroupB + 4, kGroupB + 8);  // Ia, Ib, Ic, Io
  AppendGroup(rows, kGroupP);
  AppendGroup(rows, kGroupQ);
  AppendGroup(rows, kGroupR);
  rows.push_back(kGroupA[1]);  // Icp
  std::vector<RegisterRow> out;
  unsigned address = 0x0704;
  for (const CatalogRow& r : rows) out.push_back({r.name, Address4(address++), "2", "5000"});
  return out;
}

// Coefficient text of a table row: the stored factor times 5000 (times 10
// more for the frequency), empty for the device-time rows.
std::string TemplateCoefficient(const std::string& displayName, std::string_view stored) {
  // The time test comes first so that the empty stored text is not turned into a number. Elsewhere
  // "1.0000" gives "5000", or "50000" for the frequency.
  if (IsTimeRow(displayName)) return {};
  double v = vqd::ParseLeadingDouble(stored) * 5000;
  if (IsFrequencyRow(displayName)) v *= 10;
  return vqd::FormatFixed(v, 0);
}

}  // namespace

unsigned FoldModelNumber(unsigned model) {
  // 4213 gives 4000 + 990 + 3 = 4993, while 4003 and 401 stay as they are. Folding a second time
  // changes nothing, so an already folded number may be passed.
  if (model > 999 && model % 1000 >= 10) return 1000 * (model / 1000) + 990 + model % 10;
  return model;
}

// Builds the rows anew on each call, so the caller owns the result and may change it.
std::optional<std::vector<RegisterRow>> ModelTableRows(unsigned model) {
  const ModelTable* table = FindTable(model);
  if (!table) return std::nullopt;
  return RowsOf(*table);
}

std::string DefaultFileName(unsigned model) {
  const ModelTable* table = FindTable(model);
  return table ? std::string(table->fileName) : std::string();
}

// Built on the first call and kept for the rest of the run, so the returned reference stays valid.
const std::vector<RegisterRow>& TuningRows() {
  static const std::vector<RegisterRow> rows = MakeTuningRows();
  return rows;
}

// Zero can stand for "not found" because no entry has model number 0; IsKnownDeviceId relies on
// that.
uint16_t ModelFromDeviceId(uint16_t deviceId) {
  for (const ModelId& m : ModelIdTable) {
    if (m.deviceId == deviceId) return m.model;
  }
  return 0;
}

// Compares the raw model number: 4110 is found, but its folded form 4990 gives 0.
uint16_t DeviceIdFromModel(unsigned model) {
  for (const ModelId& m : ModelIdTable) {
    if (m.model == model) return m.deviceId;
  }
  return 0;
}

bool IsKnownDeviceId(uint16_t deviceId) { return ModelFromDeviceId(deviceId) != 0; }

const std::vector<RegisterRow>& DefaultRegisterTable() {
  static const std::vector<RegisterRow> rows = MakeDefaultRegisterTable();
  return rows;
}

const std::array<int, 20>& MappedHiddenTemplateRows() {
  static constexpr std::array<int, 20> rows = {4, 5, 6, 7, 11, 12, 13, 14, 15, 16,
                                               17, 18, 19, 20, 21, 22, 23, 24, 25, 28};
  return rows;
}

std::string DisplayRegisterName(std::string_view storedName) {
  std::string name(storedName);
  // One ASCII byte replaces another, so the length stays the same. Names with S' keep their
  // apostrophe.
  const size_t prime = name.find("Q'");
  if (prime != std::string::npos) name[prime + 1] = 'f';
  // The cut counts characters, not bytes, because Cyrillic letters take two bytes each in UTF-8.
  // The 32 characters are the phrase and the blank behind it. A shortened name no longer holds any
  // of the long phrases, so the later tests leave it alone.
  if (vqd::Contains(name, "Действующее значение напряжения")) {
    name = "Напряжение " + vqd::Utf8Mid(name, 32);
  }
  if (vqd::Contains(name, "Действующее значение силы тока")) {
    name = "Ток " + vqd::Utf8Mid(name, 31);
  }
  if (vqd::Contains(name, "Действующее значение междуфазного напряжения")) {
    name = "Междуфазное напряжение " + vqd::Utf8Mid(name, 45);
  }
  return name;
}

bool BuildRegisterTable(RegisterModel& regs, unsigned model, bool mappedModel,
                        std::string& configFileName) {
  regs.list.clear();
  regs.templates.clear();
  regs.hiddenFlags.clear();

  const ModelTable* table = FindTable(model);
  if (!table) return false;
  configFileName = std::string(table->fileName);

  const std::vector<RegisterRow> rows = RowsOf(*table);
  for (const RegisterRow& row : rows) {
    // The display name, not the stored one, decides the coefficient and the 4-wire mark. Templates
    // and list must get the same text, because TemplateRowWithinName later finds a list row's
    // template by its name.
    const std::string name = DisplayRegisterName(row.name);
    const std::string coefficient = TemplateCoefficient(name, row.coefficient);
    regs.templates.push_back({name, row.address, row.size, coefficient});

    ListRow item;
    item.columns[kColName] = name;
    item.columns[kColAddress] = row.address;
    item.columns[kColSize] = row.size;
    item.columns[kColCoefficient] = coefficient;
    item.fourWireOnly = IsFourWireOnlyQuantity(name);
    item.selected = true;
    regs.list.push_back(std::move(item));
    regs.hiddenFlags.push_back(0);
  }

  // Only the list is cut. The templates and flags keep every row, so from list row 4 on the list
  // index and the template index differ.
  if (mappedModel) {
    // The list keeps voltages, frequency, averages of voltages and the time
    // rows; the hidden rows stay in the templates. Deleting by position as
    // the rows close up: 4 at 4, 15 at 7, 1 at 9.
    auto erase = [&](size_t at, size_t count) {
      // The bound is tested before each removal because the list shrinks with it; a short list
      // ends the cut early instead of erasing past its end.
      for (size_t n = 0; n < count && at < regs.list.size(); ++n) {
        regs.list.erase(regs.list.begin() + static_cast<std::ptrdiff_t>(at));
      }
    };
    // Traced on 33 rows: the first cut brings template row 8 to place 4 and row 11 to place 7, the
    // second brings row 26 to place 7, and row 28 then stands at place 9. Thirteen rows remain.
    // Each position assumes the cuts before it, so the order is fixed.
    erase(4, 4);
    erase(7, 15);
    erase(9, 1);
    configFileName = std::string(kFileNameMapped);
  }

  // Appended last, so the indices of the table's own rows stay unchanged and the tuning rows get
  // no list item. One flag per row keeps both vectors equally long.
  for (const RegisterRow& row : TuningRows()) {
    regs.templates.push_back(row);
    regs.hiddenFlags.push_back(1);
  }
  return true;
}

}  // namespace mirtal
