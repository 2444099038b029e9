// The main dialog's register list: building the model's register table,
// the table operations (cell size, the device-time rows, PF/DPF exclusion),
// the setpoint, nominal, unit and reverse columns, and the list's
// notifications, on the register model of mirtal/core.
//
// Registers (templates, hidden flags and the list's rows) is the one place
// the register map lives; every operation changes it and then mirrors
// Registers.list into list control 1027 with ShowRegisterList(), so the
// control never shows a half-done change.
#include <QSignalBlocker>

#include <array>
#include <cmath>
#include <optional>

#include "common/core/format.h"
#include "common/core/quantity_keys.h"
#include "common/core/ratio_block.h"
#include "mirtal/core/device_address.h"
#include "mirtal/core/messages.h"
#include "mirtal/core/ratio_edits.h"
#include "mirtal/core/register_ops.h"
#include "mirtal/core/scale_table.h"
#include "mirtal/core/wiring.h"
#include "mirtal/gui/control_bridge.h"
#include "mirtal/gui/mirtal_dlg.h"
#include "mirtal/gui/new_adr_dlg.h"

using namespace vqd::gui;

namespace {

// The codes that stand for a register's nominal value and for a power
// factor of one; the frequency row shows ten times its nominal.
constexpr double kNominalCode = 5000;
constexpr double kPowerFactorNominalCode = 1000;
constexpr double kFrequencyFactor = 10;

constexpr int kFirstValueColumn = mirtal::kColSetpointLow;
constexpr int kValueColumnCount = mirtal::kListColumnCount - kFirstValueColumn;
using ValueTexts = std::array<std::string, kValueColumnCount>;

// Columns 5..9 of one register from its scale record and its setpoint pair.
// Nothing when the record or the pair lies outside the arrays (a short
// table from a file or a device): the row then shows empty columns rather
// than values of another register.
std::optional<ValueTexts> ValueColumns(const std::vector<uint8_t>& scaleRecords,
                                       const std::vector<uint16_t>& setpoints, int index,
                                       double nominalCode, const std::string& unit, bool showReverse) {
  const std::optional<vqd::ScaleRecord> record = vqd::ReadScaleRecord(scaleRecords, index);
  if (!record) return std::nullopt;
  const size_t low = 2 * static_cast<size_t>(index);
  if (low + 1 >= setpoints.size()) return std::nullopt;
  ValueTexts texts;
  texts[0] = vqd::CodeToText(setpoints[low], *record);
  texts[1] = vqd::CodeToText(setpoints[low + 1], *record);
  texts[2] = vqd::CodeToText(nominalCode, *record);
  texts[3] = unit;
  texts[4] = showReverse && record->reverse() ? "Да" : "Нет";
  return texts;
}

void SetValueColumns(mirtal::ListRow& row, const std::optional<ValueTexts>& texts) {
  for (int c = 0; c < kValueColumnCount; ++c) {
    row.columns[static_cast<size_t>(kFirstValueColumn + c)] = texts ? (*texts)[static_cast<size_t>(c)] : std::string();
  }
}

double NominalCodeOf(const std::string& name, bool powerFactorsOwnNominal) {
  double code = powerFactorsOwnNominal && mirtal::IsPfDpfRow(name) ? kPowerFactorNominalCode : kNominalCode;
  if (mirtal::IsFrequencyRow(name)) code *= kFrequencyFactor;
  return code;
}

}  // namespace

// ---- the list control --------------------------------------------------------

