/*
 * Builds the main dialog's controls from a coded template and brings them to their starting state.
 * The constructor hands the template to the Dialog base and ties control notifications to handler
 * methods. OnInitDialog then runs once the controls exist: the base fills and attaches them, the
 * line-mode decoders and combo selections set starting values, the port reset follows, and a last
 * UpdateData(false) shows the members. Setup order matters, because the decoders write protocol
 * and transfer-mode members, and m_bInitDone, raised near the end, lets the address handlers start
 * limiting input.
 */
#include "mirtal/gui/mirtal_dlg.h"

#include <QLineEdit>

#include "common/core/line_mode_byte.h"
#include "common/core/text.h"
#include "common/gui/about_box.h"
#include "common/gui/application.h"
#include "common/gui/data_exchange.h"
#include "mirtal/core/device_address.h"
#include "mirtal/gui/mirtal_app.h"

using namespace vqd::gui;

namespace {

// Full length of the progress bar: a position of 350 shows it half filled, so code that sets
// positions has to count on this scale.
constexpr int kProgressRange = 700;
constexpr int kCellSizeSpinMax = 255;

// The controls that the other parts of the dialog reach through pointers.
constexpr int kPointerControls[] = {
    IDC_TCP_PORT,       IDC_MODEL_LABEL,   IDC_CHECKSUM_LABEL,      IDC_EXCLUDE_PF_DPF,     IDC_REGISTER_LIST,
    IDC_CELL_SIZE,      IDC_CELL_SIZE_SPIN, IDC_ASDU_TYPE,          IDC_ASDU_ADDRESS_SIZE,  IDC_IOA_SIZE,
    IDC_COT_SIZE,       IDC_VOLTAGE_RATIO_LABEL, IDC_CURRENT_RATIO_LABEL, IDC_BAUD1,        IDC_STOP1,
    IDC_PARITY1,        IDC_ADDRESS1,      IDC_PROTOCOL1,           IDC_PORT1_GROUP,        IDC_ADDRESS1_SPIN,
    IDC_BAUD2,          IDC_STOP2,         IDC_PARITY2,             IDC_ADDRESS2,           IDC_PROTOCOL2,
    IDC_PORT2_GROUP,    IDC_ADDRESS2_SPIN, IDC_VOLTAGE_RATIO_A,     IDC_CURRENT_RATIO_A,    IDC_E5_FC9,
    IDC_E5_FC0,         IDC_CYCLIC,        IDC_CYCLIC_PERIOD,       IDC_CYCLIC_PERIOD_LABEL, IDC_FIRMWARE_LABEL,
};

}  // namespace

