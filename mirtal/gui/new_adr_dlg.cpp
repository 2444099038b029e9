/*
 * Edits one register of the main dialog's list: its address, size, group, coefficient, setpoints
 * and reverse flag. OnInitDialog remembers the selected row, locks the fields that the row's kind
 * and the port protocols rule out, and loads the members from the row's columns. While the dialog
 * is open the main dialog's data is only read; the address handlers change just this dialog's own
 * members. OnOK works on copies of the register model, the setpoint words and the reverse flags,
 * and moves them back together once no question has been answered against the edit. The caller
 * then redraws the list and recomputes the value columns.
 */
#include "mirtal/gui/new_adr_dlg.h"

#include <QLineEdit>

#include <algorithm>
#include <optional>
#include <vector>

#include "common/core/format.h"
#include "common/core/text.h"
#include "common/gui/data_exchange.h"
#include "mirtal/core/messages.h"
#include "mirtal/core/register_edit.h"
#include "mirtal/core/register_ops.h"
#include "mirtal/gui/control_bridge.h"
#include "mirtal/gui/mirtal_dlg.h"

using namespace vqd::gui;
using vqd::Contains;

namespace {

// The largest size that survives the uint8_t cast with which OnInitDialog loads the size column.
constexpr int kSizeSpinMax = 255;
// Legacy devices get a two-byte address range, the others three bytes.
constexpr int kLegacyAddressSpinMax = 0xFFFF;
constexpr int kAddressSpinMax = 0xFFFFFF;

std::string Utf8(const QString& s) { return ToUtf8(s); }

}  // namespace

DialogTemplate NewAdrTemplate() {
  DialogTemplate t;
  t.id = IDD_NEWADR_DIALOG;
  t.caption = QString();  // set at run time: "Свойства:" and the register's name
  t.cx = 200;
  t.cy = 140;
  QStringList groups;
  for (int g = 1; g <= 16; ++g) groups << QString::number(g);
  // The order of the drop-list items carries meaning: group n is item n - 1, and the items of the
  // reverse list are the flag values themselves, 0 for "НЕТ" and 1 for "ДА". Reordering them would
  // change what is stored. The address spin finds its edit through kAutoBuddy, while the size spin
  // is given its edit in OnInitDialog.
  t.controls = {
      {IDC_STATIC, ControlKind::Label, "Адрес", 7, 7, 70, 8, 0, {}},
      {IDC_NA_ADDRESS, ControlKind::Edit, "", 7, 17, 62, 12, 0, {}},
      {IDC_NA_ADDRESS_SPIN, ControlKind::Spin, "", 69, 17, 10, 12, kAutoBuddy, {}},
      {IDC_STATIC, ControlKind::Label, "Размер регистра, байт", 100, 7, 93, 8, 0, {}},
      {IDC_NA_SIZE, ControlKind::Edit, "", 100, 17, 40, 12, 0, {}},
      {IDC_NA_SIZE_SPIN, ControlKind::Spin, "", 140, 17, 10, 12, 0, {}},
      {IDC_STATIC, ControlKind::Label, "Нормирующий коэффициент", 7, 36, 120, 8, 0, {}},
      {IDC_NA_COEFFICIENT, ControlKind::Edit, "", 7, 46, 72, 12, 0, {}},
      {IDC_STATIC, ControlKind::Label, "ID группы", 135, 36, 58, 8, 0, {}},
      {IDC_NA_GROUP, ControlKind::DropList, "", 135, 46, 40, 120, 0, groups},
      {IDC_NA_SETPOINT_LOW_LABEL, ControlKind::Label, "Уставка <", 7, 65, 58, 8, 0, {}},
      {IDC_NA_SETPOINT_HIGH_LABEL, ControlKind::Label, "Уставка >", 71, 65, 58, 8, 0, {}},
      {IDC_NA_NOMINAL_LABEL, ControlKind::Label, "Ном. знач", 135, 65, 58, 8, 0, {}},
      {IDC_NA_SETPOINT_LOW, ControlKind::Edit, "", 7, 75, 58, 12, 0, {}},
      {IDC_NA_SETPOINT_HIGH, ControlKind::Edit, "", 71, 75, 58, 12, 0, {}},
      {IDC_NA_NOMINAL, ControlKind::Edit, "", 135, 75, 58, 12, kReadOnly, {}},
      {IDC_STATIC, ControlKind::Label, "Реверс", 7, 94, 58, 8, 0, {}},
      {IDC_NA_REVERSE, ControlKind::DropList, "", 7, 104, 40, 40, 0, {"НЕТ", "ДА"}},
      {IDOK, ControlKind::PushButton, "OK", 89, 119, 50, 14, 0, {}},
      {IDCANCEL, ControlKind::PushButton, "Cancel", 143, 119, 50, 14, 0, {}},
      {IDC_NA_NAME_LABEL, ControlKind::Label, "Имя регистра", 7, 125, 40, 8, kHidden, {}},
      {IDC_NA_NAME, ControlKind::Edit, "", 7, 125, 40, 12, kHidden, {}},
      {IDC_NA_DEFAULT, ControlKind::DefPushButton, "", 50, 125, 18, 12, kHidden, {}},
  };
  return t;
}