void CMirtalDlg::ShowRegisterList() {
  if (!m_list) return;
  // Rows of quantities that a three-wire network cannot carry are drawn in
  // m_crFourWireOnly while the wiring is three-wire. The colour is asked at
  // every paint, so the repaint that the wiring radios ask for shows it.
  m_list->SetRowTextColor([this, list = m_list](int row) -> QColor {
    if (m_nWiring == mirtal::kWiringThreeWire && list->GetItemData(row) == 1) return m_crFourWireOnly;
    return m_crText;
  });

  // Programmatic changes are no user selection: the control keeps quiet
  // while it is brought in step.
  const QSignalBlocker quiet(m_list);
  const std::vector<mirtal::ListRow>& rows = Registers.list;
  const int count = static_cast<int>(rows.size());
  while (m_list->GetItemCount() > count) m_list->DeleteItem(m_list->GetItemCount() - 1);
  while (m_list->GetItemCount() < count) m_list->InsertItem(m_list->GetItemCount(), QString());
  for (int i = 0; i < count; ++i) {
    const mirtal::ListRow& row = rows[static_cast<size_t>(i)];
    for (int c = 0; c < mirtal::kListColumnCount; ++c) {
      const QString text = FromUtf8(row.columns[static_cast<size_t>(c)]);
      if (m_list->GetItemText(i, c) != text) m_list->SetItemText(i, c, text);
    }
    m_list->SetItemData(i, row.fourWireOnly ? 1 : 0);
    if (m_list->topLevelItem(i)->isSelected() != row.selected) m_list->SetRowSelected(i, row.selected);
  }
  m_list->viewport()->update();
}

void CMirtalDlg::TakeListSelection() {
  if (!m_list || m_list->GetItemCount() != static_cast<int>(Registers.list.size())) return;
  for (int i = 0; i < m_list->GetItemCount(); ++i) {
    Registers.list[static_cast<size_t>(i)].selected = m_list->topLevelItem(i)->isSelected();
  }
}

// ---- list notifications --------------------------------------------------------

// The register properties dialog edits the selected row of the list.
int CMirtalDlg::RunRegisterPropertiesDialog() {
  CNewAdrDlg dlg(this);
  return dlg.DoModal();
}

void CMirtalDlg::OnNotify(Notification& n) {
  if (n.id == IDC_REGISTER_LIST && n.code == LVN_ITEMCHANGED) {
    TakeListSelection();
  } else if (n.id == IDC_REGISTER_LIST && n.code == NM_DBLCLK) {
    UpdateData(true);
    TakeListSelection();
    if (mirtal::GetSelectedRow(Registers.list) >= 0 && RunRegisterPropertiesDialog() == IDOK) {
      // The first row, and rows whose names hold "<" or ">" (no built-in
      // name does), show the template's coefficient as a whole number.
      std::vector<mirtal::ListRow>& rows = Registers.list;
      for (size_t i = 0; i < rows.size() && i < Registers.templates.size(); ++i) {
        const std::string& name = rows[i].name();
        if (i != 0 && name.find('>') == std::string::npos && name.find('<') == std::string::npos) continue;
        const double coefficient = vqd::ParseLeadingDouble(Registers.templates[i].coefficient);
        if (std::isfinite(coefficient)) rows[i].columns[mirtal::kColCoefficient] = vqd::FormatFixed(coefficient, 0);
      }
      ShowRegisterList();
      RefreshSetpointColumns();
    }
    n.result = 0;
  }
  Dialog::OnNotify(n);
}

// ---- check 1081 " Исключить из опроса PF, DPF" ----------------------------------

// The check's state comes through the exchange like every other value: when
// a control bound before it fails (a TCP port that is no number, say), the
// framework's message is shown, the member keeps its state, and reloading
// the controls puts the check back as it was, with the rows to match.
void CMirtalDlg::OnBnClickedExcludePfDpf() {
  UpdateData(true);
  if (m_bExcludePfDpf) {
    if (!ExcludePfDpfRows()) m_bExcludePfDpf = false;  // no PF/DPF rows in this table
  } else {
    IncludePfDpfRows();
  }
  UpdateData(false);
}

void CMirtalDlg::UpdateExcludePfCheck() {
  UpdateData(true);
  m_bExcludePfDpf = mirtal::UpdateExcludePfCheck(Registers);
  UpdateData(false);
}