// Each row gives id, kind, text, x, y, width, height, flags and combo items; the write button
// starts at 506 and is 40 wide, so it ends at 546 of the dialog's 552. Hidden rows still create
// controls, and the ratio code reads and writes the hidden phase edits. Combo items are selected
// by their text elsewhere, so rewording "ExtDev" or "MODBUS ASCII" breaks those selections. Keep
// each kAutoBuddy spin directly after its edit, and the second radio of a pair directly after the
// one with kGroup.
DialogTemplate MirtalTemplate() {
  DialogTemplate t;
  t.id = IDD_MIRTAL_DIALOG;
  t.caption = QStringLiteral("Mirtal 4");
  t.cx = 552;
  t.cy = 411;
  t.minimizeBox = true;
  t.controls = {
      {IDOK, ControlKind::DefPushButton, "OK", 346, 276, 6, 6, kHidden, {}},
      {IDCANCEL, ControlKind::PushButton, "Выход", 340, 276, 6, 6, kHidden, {}},
      {IDC_WRITE, ControlKind::PushButton, "Запись", 506, 252, 40, 15, 0, {}},
      {IDC_READ, ControlKind::PushButton, "Чтение", 420, 252, 40, 15, 0, {}},
      {IDC_TRANSFER_MODE_LABEL, ControlKind::Label, "Режим передачи", 336, 270, 10, 10, kHidden, {}},
      {IDC_TRANSFER_ASCII, ControlKind::Radio, " ASCII", 342, 276, 8, 9, kHidden | kGroup, {}},
      {IDC_TRANSFER_RTU, ControlKind::Radio, " RTU", 342, 270, 8, 9, kHidden, {}},
      {IDC_BAUD1_LABEL, ControlKind::Label, "Скорость", 18, 198, 36, 10, 0, {}},
      {IDC_BAUD1, ControlKind::DropList, "", 60, 198, 40, 113, 0, {"1200", "2400", "4800", "9600", "19200", "38400", "56000", "64000"}},
      {IDC_PARITY1_LABEL, ControlKind::Label, "Четность", 18, 234, 35, 10, 0, {}},
      {IDC_PARITY1, ControlKind::DropList, "", 60, 234, 40, 50, 0, {"НЕТ", "ЧЕТ", "НЕЧЕТ"}},
      {IDC_STOP1_LABEL, ControlKind::Label, "Стоп", 18, 216, 30, 8, 0, {}},
      {IDC_STOP1, ControlKind::DropList, "", 60, 216, 40, 40, 0, {"1", "2"}},
      {IDC_COM_PORT_LABEL, ControlKind::Label, "Порт", 372, 270, 20, 10, 0, {}},
      {IDC_COM_PORT, ControlKind::DropList, "", 366, 282, 43, 94, 0, {"COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8", "НЕТ"}},
      {IDC_PROGRESS, ControlKind::Progress, "", 420, 282, 126, 12, 0, {}},
      {IDC_STATIC, ControlKind::GroupBox, "Файл конфигурации", 420, 186, 126, 54, 0, {}},
      {IDC_CONFIG_FILE_NAME, ControlKind::Edit, "", 426, 198, 112, 12, kDisabled, {}},
      {IDC_OPEN, ControlKind::PushButton, "Открыть", 426, 216, 40, 15, 0, {}},
      // "Сохранить", "<0>" and "<9>" are a little wider than on the
      // platform, whose font was narrower: their texts fit a Linux
      // desktop's font.
      {IDC_SAVE, ControlKind::PushButton, "Сохранить", 498, 216, 44, 15, 0, {}},
      {IDC_REGISTER_LIST, ControlKind::ListView, "", 6, 18, 540, 141, 0, {}},
      {IDC_STATIC, ControlKind::Label, "Размер ячейки памяти, байт", 288, 186, 54, 18, 0, {}},
      {IDC_CELL_SIZE, ControlKind::Edit, "", 288, 210, 35, 12, 0, {}},
      {IDC_CELL_SIZE_SPIN, ControlKind::Spin, "", 324, 210, 11, 15, kAutoBuddy, {}},
      {IDC_THREE_WIRE, ControlKind::Radio, "3-х проводная сеть", 420, 330, 80, 10, kGroup, {}},
      {IDC_FOUR_WIRE, ControlKind::Radio, "4-х проводная сеть", 420, 348, 80, 10, 0, {}},
      {IDC_STATIC, ControlKind::GroupBox, "MODBUS", 336, 270, 20, 10, kHidden, {}},
      {IDC_PORT1_GROUP, ControlKind::GroupBox, "RS-485-1", 6, 186, 132, 108, 0, {}},
      {IDC_STATIC, ControlKind::Label, "Измеряемые параметры", 233, 6, 85, 10, 0, {}},
      {IDC_STATIC, ControlKind::Label, "Протокол", 18, 270, 35, 10, 0, {}},
      {IDC_PROTOCOL1, ControlKind::DropList, "", 60, 270, 70, 50, 0, {"МЭК-101", "MODBUS ASCII", "MODBUS RTU"}},
      {IDC_STATIC, ControlKind::Label, "Размер поля     \"Адрес ASDU\"", 360, 186, 60, 18, 0, {}},
      {IDC_ASDU_ADDRESS_SIZE, ControlKind::DropList, "", 366, 210, 42, 50, kDisabled, {"1", "2"}},
      {IDC_STATIC, ControlKind::Label, "Размер поля \"Адрес объекта информации\"", 288, 228, 60, 24, 0, {}},
      {IDC_IOA_SIZE, ControlKind::DropList, "", 288, 252, 41, 50, kDisabled, {"1", "2", "3"}},
      {IDC_STATIC, ControlKind::Label, "Размер поля \"Причина передачи\"", 366, 228, 48, 24, 0, {}},
      {IDC_COT_SIZE, ControlKind::DropList, "", 366, 252, 42, 50, kDisabled, {"1", "2"}},
      {IDC_VERIFY, ControlKind::PushButton, "Проверка", 463, 252, 40, 15, 0, {}},
      {IDC_ADDRESS1_LABEL, ControlKind::Label, "Адрес", 18, 252, 42, 10, 0, {}},
      {IDC_ADDRESS1, ControlKind::Edit, "", 60, 252, 50, 12, 0, {}},
      {IDC_ADDRESS1_SPIN, ControlKind::Spin, "", 114, 252, 11, 15, kAutoBuddy, {}},
      {IDC_STATIC, ControlKind::Label, "Использовать 0xE5 вместо FC", 18, 354, 109, 10, 0, {}},
      {IDC_E5_FC0, ControlKind::Check, "<0>", 168, 354, 30, 10, kDisabled, {}},
      {IDC_E5_FC11, ControlKind::Check, "<11>", 342, 270, 8, 10, kHidden, {}},
      {IDC_E5_FC9, ControlKind::Check, "<9>", 132, 354, 30, 10, kDisabled, {}},
      {IDC_STATIC, ControlKind::Label, "ASDU", 294, 270, 25, 10, 0, {}},
      {IDC_ASDU_TYPE, ControlKind::DropList, "", 288, 282, 41, 66, kDisabled, {"9", "10", "21", "34", "143"}},
      {IDC_SYNC_CLOCK, ControlKind::PushButton, "Синхронизировать часы", 342, 276, 6, 8, kHidden, {}},
      {IDC_RETURN_ASDU, ControlKind::Check, "возвращать ASDU", 342, 276, 8, 9, kHidden, {}},
      {IDC_VOLTAGE_RATIO_LABEL, ControlKind::Label, "Коэффициент трансформации по напряжению (Кн)", 18, 168, 180, 12, 0, {}},
      {IDC_STATIC, ControlKind::Label, "Коэффициент трансформации по напряжению фазы B (Кнb)", 12, 1, 30, 12, kHidden, {}},
      {IDC_STATIC, ControlKind::Label, "Коэффициент трансформации по напряжению фазы C (Кнc)", 450, 0, 30, 12, kHidden, {}},
      {IDC_VOLTAGE_RATIO_A, ControlKind::Edit, "", 198, 168, 60, 12, kDisabled, {}},
      {IDC_VOLTAGE_RATIO_B, ControlKind::Edit, "", 54, 0, 12, 12, kHidden | kReadOnly, {}},
      {IDC_VOLTAGE_RATIO_C, ControlKind::Edit, "", 492, 0, 6, 12, kHidden | kReadOnly, {}},
      {IDC_CURRENT_RATIO_LABEL, ControlKind::Label, "Коэффициент трансформации по току (Кт)", 330, 168, 156, 12, 0, {}},
      {IDC_STATIC, ControlKind::Label, "Коэффициент трасформации по току фазы B (Ктb)", 84, 0, 18, 12, kHidden, {}},
      {IDC_STATIC, ControlKind::Label, "Коэффициент трансформации по току фазы C (Ктc)", 522, 0, 12, 12, kHidden, {}},
      {IDC_CURRENT_RATIO_A, ControlKind::Edit, "", 486, 168, 60, 12, kDisabled, {}},
      {IDC_CURRENT_RATIO_B, ControlKind::Edit, "", 114, 0, 12, 12, kHidden | kReadOnly, {}},
      {IDC_CURRENT_RATIO_C, ControlKind::Edit, "", 504, 0, 6, 12, kHidden | kReadOnly, {}},
      {IDC_BAUD2_LABEL, ControlKind::Label, "Скорость", 156, 198, 36, 10, 0, {}},
      {IDC_BAUD2, ControlKind::DropList, "", 198, 198, 40, 113, 0, {"1200", "2400", "4800", "9600", "19200", "38400", "56000", "64000"}},
      {IDC_PARITY2_LABEL, ControlKind::Label, "Четность", 156, 234, 35, 10, 0, {}},
      {IDC_PARITY2, ControlKind::DropList, "", 198, 234, 40, 50, 0, {"НЕТ", "ЧЕТ", "НЕЧЕТ"}},
      {IDC_STOP2_LABEL, ControlKind::Label, "Стоп", 156, 216, 30, 8, 0, {}},
      {IDC_STOP2, ControlKind::DropList, "", 198, 216, 40, 40, 0, {"1", "2"}},
      {IDC_PORT2_GROUP, ControlKind::GroupBox, "RS-485-2", 144, 186, 133, 108, 0, {}},
      {IDC_STATIC, ControlKind::Label, "Протокол", 156, 270, 35, 10, 0, {}},
      {IDC_PROTOCOL2, ControlKind::DropList, "", 198, 270, 76, 50, 0, {"МЭК-101", "MODBUS ASCII", "MODBUS RTU", "ExtDev"}},
      {IDC_ADDRESS2_LABEL, ControlKind::Label, "Адрес", 156, 252, 42, 10, 0, {}},
      {IDC_ADDRESS2, ControlKind::Edit, "", 198, 252, 50, 12, kDisabled, {}},
      {IDC_ADDRESS2_SPIN, ControlKind::Spin, "", 252, 252, 11, 15, kAutoBuddy, {}},
      {IDC_DEFAULT, ControlKind::DefPushButton, "", 246, 204, 18, 12, kHidden, {}},
      {IDC_FIRMWARE_LABEL, ControlKind::Label, "VQD v. XX.XX.XX.XX.XX", 36, 384, 114, 8, 0, {}},
      {IDC_IP_ADDRESS, ControlKind::IpAddress, "", 60, 306, 102, 12, 0, {}},
      {IDC_STATIC, ControlKind::Label, "IP адрес", 18, 306, 36, 12, 0, {}},
      {IDC_IP_MASK, ControlKind::IpAddress, "", 216, 306, 102, 12, 0, {}},
      {IDC_STATIC, ControlKind::Label, "Маска", 174, 306, 36, 12, 0, {}},
      {IDC_IP_GATEWAY, ControlKind::IpAddress, "", 366, 306, 102, 12, 0, {}},
      {IDC_STATIC, ControlKind::Label, "Шлюз", 330, 306, 30, 12, 0, {}},
      {IDC_CYCLIC, ControlKind::Check, "Циклическая передача данных", 18, 330, 126, 8, kDisabled, {}},
      {IDC_CYCLIC_PERIOD_LABEL, ControlKind::Label, "Период циклической передачи данных, мс", 156, 330, 150, 8, kDisabled, {}},
      {IDC_CYCLIC_PERIOD, ControlKind::Edit, "", 312, 326, 36, 12, kDisabled, {}},
      {IDC_STATIC, ControlKind::GroupBox, "Встроенное ПО", 18, 372, 276, 30, 0, {}},
      {IDC_MODEL_LABEL, ControlKind::Label, "VQDXXX-XX XX", 242, 352, 66, 12, 0, {}},
      {IDC_STATIC, ControlKind::Label, "TCP порт", 474, 306, 36, 12, 0, {}},
      {IDC_TCP_PORT, ControlKind::Edit, "", 510, 306, 36, 12, 0, {}},
      {IDC_CHECKSUM_LABEL, ControlKind::Label, "Контрольная сумма 0x_ _ _ _", 174, 384, 108, 8, 0, {}},
      {IDC_EXCLUDE_PF_DPF, ControlKind::Check, " Исключить из опроса PF, DPF", 312, 382, 138, 12, 0, {}},
  };
  return t;
}