// The main dialog is both the parent and the source of the data. The handlers use the pointer
// without a check, so it must not be null and must outlive this dialog.
CNewAdrDlg::CNewAdrDlg(CMirtalDlg* mainDlg) : Dialog(NewAdrTemplate(), mainDlg), m_pMainDlg(mainDlg) {
  // Enter runs the hidden default button, which tidies the texts and keeps
  // the dialog open.
  SetDefID(IDC_NA_DEFAULT);
  AddMessageMap<CNewAdrDlg>({
      {IDC_NA_ADDRESS, EN_CHANGE, &CNewAdrDlg::OnEnUpdateAddress},
      {IDC_NA_ADDRESS_SPIN, UDN_DELTAPOS, &CNewAdrDlg::OnDeltaposAddressSpin},
      {IDC_NA_DEFAULT, BN_CLICKED, &CNewAdrDlg::OnBnClickedDefault},
  });
}

CNewAdrDlg::~CNewAdrDlg() = default;

// Binds the control pointers as well as the texts, so an exchange must have run before m_cbReverse
// or m_spinAddress is used. The size is the one numeric field here.
void CNewAdrDlg::DoDataExchange(DataExchange& dx) {
  Dialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_NA_GROUP, m_cbGroup);
  DDX_Control(dx, IDC_NA_SIZE_SPIN, m_spinSize);
  DDX_Control(dx, IDC_NA_ADDRESS_SPIN, m_spinAddress);
  DDX_Control(dx, IDC_NA_SETPOINT_LOW, m_editSetpointLow);
  DDX_Control(dx, IDC_NA_SETPOINT_HIGH, m_editSetpointHigh);
  DDX_Control(dx, IDC_NA_REVERSE, m_cbReverse);
  DDX_Text(dx, IDC_NA_ADDRESS, m_strAddress);
  DDX_Text(dx, IDC_NA_NAME, m_strName);
  DDX_Text(dx, IDC_NA_COEFFICIENT, m_strCoefficient);
  DDX_Text(dx, IDC_NA_SETPOINT_LOW, m_strSetpointLow);
  DDX_Text(dx, IDC_NA_SETPOINT_HIGH, m_strSetpointHigh);
  DDX_Text(dx, IDC_NA_NOMINAL, m_strNominal);
  DDX_Text(dx, IDC_NA_SIZE, m_nSize);
}

bool CNewAdrDlg::Legacy() const { return m_pMainDlg->m_bLegacyDevice; }

void CNewAdrDlg::ReadOnly(int id, bool readOnly) {
  if (QLineEdit* e = Edit(id)) e->setReadOnly(readOnly);
}