bool CMirtalDlg::ExcludePfDpfRows() {
  const bool found = mirtal::ExcludePfDpfRows(Registers);
  ShowRegisterList();
  return found;
}

bool CMirtalDlg::IncludePfDpfRows() {
  const bool found = mirtal::IncludePfDpfRows(Registers);
  ShowRegisterList();
  return found;
}

// ---- cell size and addresses ---------------------------------------------------

void CMirtalDlg::OnEnChangeCellSize() {
  m_nCellSize = mirtal::ClampCellSize(vqd::ParseLeadingInt(ToUtf8(GetDlgItemText(IDC_CELL_SIZE))));
  if (m_bInitDone) UpdateData(false);  // the edit shows the corrected value
  if (Registers.templates.empty()) return;
  UpdateData(true);
  mirtal::RecomputeAddresses(Registers, m_nCellSize, m_bLegacyDevice, m_bMappedModel);
  ShowRegisterList();
  UpdateData(false);
}

// ---- building and changing the table -------------------------------------------

bool CMirtalDlg::BuildRegisterTable(unsigned model) {
  const bool built = mirtal::BuildRegisterTable(Registers, model, m_bMappedModel, m_strConfigFileName);
  // Edit 1028 cannot be typed in: it shows the default name at once, so a
  // later exchange towards the members cannot bring the old name back.
  if (built) SetDlgItemText(IDC_CONFIG_FILE_NAME, m_strConfigFileName);
  ShowRegisterList();
  return built;
}

// Leaving IEC 60870-5-101 on port 1: MODBUS addressing and the device-time
// rows back into the list. The argument is the callers'; it changes nothing.
void CMirtalDlg::RestoreTemplateRows(bool /*setMode*/) {
  // The image and the file take the port-1 address's high byte from
  // m_nAddress1 when they are written; the address itself is left for the
  // address handler to limit at its next change.
  if (m_spinAddress1) m_spinAddress1->SetRange(mirtal::kModbusAddressSpinRange.min, mirtal::kModbusAddressSpinRange.max);
  UpdateData(false);
  if (mirtal::RestoreTemplateRows(Registers)) ShowRegisterList();
}

bool CMirtalDlg::RemoveTmdRow() {
  const bool removed = mirtal::RemoveTmdRow(Registers, m_bExtendedProtocol, m_bMappedModel);
  if (removed) ShowRegisterList();
  return removed;
}

void CMirtalDlg::InsertTmdRow() {
  // Also a removal without a new insertion changes the list.
  mirtal::InsertTmdRow(Registers, m_bExtendedProtocol, m_bMappedModel);
  ShowRegisterList();
}

void CMirtalDlg::SetRowFieldText(int templateRow, int column, const std::string& text) {
  mirtal::SetRowFieldText(Registers, templateRow, column, text);
  const int row = mirtal::MappedListRowOfTemplate(templateRow);
  if (m_list && row >= 0 && row < static_cast<int>(Registers.list.size()) && column >= 0 &&
      column < mirtal::kListColumnCount) {
    m_list->SetItemText(row, column, FromUtf8(text));
  }
}

// ---- scale records and columns 5..9 --------------------------------------------

bool CMirtalDlg::RecomputeScaleTable() {
  mirtal::ScaleContext ctx;
  ctx.model = static_cast<unsigned>(m_nModel);
  ctx.mappedModel = m_bMappedModel;
  ctx.wiring = m_nWiring;
  ctx.nominalPresetIndex = NominalPresetIndex;
  ctx.ratioBlock = RatioBlock;
  ctx.reverseFlags = ReverseFlags;
  const mirtal::RecomputeResult result = mirtal::RecomputeScaleTable(Registers, ctx, ScaleRecords);
  // Once, however many registers failed.
  if (result.rangeError) mirtal_gui::ShowMessage(*this, mirtal::kScaleRangeText, mirtal::kErrorCaption, MB_OK);
  return !result.rangeError && !result.shortRecords;
}

