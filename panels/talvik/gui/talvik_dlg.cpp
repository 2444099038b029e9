#include "panels/talvik/gui/talvik_dlg.h"

#include <QAbstractButton>
#include <QLineEdit>

#include "common/core/format.h"
#include "common/gui/about_box.h"
#include "common/gui/application.h"
#include "common/gui/data_exchange.h"
#include "panels/talvik/gui/talvik_app.h"

using namespace vqd::gui;

namespace {

QStringList ToQt(const std::vector<std::string>& list) {
  QStringList out;
  for (const std::string& s : list) out << QString::fromStdString(s);
  return out;
}

}  // namespace

DialogTemplate TalvikTemplate() {
  DialogTemplate t;
  t.id = IDD_TALVIK_DIALOG;
  t.caption = QStringLiteral("Talvik 4");
  t.fontName = QStringLiteral("MS Shell Dlg");
  t.cx = 240;
  t.cy = 118;

  // The dialog's initial data: the full list with the Latin "Uф.cp".
  const QStringList full = ToQt(talvik::FullLineList(false));
  for (int line = 0; line < 3; ++line) {
    const int y = 8 + 18 * line;
    t.controls.push_back({IDC_STATIC, ControlKind::Label, QStringLiteral("Строка %1").arg(line + 1), 7, y + 2, 62, 9});
    t.controls.push_back({IDC_LINE1 + line, ControlKind::DropList, {}, 72, y, 90, 150, 0, full});
  }
  t.controls.push_back({IDC_REDUCED_LIST, ControlKind::Check, QStringLiteral("   VQD110, VQD120"), 72, 62, 90, 10});
  QStringList ports;
  for (int i = 1; i <= 8; ++i) ports << QStringLiteral("COM%1").arg(i);
  ports << QStringLiteral("НЕТ");
  t.controls.push_back({IDC_STATIC, ControlKind::Label, QStringLiteral("Порт"), 7, 80, 62, 9});
  t.controls.push_back({IDC_PORT, ControlKind::DropList, {}, 72, 78, 60, 120, 0, ports});
  t.controls.push_back({IDC_STATIC, ControlKind::Label, QStringLiteral("Имя индикатора"), 7, 98, 62, 9});
  t.controls.push_back({IDC_NAME, ControlKind::Edit, {}, 72, 96, 90, 13});
  t.controls.push_back({IDC_READ, ControlKind::PushButton, QStringLiteral("Чтение"), 176, 8, 57, 16});
  t.controls.push_back({IDC_CHECK, ControlKind::PushButton, QStringLiteral("Проверка"), 176, 28, 57, 16});
  t.controls.push_back({IDC_WRITE, ControlKind::PushButton, QStringLiteral("Запись"), 176, 48, 57, 16});

  // Hidden: the address and a hexadecimal value with their up-downs, the
  // default button that takes Enter, the output radios.
  t.controls.push_back({IDC_ADDRESS, ControlKind::Edit, {}, 176, 70, 30, 12, kHidden});
  t.controls.push_back({IDC_ADDRESS_SPIN, ControlKind::Spin, {}, 206, 70, 10, 12, kHidden | kAutoBuddy});
  t.controls.push_back({IDC_HEX, ControlKind::Edit, {}, 176, 84, 40, 12, kHidden});
  t.controls.push_back({IDC_HEX_SPIN, ControlKind::Spin, {}, 216, 84, 10, 12, kHidden | kAutoBuddy});
  t.controls.push_back({IDC_FORMAT_HEX, ControlKind::DefPushButton, QStringLiteral("Button1"), 176, 98, 50, 14, kHidden});
  const char* outputs[] = {"Индикатор", "Выход A", "Выход B", "Выход C"};
  for (int i = 0; i < 4; ++i) {
    t.controls.push_back({IDC_OUTPUT_INDICATOR + i, ControlKind::Radio, QString::fromUtf8(outputs[i]), 7 + 55 * i, 112,
                          50, 10, kHidden | (i == 0 ? unsigned{kGroup} : 0u)});
  }
  return t;
}

CTalvikDlg::CTalvikDlg(QWidget* parent) : Dialog(TalvikTemplate(), parent) {
  InitTalvikResources();
  m_hIcon = LoadIcon(IDR_MAINFRAME);
  // Enter goes to the hidden default button: the dialog never closes on it.
  SetDefID(IDC_FORMAT_HEX);
  AddMessageMap<CTalvikDlg>({
      {IDC_PORT, CBN_SELCHANGE, &CTalvikDlg::OnCbnSelchangePort},
      {IDC_FORMAT_HEX, BN_CLICKED, &CTalvikDlg::OnBnClickedFormatHex},
      {IDC_READ, BN_CLICKED, &CTalvikDlg::OnBnClickedRead},
      {IDC_CHECK, BN_CLICKED, &CTalvikDlg::OnBnClickedCheck},
      {IDC_WRITE, BN_CLICKED, &CTalvikDlg::OnBnClickedWrite},
      {IDC_HEX_SPIN, UDN_DELTAPOS, &CTalvikDlg::OnDeltaposHexSpin},
      {IDC_REDUCED_LIST, BN_CLICKED, &CTalvikDlg::OnBnClickedReducedList},
  });
}