// Sets the access rules in layers: each later step may override an earlier one, so the order of
// the blocks matters.
bool CNewAdrDlg::OnInitDialog() {
  Dialog::OnInitDialog();
  CMirtalDlg& m = *m_pMainDlg;
  const std::string port1 = mirtal_gui::SelectedText(m.m_cbProtocol1);
  const std::string port2 = mirtal_gui::SelectedText(m.m_cbProtocol2);
  // Setpoints need the extended protocol and "ExtDev" on at least one of the two ports.
  const bool extDev = m.m_bExtendedProtocol && (Contains(port2, "ExtDev") || Contains(port1, "ExtDev"));

  // Kept for OnOK. Without a selection it is negative, the name stays empty and no fields are
  // loaded.
  m_nRow = mirtal::GetSelectedRow(m.Registers.list);
  const mirtal::ListRow* row = m_nRow >= 0 ? &m.Registers.list[static_cast<size_t>(m_nRow)] : nullptr;
  const std::string name = row ? row->name() : std::string();
  const bool timeRow = mirtal::IsTimeRow(name);

  if (!timeRow && m.m_bExtendedProtocol) {
    const std::string unit = m.GetRowUnitText(m_nRow);
    SetDlgItemText(IDC_NA_SETPOINT_LOW_LABEL, "Уставка <, " + unit);
    SetDlgItemText(IDC_NA_SETPOINT_HIGH_LABEL, "Уставка >, " + unit);
    SetDlgItemText(IDC_NA_NOMINAL_LABEL, "Ном. знач, " + unit);
    // The flag of the register's record, which OK writes back (a mapped
    // model's list rows are not its records).
    const int record = mirtal::RecordIndexOfName(m.Registers.templates, name);
    if (extDev && record >= 0 && static_cast<size_t>(record) < m.ReverseFlags.size()) {
      m_cbReverse->SetCurSel(m.ReverseFlags[static_cast<size_t>(record)]);
    }
    EnableByStyle(IDC_NA_REVERSE, false);
    // Only active and reactive powers can be reversed.
    if (extDev && (Contains(name, "(P") || Contains(name, "(Q")) && !Contains(name, "(Q'")) {
      EnableByStyle(IDC_NA_REVERSE, true);
    }
  } else {
    EnableByStyle(IDC_NA_REVERSE, false);
    ReadOnly(IDC_NA_SETPOINT_LOW, true);
    ReadOnly(IDC_NA_SETPOINT_HIGH, true);
  }

  // The size for MODBUS, the group for IEC 60870-5-101; setpoints only for
  // "ExtDev".
  ReadOnly(IDC_NA_SIZE, true);
  // Size and group start locked, and each port's protocol then unlocks what it needs. With the
  // extended protocol, IEC on port 1 and MODBUS on port 2, both end up open.
  EnableByStyle(IDC_NA_SIZE_SPIN, false);
  EnableByStyle(IDC_NA_GROUP, false);
  ReadOnly(IDC_NA_SETPOINT_LOW, !extDev);
  ReadOnly(IDC_NA_SETPOINT_HIGH, !extDev);
  if (m.m_nProtocol1 == vqd::kProtocolIec) {
    EnableByStyle(IDC_NA_GROUP, true);
  } else {
    ReadOnly(IDC_NA_SIZE, false);
    EnableByStyle(IDC_NA_SIZE_SPIN, true);
  }
  if (m.m_bExtendedProtocol) {
    if (Contains(port2, "MODBUS")) {
      ReadOnly(IDC_NA_SIZE, false);
      EnableByStyle(IDC_NA_SIZE_SPIN, true);
    } else if (Contains(port2, "МЭК")) {
      EnableByStyle(IDC_NA_GROUP, true);
    }
  }
  // Comes after the protocol rules because it overrules them: legacy devices and time rows take no
  // group on either port.
  if (m.m_bLegacyDevice || timeRow) EnableByStyle(IDC_NA_GROUP, false);
  ReadOnly(IDC_NA_COEFFICIENT, timeRow || mirtal::IsPfDpfRow(name));

  m_spinAddress->SetRange(0, Legacy() ? kLegacyAddressSpinMax : kAddressSpinMax);
  m_spinSize->SetBuddy(Edit(IDC_NA_SIZE));
  m_spinSize->SetRange(0, kSizeSpinMax);

  if (row) {
    // Group "n" is item n - 1; an empty column selects nothing.
    const auto item = static_cast<uint8_t>(vqd::ParseLeadingInt(row->columns[mirtal::kColGroup]) - 1);
    // Column "3" selects item 2. An empty column gives -1, which the cast turns into 255, past the
    // 16 items.
    m_cbGroup->SetCurSel(item);
    m_strName = row->columns[mirtal::kColName];
    m_strAddress = row->columns[mirtal::kColAddress];
    m_nSize = static_cast<uint8_t>(vqd::ParseLeadingInt(row->columns[mirtal::kColSize]));
    m_strCoefficient = row->columns[mirtal::kColCoefficient];
    m_strSetpointLow = row->columns[mirtal::kColSetpointLow];
    m_strSetpointHigh = row->columns[mirtal::kColSetpointHigh];
    m_strNominal = row->columns[mirtal::kColNominal];
  }
  // Must follow the loading above, since it copies the members into the controls.
  UpdateData(false);
  setWindowTitle(QString::fromStdString(vqd::Format("%s %s", "Свойства:", m_strName.c_str())));
  return true;
}