// The control pointers are not attached yet at this point, so anything that touches m_list, the
// spins or the combos belongs in OnInitDialog. The two colours are black and pure red (255, 0, 0).
CMirtalDlg::CMirtalDlg(QWidget* parent)
    : Dialog(MirtalTemplate(), parent), m_crText(0, 0, 0), m_crFourWireOnly(255, 0, 0) {
  // Stays ahead of LoadIcon, which looks the icon up by its resource id.
  InitMirtalResources();
  m_hIcon = LoadIcon(IDR_MAINFRAME);
  // A row is keyed by control and notification together, so the register list can appear twice,
  // for double click and for item change. Both address spins share one handler. The address edits
  // react to every text change, including one made by code, which is why LimitAddress checks
  // m_bInitDone and ShowAddress blocks signals. The ratio edits react only to losing the focus, so
  // a half-typed number is not limited while the user is still typing.
  AddMessageMap<CMirtalDlg>({
      {IDC_WRITE, BN_CLICKED, &CMirtalDlg::OnBnClickedWrite},
      {IDC_COM_PORT, CBN_SELCHANGE, &CMirtalDlg::OnCbnSelchangeComPort},
      {IDC_READ, BN_CLICKED, &CMirtalDlg::OnBnClickedRead},
      {IDC_OPEN, BN_CLICKED, &CMirtalDlg::OnBnClickedOpen},
      {IDC_SAVE, BN_CLICKED, &CMirtalDlg::OnBnClickedSave},
      {IDC_REGISTER_LIST, NM_DBLCLK, &CMirtalDlg::OnNMDblclkList},
      {IDC_THREE_WIRE, BN_CLICKED, &CMirtalDlg::OnBnClickedThreeWire},
      {IDC_FOUR_WIRE, BN_CLICKED, &CMirtalDlg::OnBnClickedFourWire},
      {IDC_CELL_SIZE, EN_CHANGE, &CMirtalDlg::OnEnChangeCellSize},
      {IDC_ADDRESS1, EN_CHANGE, &CMirtalDlg::OnEnChangePort1Address},
      {IDC_ASDU_ADDRESS_SIZE, CBN_SELCHANGE, &CMirtalDlg::OnCbnSelchangeAsduAddressSize},
      {IDC_PROTOCOL1, CBN_SELCHANGE, &CMirtalDlg::OnCbnSelchangeProtocol1},
      {IDC_IOA_SIZE, CBN_SELCHANGE, &CMirtalDlg::OnCbnSelchangeIoaSize},
      {IDC_COT_SIZE, CBN_SELCHANGE, &CMirtalDlg::OnCbnSelchangeCotSize},
      {IDC_ADDRESS1_SPIN, UDN_DELTAPOS, &CMirtalDlg::OnDeltaposAddressSpin},
      {IDC_VERIFY, BN_CLICKED, &CMirtalDlg::OnBnClickedVerify},
      {IDC_SYNC_CLOCK, BN_CLICKED, &CMirtalDlg::OnBnClickedSyncClock},
      {IDC_BAUD1, CBN_SELCHANGE, &CMirtalDlg::OnCbnSelchangePort1Baud},
      {IDC_VOLTAGE_RATIO_A, EN_KILLFOCUS, &CMirtalDlg::OnEnKillfocusVoltageRatio},
      {IDC_CURRENT_RATIO_A, EN_KILLFOCUS, &CMirtalDlg::OnEnKillfocusCurrentRatio},
      {IDC_REGISTER_LIST, LVN_ITEMCHANGED, &CMirtalDlg::OnLvnItemchangedList},
      {IDC_ADDRESS2, EN_CHANGE, &CMirtalDlg::OnEnChangePort2Address},
      {IDC_ADDRESS2_SPIN, UDN_DELTAPOS, &CMirtalDlg::OnDeltaposAddressSpin},
      {IDC_PROTOCOL2, CBN_SELCHANGE, &CMirtalDlg::OnCbnSelchangeProtocol2},
      {IDC_BAUD2, CBN_SELCHANGE, &CMirtalDlg::OnCbnSelchangePort2Baud},
      {IDC_DEFAULT, BN_CLICKED, &CMirtalDlg::OnBnClickedDefault},
      {IDC_ASDU_TYPE, CBN_SETFOCUS, &CMirtalDlg::OnCbnSetfocusAsduType},
      {IDC_EXCLUDE_PF_DPF, BN_CLICKED, &CMirtalDlg::OnBnClickedExcludePfDpf},
  });
}