// The registry key and the port close with their members.
CTalvikDlg::~CTalvikDlg() = default;

bool CTalvikDlg::OnInitDialog() {
  // The base writes the fields from the members first; the window menu
  // gets the about entry.
  Dialog::OnInitDialog();
  AppendAboutMenuItem(*this, TalvikAboutTexts().menuText);
  setWindowIcon(m_hIcon);

  // No check runs; the lines show the list's first three quantities, on the
  // indicator itself.
  m_bCheckMode = false;
  m_nOutput = talvik::kIndicator;
  for (int line = 0; line < 3; ++line) m_cbLine[line]->SetCurSel(line);

  // The remembered port; its item when one begins with the name (from the
  // second item on, wrapping round), else no selection: the name is used all
  // the same.
  LoadRememberedPort();
  m_cbPort->SelectString(0, FromUtf8(m_strPort));

  // The ranges of the hidden fields' up-downs.
  m_spinAddress->SetRange(0, 247);
  m_spinHex->SetRange(0, 0xFFFF);

  // The name field's start text, which a read replaces; then the members go
  // to the fields.
  SetDlgItemText(IDC_NAME, "None");
  UpdateData(false);
  return true;
}

void CTalvikDlg::DoDataExchange(DataExchange& dx) {
  Dialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_PORT, m_cbPort);
  DDX_Control(dx, IDC_ADDRESS_SPIN, m_spinAddress);
  DDX_Control(dx, IDC_HEX_SPIN, m_spinHex);
  DDX_Control(dx, IDC_NAME, m_editName);
  DDX_Control(dx, IDC_ADDRESS, m_editAddress);
  DDX_Control(dx, IDC_HEX, m_editHex);
  for (int line = 0; line < 3; ++line) DDX_Control(dx, IDC_LINE1 + line, m_cbLine[line]);
  DDX_Control(dx, IDC_OUTPUT_INDICATOR, m_rbOutput);
  DDX_Radio(dx, IDC_OUTPUT_INDICATOR, m_nOutput);
  DDX_Check(dx, IDC_REDUCED_LIST, m_bReduced);
}

// Without the rights to the machine's registry nothing is read or written
// and the port is "COM1". A value that is missing or does not fit
// kPortValueChars is replaced by "COM1".
void CTalvikDlg::LoadRememberedPort() {
  m_strPort = vqd::LoadRememberedText(m_regKey, vqd::RegistryHive::LocalMachine, kPortRegistryKey, kPortRegistryValue,
                                      kPortValueChars, "COM1");
}

// The chosen item's text is the port name ("НЕТ" too, which then does not
// open); it is remembered when the registry can be written, silently not
// otherwise.
void CTalvikDlg::OnCbnSelchangePort() {
  const int sel = m_cbPort->GetCurSel();
  if (sel < 0) return;
  m_strPort = ToUtf8(m_cbPort->GetLBText(sel));
  vqd::StoreRememberedText(m_regKey, vqd::RegistryHive::LocalMachine, kPortRegistryKey, kPortRegistryValue, m_strPort);
}

void CTalvikDlg::FillLineLists(const std::vector<std::string>& list) {
  const int items = m_cbLine[0]->GetCount();
  for (ComboBox* combo : m_cbLine) {
    for (int i = 0; i < items; ++i) combo->DeleteString(0);
    for (const std::string& name : list) combo->AddString(FromUtf8(name));
  }
  for (int line = 0; line < 3; ++line) m_cbLine[line]->SetCurSel(line);
}

// The lists the program fills itself write the mean phase voltage with a
// Cyrillic с and р; the lines start again from items 0, 1, 2.
void CTalvikDlg::OnBnClickedReducedList() {
  UpdateData(true);
  FillLineLists(m_bReduced ? talvik::ReducedLineList() : talvik::FullLineList(true));
  Invalidate();
}

// Enter: reads the fields and writes the hidden hexadecimal field back as
// "0x%.4X ".
void CTalvikDlg::OnBnClickedFormatHex() {
  UpdateData(true);
  const uint64_t value = vqd::ParseLeadingHex(ToUtf8(GetDlgItemText(IDC_HEX)));
  SetDlgItemText(IDC_HEX, vqd::Format("0x%.4X ", static_cast<unsigned>(value)));
}

void CTalvikDlg::OnDeltaposHexSpin(Notification& n) { n.result = 0; }

void CTalvikDlg::OnSysCommand(unsigned id, intptr_t param) {
  if (!ShowAboutBoxOnCommand(id, TalvikAboutTexts())) Dialog::OnSysCommand(id, param);
}

int CTalvikDlg::Message(const char* text) { return MessageBox(QString::fromUtf8(text), QString(), MB_OK); }