std::string CMirtalDlg::GetRowUnitText(int row) {
  if (row < 0 || row >= static_cast<int>(Registers.list.size())) return {};
  const std::string& name = Registers.list[static_cast<size_t>(row)].name();
  if (mirtal::IsTimeRow(name)) return {};  // no record, no unit
  const std::optional<vqd::ScaleRecord> record =
      vqd::ReadScaleRecord(ScaleRecords, mirtal::RecordIndexOfName(Registers.templates, name));
  if (!record) return {};  // the prefix is not known
  return mirtal::RowUnitText(name, record->flags);
}

void CMirtalDlg::RefreshSetpointColumns() {
  const bool extDev = ExtDevSelected();
  ShowRatioControls(extDev);

  std::vector<mirtal::ListRow>& rows = Registers.list;
  if (!m_bExtendedProtocol) {
    for (mirtal::ListRow& row : rows) SetValueColumns(row, std::nullopt);
    ShowRegisterList();
    return;
  }

  RecomputeScaleTable();

  // The records and setpoint pairs of the non-time rows follow the list.
  int record = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const std::string& name = rows[i].name();
    if (mirtal::IsTimeRow(name)) continue;
    std::optional<ValueTexts> texts;
    if (extDev) {
      texts = ValueColumns(ScaleRecords, SetpointWords, record, NominalCodeOf(name, true),
                           GetRowUnitText(static_cast<int>(i)), true);
    }
    SetValueColumns(rows[i], texts);
    ++record;
  }

  // A mapped model's records follow its template rows, one per quantity:
  // each shown quantity takes the record of its key, and the texts go to
  // the list row that shows the quantity's template row.
  if (m_bMappedModel) {
    for (size_t i = 0; i < rows.size(); ++i) {
      const std::string name = rows[i].name();
      if (mirtal::IsTimeRow(name)) continue;
      const int k = vqd::QuantityIndex(name);
      if (k >= vqd::kQNone) continue;
      std::optional<ValueTexts> texts;
      if (extDev) {
        texts = ValueColumns(ScaleRecords, SetpointWords, k, NominalCodeOf(name, false),
                             GetRowUnitText(static_cast<int>(i)), false);
      }
      const int templateRow = mirtal::TemplateRowOfQuantity(Registers.templates, k);
      for (int c = 0; c < kValueColumnCount; ++c) {
        const std::string text = texts ? (*texts)[static_cast<size_t>(c)] : std::string();
        SetRowFieldText(templateRow, kFirstValueColumn + c, text);
      }
    }
  }
  ShowRegisterList();

  ShowRatioEdits();
  UpdateData(false);
  InsertTmdRow();
}

// ---- the ratio edits that follow the port settings --------------------------

// A protocol combo without a selection reads as an empty text.
bool CMirtalDlg::ExtDevSelected() const {
  const std::string port1 = m_cbProtocol1 ? ToUtf8(m_cbProtocol1->GetSelText()) : std::string();
  const std::string port2 = m_cbProtocol2 ? ToUtf8(m_cbProtocol2->GetSelText()) : std::string();
  return mirtal::ExtDevInUse(port1, port2, m_bExtendedProtocol);
}

void CMirtalDlg::ShowRatioControls(bool extDev) {
  mirtal_gui::ApplyControlChanges(*this, mirtal::RatioControls(extDev, m_bMappedModel));
}

// A block shorter than 18 bytes shows 1 for each ratio it does not hold,
// the value the scale records were computed with.
void CMirtalDlg::ShowRatioEdits() {
  const mirtal::RatioTexts texts = mirtal::RatioTextsFromValues(vqd::ParseRatioBlock(RatioBlock));
  for (size_t i = 0; i < texts.size(); ++i) SetDlgItemText(IDC_VOLTAGE_RATIO_A + static_cast<int>(i), texts[i]);
}