// Defaulted here and not in the class, so the code that destroys the members is generated in this
// source file.
CMirtalDlg::~CMirtalDlg() = default;

// The members already hold the values the dialog opens with, given where
// they are declared (mirtal_dlg.h). This sets up the controls; of the
// members it sets again only those that a decoder here changes on the way.
bool CMirtalDlg::OnInitDialog() {
  // The base moves the members into the controls and attaches the control
  // objects.
  Dialog::OnInitDialog();
  AppendAboutMenuItem(*this, MirtalAboutTexts().menuText);
  setWindowIcon(m_hIcon);
  m_hDialogFont = font();

  // Cleared first, so that running the setup again would not leave old pointers in front of the
  // new ones. Item(id) can find the controls here because the base has already set up the dialog.
  m_controlPointers.clear();
  for (int id : kPointerControls) m_controlPointers.emplace_back(id, Item(id));
  // The template rows of the IP fields carry no kDisabled flag, so they would open enabled without
  // this call.
  EnableIpControls(false);

  // The quantity keys and the scale presets are the fixed tables
  // vqd::QuantityKeys and vqd::NominalPreset(): nothing to fill.

  // The cell-size spin steps edit 1004; the ratio labels start disabled.
  m_spinCellSize->SetBuddy(Edit(IDC_CELL_SIZE));
  m_spinCellSize->SetRange(0, kCellSizeSpinMax);
  // The template disables the two visible ratio edits but not their labels; these two calls bring
  // the labels into line with the edits.
  EnableByStyle(IDC_VOLTAGE_RATIO_LABEL, false);
  EnableByStyle(IDC_CURRENT_RATIO_LABEL, false);

  // Port 2's line settings. The decoder takes the port's protocol from the
  // line mode's data bits; the port starts with "ExtDev" all the same.
  DecodePort2Mode(vqd::kPort2DefaultLineMode);
  // Has to follow the decoder, which writes m_nProtocol2 itself and would overwrite an earlier
  // assignment. The decoder also sets m_nTransferMode, but that value lasts only until port 1 is
  // decoded below.
  m_nProtocol2 = vqd::kProtocolExtDev;

  // The width grows with the number of characters, not bytes, since a Cyrillic letter takes two
  // bytes in UTF-8. With perChar 7 and extra 10, a heading of 8 Cyrillic letters gets 7 * 8 + 10 =
  // 66; counting its 16 bytes would give 122.
  for (const RegisterListColumn& c : kRegisterListColumns) {
    const QString heading = QString::fromUtf8(c.heading);
    const int width = c.perChar * static_cast<int>(vqd::Utf8Length(c.heading)) + c.extra;
    // Inserting at the current column count appends, so the columns stand in the order of the
    // table.
    m_list->InsertColumn(m_list->GetColumnCount(), heading, Qt::AlignLeft, width);
  }
  m_progress->SetRange(0, kProgressRange);
  m_progress->SetPos(0);

  // The protocol and IEC size combos show the starting values; the reset of
  // the port controls below empties the protocol lists again until a device
  // or a file fills them.
  m_cbProtocol1->SelectString(-1, QStringLiteral("MODBUS"));
  // The search from -1 starts at the first item and takes the first one that begins with the text.
  // "MODBUS" above therefore lands on "MODBUS ASCII", which stands before "MODBUS RTU" in the
  // list.
  m_cbProtocol2->SelectString(-1, QStringLiteral("ExtDev"));
  m_cbAsduAddressSize->SelectString(-1, QString::number(m_nAsduAddressSize));
  m_cbIoaSize->SelectString(-1, QString::number(m_nIoaSize));
  m_cbCotSize->SelectString(-1, QString::number(m_nCotSize));
  // Relies on the six ratio ids being consecutive: voltage A, B, C, then current A, B, C.
  // ApplyRatio counts from IDC_VOLTAGE_RATIO_A in the same way and takes the current edits from
  // offset 3. It reads all six texts even when one kind was edited, so the hidden phase edits need
  // a starting value too.
  for (int id = IDC_VOLTAGE_RATIO_A; id <= IDC_CURRENT_RATIO_C; ++id) SetDlgItemText(id, "1");

  // Port 1's line settings; the decoder sets its protocol (MODBUS ASCII)
  // and the transfer mode.
  DecodePort1Mode(vqd::kPort1DefaultLineMode);

  // Both ports open with the MODBUS range; ApplyIec101Defaults later replaces it on both spins
  // with the range for the ASDU address size.
  m_spinAddress1->SetRange(mirtal::kModbusAddressSpinRange.min, mirtal::kModbusAddressSpinRange.max);
  m_spinAddress2->SetRange(mirtal::kModbusAddressSpinRange.min, mirtal::kModbusAddressSpinRange.max);

  // The remembered PC port; a name that no item begins with leaves the combo
  // without a selection.
  LoadRememberedPort();
  // The list holds COM1 to COM8 and "НЕТ", so a remembered "COM9" selects nothing, and this call
  // leaves m_strPort as it was loaded.
  m_cbComPort->SelectString(-1, FromUtf8(m_strPort));

  // Comes after the decoders and selections above, which work on the lists as the template filled
  // them.
  ResetPortControls();
  UpdateData(false);

  // Until this is set LimitAddress returns at once, so the texts written into the address edits
  // during setup neither change an address nor bring up a limit message. Keep it after the last
  // UpdateData(false).
  m_bInitDone = true;
  SetItemFocus(IDC_ADDRESS1);
  return true;
}

// Without a registry the port is "COM1"; a value that is missing or does
// not fit is replaced by it.
void CMirtalDlg::LoadRememberedPort() {
  // The value is read from the current user's registry hive, so each user of the PC has a
  // remembered port of their own.
  m_strPort = vqd::LoadRememberedText(m_regKey, vqd::RegistryHive::CurrentUser, kPortRegistryKey, kPortRegistryValue,
                                      kPortValueChars, "COM1");
}