// A step of the address spin goes from the address as last stored (not from
// a text typed since) and shows the new address as hex text.
void CNewAdrDlg::OnDeltaposAddressSpin(Notification& n) {
  n.result = 0;
  // The flag and the new text must both be ready before the spin writes into the edit, because
  // that write triggers OnEnUpdateAddress.
  m_bSpinStep = true;
  m_strAddress = mirtal::SteppedAddressText(m_strAddress, n.delta, Legacy());
  // The spin writes its own number into the edit, whose text update then
  // shows the hex text; at the end of its range it writes nothing.
  const int next = std::clamp(n.pos + n.delta, std::min(m_spinAddress->Lower(), m_spinAddress->Upper()),
                              std::max(m_spinAddress->Lower(), m_spinAddress->Upper()));
  // At position 0 a step of -1 is clamped back to 0, so no change notification would come and the
  // handler is called directly.
  if (next == n.pos) OnEnUpdateAddress();
}

// Runs on every change of the address edit, but only a spin step replaces the text; without the
// flag, typing would be overwritten by the stored address.
void CNewAdrDlg::OnEnUpdateAddress() {
  if (!m_bSpinStep) return;
  UpdateData(false);
  m_bSpinStep = false;
}

// Normalises the address as OnOK does and reduces the coefficient to a whole number, without
// touching the main dialog's data.
void CNewAdrDlg::OnBnClickedDefault() {
  UpdateData(true);
  m_strAddress = mirtal::EditedAddressText(m_strAddress, Legacy());
  m_strCoefficient = vqd::Format("%lld", vqd::ParseLeadingInt(m_strCoefficient));
  UpdateData(false);
}

// Validates, asks and then commits. Until the three moves near the end, every early return leaves
// the main dialog's data as it was.
void CNewAdrDlg::OnOK() {
  if (!UpdateData(true)) return;  // the framework has shown its message
  CMirtalDlg& m = *m_pMainDlg;
  const int e = m_nRow;
  if (e < 0 || static_cast<size_t>(e) >= m.Registers.list.size()) {
    EndDialog(IDCANCEL);
    return;
  }
  // Replaced before the overlap check, so that the check and the stored column use the same size.
  if (m_nSize == 0) m_nSize = 2;
  m_strAddress = mirtal::EditedAddressText(m_strAddress, Legacy());
  const std::string name = m.Registers.list[static_cast<size_t>(e)].name();

  // The edit is made on copies and applied only when it is not abandoned.
  mirtal::RegisterModel regs = m.Registers;
  std::vector<uint16_t> setpoints = m.SetpointWords;
  std::vector<uint8_t> reverse = m.ReverseFlags;

  // Setpoints and reverse flag.
  const size_t records = m.ScaleRecords.size() / 4;
  // A scale record takes four bytes, so 40 bytes hold records for rows 0 to 9. If either setpoint
  // text is empty, the stored pair and the reverse flag both stay unchanged.
  if (m.m_bExtendedProtocol && records >= static_cast<size_t>(e) + 1 && !m_strSetpointLow.empty() &&
      !m_strSetpointHigh.empty()) {
    const int k = mirtal::RecordIndexOfName(regs.templates, name);
    // Register k owns words 2k and 2k + 1: for k = 3 these are words 6 and 7, so at least 8 words
    // are needed.
    if (k >= 0 && 2 * static_cast<size_t>(k) + 1 < setpoints.size()) {
      const mirtal::SetpointCodes codes =
          mirtal::SetpointCodesOf(name, m_strSetpointLow, m_strSetpointHigh, m.ScaleRecords, k);
      setpoints[2 * static_cast<size_t>(k)] = codes.low;
      setpoints[2 * static_cast<size_t>(k) + 1] = codes.high;
      const int sel = m_cbReverse->GetCurSel();
      // With nothing selected in the list the stored flag is kept.
      if (sel >= 0 && static_cast<size_t>(k) < reverse.size()) reverse[static_cast<size_t>(k)] = static_cast<uint8_t>(sel);
    }
  }

  // Group.
  regs.list[static_cast<size_t>(e)].columns[mirtal::kColGroup] = Utf8(m_cbGroup->GetSelText());

  // The new address against the other registers; "Нет" abandons the edit and
  // leaves the dialog open.
  const uint8_t cellSize = m.m_nCellSize;
  // The edited row still holds its old address and size in the copy, so the new values are passed
  // to the search separately.
  const long long cells = mirtal::CellsOf(m_nSize, cellSize);
  const uint32_t address = static_cast<uint32_t>(vqd::ParseLeadingHex(m_strAddress));
  int from = 0;
  while (const std::optional<mirtal::Overlap> overlap =
             mirtal::FindOverlap(regs.list, e, address, cells, cellSize, from)) {
    // "Нет" also drops the shifts agreed to for earlier overlaps, as they exist only in the copy.
    if (mirtal_gui::ShowMessage(*this, mirtal::kOverlapQuestion, mirtal::kErrorCaption, MB_YESNO) != IDYES) return;
    mirtal::ShiftRegisters(regs, *overlap, e, cells, cellSize, Legacy(), m.m_bMappedModel);
    UpdateData(false);
    // After an overlap at row 4 the search resumes at row 5, so the loop moves down the list and
    // ends.
    from = overlap->row + 1;
  }

  // Coefficients outside their range: OK goes on, Cancel abandons the edit.
  if (const std::optional<std::string> range =
          mirtal::CoefficientRangeWarning(name, vqd::ParseLeadingDouble(m_strCoefficient))) {
    const std::string text = vqd::Format("%s\n%s", std::string(mirtal::kRangeWarningText).c_str(), range->c_str());
    // Unlike "Нет" above, Cancel closes the dialog, and the caller skips its refresh because the
    // result is not IDOK.
    if (mirtal_gui::ShowMessage(*this, text, mirtal::kWarningCaption, MB_OKCANCEL | MB_ICONEXCLAMATION) == IDCANCEL) {
      EndDialog(IDCANCEL);
      return;
    }
  }
  // Done after the warning, which judges the number as it was typed.
  m_strCoefficient = mirtal::EditedCoefficientText(name, m_strCoefficient);

  // The row and its template.
  mirtal::ListRow& row = regs.list[static_cast<size_t>(e)];
  // The setpoint columns are not written here: after IDOK the caller rebuilds them from
  // SetpointWords and the scale records.
  row.columns[mirtal::kColAddress] = m_strAddress;
  row.columns[mirtal::kColSize] = vqd::Format("%d", m_nSize);
  row.columns[mirtal::kColCoefficient] = m_strCoefficient;
  const int t = mirtal::TemplateRowOfListRow(regs, e, m.m_bMappedModel);
  // The template must follow the row, since the caller reads the first row's coefficient back from
  // the templates. A negative index means there is no template to update.
  if (t >= 0) {
    mirtal::RegisterRow& tmpl = regs.templates[static_cast<size_t>(t)];
    tmpl.address = m_strAddress;
    tmpl.size = row.columns[mirtal::kColSize];
    tmpl.coefficient = m_strCoefficient;
  }
  // The three belong together: the setpoints and flags are indexed by record, and the records are
  // found through the templates.
  m.Registers = std::move(regs);
  m.SetpointWords = std::move(setpoints);
  m.ReverseFlags = std::move(reverse);
  UpdateData(false);
  EndDialog(IDOK);
}
