#include "quenor/gui/quenor_dlg.h"

#include <QLineEdit>
#include <QPainter>

#include "common/core/format.h"
#include "common/core/line_mode_byte.h"
#include "common/gui/about_box.h"
#include "common/gui/application.h"
#include "common/gui/data_exchange.h"
#include "common/gui/style.h"
#include "quenor/core/poll_status.h"
#include "quenor/gui/popups.h"
#include "quenor/gui/quenor_app.h"

using namespace vqd::gui;
using namespace quenor;

const std::array<int, kReadingCount> kReadingEditIds = {
    IDC_UA,  IDC_UB,  IDC_UC,  IDC_UO,  IDC_IA,  IDC_IB,  IDC_IC,  IDC_IO,  IDC_UAB, IDC_UBC,
    IDC_UCA, IDC_PA,  IDC_PB,  IDC_PC,  IDC_P,   IDC_QA,  IDC_QB,  IDC_QC,  IDC_Q,   IDC_SA,
    IDC_SB,  IDC_SC,  IDC_S,   IDC_QFA, IDC_QFB, IDC_QFC, IDC_F,   IDC_UPH_AVG, IDC_ICP, IDC_UCP,
    IDC_PFA, IDC_PFB, IDC_PFC, IDC_PF,  IDC_DPFA, IDC_DPFB, IDC_DPFC, IDC_DPF};

namespace {

// The group boxes whose captions follow the code toggle: codes, then
// physical units.
struct GroupCaption {
  int id;
  const char* codes;
  const char* units;
};
constexpr GroupCaption kGroupCaptions[] = {
    {IDC_CURRENT_GROUP, "Ток", "Ток, А"},
    {IDC_VOLTAGE_GROUP, "Напряжение", "Напряжение, В"},
    {IDC_ACTIVE_GROUP, "Активная мощность", "Активная мощность, Вт"},
    {IDC_REACTIVE_GROUP, "Реактивная мощность", "Реактивная мощность, вар"},
    {IDC_APPARENT_GROUP, "Полная мощность", "Полная мощность, ВА"},
    {IDC_QF_GROUP, "Реактивная мощность Qf", "Реактивная мощность Qf,вар"},
    {IDC_FREQUENCY_GROUP, "Частота", "Частота, Гц"},
};

constexpr char kLinkModeCaption[] = "Чтение на канальном уровне";
constexpr char kCyclicCaption[] = "Циклический прием данных";

// The value of the text that Enter rewrites.
constexpr double kInternalValue = 244.140625;

// The line mode the dialog starts with: the transducer's first port as it
// leaves the factory.
constexpr uint8_t kStartLineMode = vqd::kPort1DefaultLineMode;

struct Reading {
  int id;
  const char* label;
};

// A group box with one labelled read-only edit per reading.
void AddReadingBox(DialogTemplate& t, int boxId, const char* caption, int x, int y,
                   std::initializer_list<Reading> readings) {
  const int h = 16 + 15 * static_cast<int>(readings.size());
  t.controls.push_back({boxId, ControlKind::GroupBox, caption, x, y, 120, h});
  int row = y + 12;
  for (const Reading& r : readings) {
    t.controls.push_back({IDC_STATIC, ControlKind::Label, r.label, x + 6, row + 2, 32, 10});
    t.controls.push_back({r.id, ControlKind::Edit, "", x + 40, row, 74, 12, kReadOnly});
    row += 15;
  }
}

}  // namespace

DialogTemplate QuenorTemplate() {
  DialogTemplate t;
  t.id = IDD_QUENOR_DIALOG;
  t.caption = QString::fromUtf8(kCaption);
  t.cx = 556;
  t.cy = 357;
  t.minimizeBox = true;
  auto& c = t.controls;

  // The top strip: the statics that open the pop-ups.
  c.push_back({IDC_FILE, ControlKind::Label, "Файл", 7, 6, 30, 10, kNotify});
  c.push_back({IDC_RS485, ControlKind::Label, "RS-485", 67, 6, 40, 10, kNotify | kDisabled});
  c.push_back({IDC_IEC101, ControlKind::Label, "МЭК-101", 120, 6, 45, 10, kNotify | kDisabled});
  c.push_back({IDC_NOMINAL, ControlKind::Label, "Номинальные значения", 207, 6, 100, 10, kNotify});

  // The right column: protocol, address, poll period, Start and Stop,
  // recording, times, clock, IEC modes.
  c.push_back({IDC_STATIC, ControlKind::Label, "Протокол", 386, 26, 40, 10});
  c.push_back({IDC_PROTOCOL, ControlKind::DropList, "", 430, 24, 118, 80, 0,
               {"MODBUS ASCII", "MODBUS RTU", "MODBUS TCP/IP", "МЭК-101", "МЭК-104"}});
  c.push_back({IDC_STATIC, ControlKind::Label, "Адрес устройства", 386, 43, 66, 10});
  c.push_back({IDC_ADDRESS, ControlKind::Edit, "", 456, 41, 40, 12});
  c.push_back({IDC_ADDRESS_SPIN, ControlKind::Spin, "", 496, 41, 11, 12, kAutoBuddy});
  c.push_back({IDC_IP_LABEL, ControlKind::Label, "IP адрес", 386, 59, 40, 10});
  c.push_back({IDC_IP_ADDRESS, ControlKind::IpAddress, "", 430, 57, 118, 12});
  c.push_back({IDC_STATIC, ControlKind::Label, "Период опроса. мс", 386, 75, 80, 10});
  c.push_back({IDC_POLL_PERIOD, ControlKind::Edit, "", 470, 73, 40, 12});
  c.push_back({IDC_STATIC, ControlKind::Label, "Минимальный период опроса, мс", 386, 75, 80, 10, kHidden});
  c.push_back({IDC_MIN_POLL_PERIOD, ControlKind::Edit, "", 512, 73, 36, 12, kHidden});
  c.push_back({IDC_START, ControlKind::PushButton, "Старт", 386, 92, 50, 16});
  c.push_back({IDC_STOP, ControlKind::PushButton, "Стоп", 442, 92, 50, 16, kDisabled});
  c.push_back({IDC_CODE, ControlKind::Check, "Код", 498, 92, 50, 16, kPushLike});
  c.push_back({IDC_SAVE, ControlKind::Check, "Сохранить", 386, 114, 60, 10});
  c.push_back({IDC_RECORD_TIME, ControlKind::Check, "Время записи", 386, 128, 62, 10});
  c.push_back({IDC_DURATION, ControlKind::Edit, "", 452, 127, 60, 12, kReadOnly});
  c.push_back({IDC_STATIC, ControlKind::Label, "Осталось", 386, 145, 60, 10});
  c.push_back({IDC_REMAINING, ControlKind::Edit, "", 452, 143, 60, 12, kReadOnly});
  c.push_back({IDC_STATIC, ControlKind::Label, "Время преобразователя (GMT)", 386, 160, 160, 10});
  c.push_back({IDC_DEVICE_TIME, ControlKind::Edit, "", 386, 171, 100, 12, kReadOnly});
  c.push_back({IDC_STATIC, ControlKind::Label, "Время компьютера (GMT)", 386, 187, 160, 10});
  c.push_back({IDC_PC_TIME, ControlKind::Edit, "", 386, 198, 100, 12, kReadOnly});
  // The two buttons are a little wider than on the platform, whose font was
  // narrower (and the delay's edit and unit move right with them), so that
  // "Определение запаздывания" fits a Linux desktop's font.
  c.push_back({IDC_SYNC_CLOCK, ControlKind::PushButton, "Синхронизировать часы", 386, 216, 106, 14});
  c.push_back({IDC_DELAY, ControlKind::PushButton, "Определение запаздывания", 386, 234, 106, 14, kDisabled});
  c.push_back({IDC_DELAY_MS, ControlKind::Edit, "", 496, 235, 36, 12, kReadOnly});
  c.push_back({IDC_STATIC, ControlKind::Label, "мc", 536, 237, 14, 10});
  c.push_back({IDC_MODE_GROUP, ControlKind::Radio, "Опрос группы", 386, 254, 70, 10, kGroup | kDisabled});
  c.push_back({IDC_MODE_READ, ControlKind::Radio, "Чтение (102)", 386, 266, 70, 10, kDisabled});
  c.push_back({IDC_MODE_LINK, ControlKind::Radio, kLinkModeCaption, 386, 278, 150, 10, kDisabled});
  QStringList groups = {QStringLiteral("Общий")};
  for (int g = 1; g <= 16; ++g) groups << QString::number(g);
  c.push_back({IDC_GROUP, ControlKind::DropList, "", 462, 252, 50, 120, kDisabled, groups});
  c.push_back({IDC_STATIC, ControlKind::Label, "ASDU", 386, 297, 25, 10});
  c.push_back({IDC_ASDU, ControlKind::Edit, "", 414, 295, 40, 12, kReadOnly});

  // The readings.
  AddReadingBox(t, IDC_VOLTAGE_GROUP, "Напряжение", 6, 24,
                {{IDC_UA, "Ua"}, {IDC_UB, "Ub"}, {IDC_UC, "Uc"}, {IDC_UPH_AVG, "Uф.cp"}, {IDC_UO, "Uo"},
                 {IDC_UAB, "Uab"}, {IDC_UBC, "Ubc"}, {IDC_UCA, "Uca"}, {IDC_UCP, "Ucp"}});
  AddReadingBox(t, IDC_CURRENT_GROUP, "Ток", 6, 180,
                {{IDC_IA, "Ia"}, {IDC_IB, "Ib"}, {IDC_IC, "Ic"}, {IDC_ICP, "Icp"}, {IDC_IO, "Io"}});
  AddReadingBox(t, IDC_ACTIVE_GROUP, "Активная мощность", 132, 24,
                {{IDC_PA, "Pa"}, {IDC_PB, "Pb"}, {IDC_PC, "Pc"}, {IDC_P, "P"}});
  AddReadingBox(t, IDC_REACTIVE_GROUP, "Реактивная мощность", 132, 104,
                {{IDC_QA, "Qa"}, {IDC_QB, "Qb"}, {IDC_QC, "Qc"}, {IDC_Q, "Q"}});
  AddReadingBox(t, IDC_APPARENT_GROUP, "Полная мощность", 132, 184,
                {{IDC_SA, "Sa"}, {IDC_SB, "Sb"}, {IDC_SC, "Sc"}, {IDC_S, "S"}});
  AddReadingBox(t, IDC_QF_GROUP, "Реактивная мощность Qf", 258, 24, {{IDC_QFA, "Qfa"}, {IDC_QFB, "Qfb"}, {IDC_QFC, "Qfc"}});
  AddReadingBox(t, IDC_FREQUENCY_GROUP, "Частота", 258, 89, {{IDC_F, "f"}});
  AddReadingBox(t, IDC_PF_GROUP, "Коэффициент мощности PF", 258, 124,
                {{IDC_PFA, "PFa"}, {IDC_PFB, "PFb"}, {IDC_PFC, "PFc"}, {IDC_PF, "PF"}});
  AddReadingBox(t, IDC_DPF_GROUP, "Коэффициент мощности DPF", 258, 204,
                {{IDC_DPFA, "DPFa"}, {IDC_DPFB, "DPFb"}, {IDC_DPFC, "DPFc"}, {IDC_DPF, "DPF"}});

  // Created hidden and never shown.
  c.push_back({IDC_STATIC, ControlKind::Label, "I1", 6, 300, 10, 10, kHidden});
  c.push_back({IDC_I1, ControlKind::Edit, "", 18, 298, 40, 12, kHidden | kReadOnly});
  c.push_back({IDC_STATIC, ControlKind::Label, "I2", 62, 300, 10, 10, kHidden});
  c.push_back({IDC_I2, ControlKind::Edit, "", 74, 298, 40, 12, kHidden | kReadOnly});
  c.push_back({IDC_STATIC, ControlKind::GroupBox, "Полная мощность (Sl), ВА", 6, 314, 250, 36, kHidden});
  c.push_back({IDC_STATIC, ControlKind::Label, "Qf", 10, 326, 14, 10, kHidden});
  c.push_back({IDC_HIDDEN_QF, ControlKind::Edit, "", 24, 324, 30, 12, kHidden | kReadOnly});
  c.push_back({IDC_STATIC, ControlKind::Label, "Фаза А", 58, 326, 20, 10, kHidden});
  c.push_back({IDC_HIDDEN_PHASE_A, ControlKind::Edit, "", 80, 324, 30, 12, kHidden | kReadOnly});
  c.push_back({IDC_STATIC, ControlKind::Label, "Фаза B", 114, 326, 20, 10, kHidden});
  c.push_back({IDC_HIDDEN_PHASE_B, ControlKind::Edit, "", 136, 324, 30, 12, kHidden | kReadOnly});
  c.push_back({IDC_STATIC, ControlKind::Label, "Фаза C", 170, 326, 20, 10, kHidden});
  c.push_back({IDC_HIDDEN_PHASE_C, ControlKind::Edit, "", 192, 324, 30, 12, kHidden | kReadOnly});
  c.push_back({IDC_STATIC, ControlKind::Label, "Sl", 226, 326, 10, 10, kHidden});
  c.push_back({IDC_HIDDEN_SL, ControlKind::Edit, "", 236, 324, 18, 12, kHidden | kReadOnly});
  c.push_back({IDC_STATIC, ControlKind::GroupBox, "COSф", 260, 314, 120, 36, kHidden});
  c.push_back({IDC_COS_A, ControlKind::Edit, "", 266, 326, 34, 12, kHidden | kReadOnly});
  c.push_back({IDC_COS_B, ControlKind::Edit, "", 304, 326, 34, 12, kHidden | kReadOnly});
  c.push_back({IDC_COS_C, ControlKind::Edit, "", 342, 326, 34, 12, kHidden | kReadOnly});
  c.push_back({IDC_STATIC, ControlKind::Label, "запрос", 386, 316, 30, 10, kHidden});
  c.push_back({IDC_REQUEST_COUNT, ControlKind::Edit, "", 418, 314, 40, 12, kHidden});
  c.push_back({IDC_STATIC, ControlKind::Label, "ответ", 462, 316, 30, 10, kHidden});
  c.push_back({IDC_ANSWER_COUNT, ControlKind::Edit, "", 494, 314, 40, 12, kHidden});
  c.push_back({IDC_FCB_OFF, ControlKind::Radio, "OFF", 386, 332, 30, 10, kHidden | kGroup});
  c.push_back({IDC_FCB_ON, ControlKind::Radio, "ON", 420, 332, 30, 10, kHidden});
  c.push_back({IDC_DEFAULT, ControlKind::DefPushButton, "Default", 500, 332, 40, 14, kHidden});
  return t;
}

CQuenorDlg::CQuenorDlg(QWidget* parent) : Dialog(QuenorTemplate(), parent) {
  InitQuenorResources();
  m_hIcon = LoadIcon(IDR_MAINFRAME);
  m_port.portName = kNoPortName;
  m_pollers.iec104.workerSetup = [this] { return Iec104WorkerSetup(); };
  AddMessageMap<CQuenorDlg>({
      {IDC_START, BN_CLICKED, &CQuenorDlg::OnBnClickedStart},
      {IDC_STOP, BN_CLICKED, &CQuenorDlg::OnBnClickedStop},
      {IDC_SYNC_CLOCK, BN_CLICKED, &CQuenorDlg::OnBnClickedSyncClock},
      {IDC_DELAY, BN_CLICKED, &CQuenorDlg::OnBnClickedDelay},
      {IDC_CODE, BN_CLICKED, &CQuenorDlg::OnBnClickedCode},
      {IDC_RECORD_TIME, BN_CLICKED, &CQuenorDlg::OnBnClickedRecordTime},
      {IDC_DEFAULT, BN_CLICKED, &CQuenorDlg::OnBnClickedDefault},
      {IDC_FILE, STN_CLICKED, &CQuenorDlg::OnStnClickedFile},
      {IDC_RS485, STN_CLICKED, &CQuenorDlg::OnStnClickedRs485},
      {IDC_IEC101, STN_CLICKED, &CQuenorDlg::OnStnClickedIec101},
      {IDC_NOMINAL, STN_CLICKED, &CQuenorDlg::OnStnClickedNominal},
      {IDC_PROTOCOL, CBN_SELCHANGE, &CQuenorDlg::OnCbnSelchangeProtocol},
      {IDC_ADDRESS, EN_KILLFOCUS, &CQuenorDlg::OnEnKillfocusAddress},
  });
}

CQuenorDlg::~CQuenorDlg() {
  // However the dialog ends, nothing of a polling run outlives it. The
  // window goes away: an IEC-104 worker is told to finish at once, and is
  // joined before anything it uses is gone.
  m_iec104.Finish();
  ReleasePollResources();
  m_pOpenFile.reset();
  m_pRs485.reset();
  m_pIecProperty.reset();
  m_pNominal.reset();
}

bool CQuenorDlg::OnInitDialog() {
  // The base moves the members into the controls; the about entry.
  Dialog::OnInitDialog();
  AppendAboutMenuItem(*this, QuenorAboutTexts().menuText);
  setWindowIcon(m_hIcon);
  m_ipAddress->SetAddress(0xFFFFFFFF);
  m_spinAddress->SetRange(1, 65535);
  m_spinAddress->SetPos(1);
  m_readings.lastAsduType = kTypePrivateSequence;
  m_readings.deviceMs = 0;
  m_readings.deviceHourMinute = 0;
  m_nFcb = 1;
  m_pollers.iec101.linkReady = false;
  m_nAddressEdit = 1;
  // The record folder, at every start; a failure shows when a record
  // file cannot be made.
  MakeRecordFolder();
  m_nPollPeriod = 500;
  EnableWindow(IDC_IP_ADDRESS, false);
  EnableWindow(IDC_IP_LABEL, false);
  m_bCode = 0;
  m_nIecPollMode = 2;
  m_strDelay = "0";
  m_strDuration = kDefaultDuration;
  m_strRemaining = kZeroDuration;
  m_nMinPollPeriod = 150;
  m_config.nominalVoltage = 100;
  m_config.nominalCurrent = 5;
  m_config.scale = DefaultScaleFactors();
  m_bSave = 0;
  m_strInternal = vqd::FormatFixed(kInternalValue, 6);
  m_config.iec = IecFieldSizes{};
  ResetReadings();
  UpdateReadings();
  m_bFirstAnswer = true;
  m_config.divisors.clear();
  m_cbGroup->SetCurSel(0);
  m_config.present = AllPresent();
  // Without an open port this only stores the texts.
  m_port.portName = kNoPortName;
  m_port.portNameCopy = m_port.portName;
  ApplyLineModeByte(kStartLineMode);
  m_nDeviceAddress = 1;
  // Enter goes to the hidden default button, never closing the dialog.
  SetDefID(IDC_DEFAULT);
  PaintEditsOpaque();
  RefreshColors();
  UpdateData(false);
  return true;
}

void CQuenorDlg::DoDataExchange(DataExchange& dx) {
  Dialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_GROUP, m_cbGroup);
  DDX_Control(dx, IDC_PROTOCOL, m_cbProtocol);
  DDX_Control(dx, IDC_ADDRESS_SPIN, m_spinAddress);
  DDX_Control(dx, IDC_IP_ADDRESS, m_ipAddress);
  for (int q = 0; q < kReadingCount; ++q) DDX_Text(dx, kReadingEditIds[static_cast<size_t>(q)], m_strReadings[static_cast<size_t>(q)]);
  DDX_Text(dx, IDC_I1, m_strI1);
  DDX_Text(dx, IDC_I2, m_strI2);
  const int hiddenPower[] = {IDC_HIDDEN_QF, IDC_HIDDEN_PHASE_A, IDC_HIDDEN_PHASE_B, IDC_HIDDEN_PHASE_C, IDC_HIDDEN_SL};
  for (size_t i = 0; i < m_strHiddenPower.size(); ++i) DDX_Text(dx, hiddenPower[i], m_strHiddenPower[i]);
  const int cos[] = {IDC_COS_A, IDC_COS_B, IDC_COS_C};
  for (size_t i = 0; i < m_strCos.size(); ++i) DDX_Text(dx, cos[i], m_strCos[i]);
  DDX_Text(dx, IDC_DURATION, m_strDuration);
  DDX_Text(dx, IDC_REMAINING, m_strRemaining);
  DDX_Text(dx, IDC_DEVICE_TIME, m_strDeviceTime);
  DDX_Text(dx, IDC_ASDU, m_strAsdu);
  DDX_Text(dx, IDC_PC_TIME, m_strPcTime);
  DDX_Text(dx, IDC_DELAY_MS, m_strDelay);
  DDX_Text(dx, IDC_REQUEST_COUNT, m_nRequests);
  DDX_Text(dx, IDC_ANSWER_COUNT, m_nAnswers);
  DDX_Text(dx, IDC_POLL_PERIOD, m_nPollPeriod);
  DDX_Text(dx, IDC_MIN_POLL_PERIOD, m_nMinPollPeriod);
  DDX_Text(dx, IDC_ADDRESS, m_nAddressEdit);
  DDX_Check(dx, IDC_SAVE, m_bSave);
  DDX_Check(dx, IDC_CODE, m_bCode);
  DDX_Check(dx, IDC_RECORD_TIME, m_bRecordTime);
  DDX_Radio(dx, IDC_MODE_GROUP, m_nIecPollMode);
  DDX_Radio(dx, IDC_FCB_OFF, m_nFcb);
}

// ---- protocol and address ------------------------------------------------------

int CQuenorDlg::PollProtocol() const {
  const int index = m_cbProtocol ? m_cbProtocol->GetCurSel() : -1;
  return index < 0 ? kPollNone : index;
}

void CQuenorDlg::OnCbnSelchangeProtocol() {
  if (const int index = m_cbProtocol->GetCurSel(); index >= 0) m_config.protocol = static_cast<uint8_t>(index);
  OnEnKillfocusAddress();
  UpdateProtocolControls();
}

void CQuenorDlg::OnEnKillfocusAddress() {
  UpdateData(true);
  TakeDeviceAddress();
}

void CQuenorDlg::TakeDeviceAddress() {
  m_nDeviceAddress = static_cast<uint16_t>(m_nAddressEdit & 0xFFFF);
  if (IsOneByteAddress(PollProtocol(), m_config.iec.commonAddressSize)) {
    m_nDeviceAddress &= 0xFF;
    m_nAddressEdit = m_nDeviceAddress;
    UpdateData(false);
  } else if (m_nAddressEdit != m_nDeviceAddress) {
    // A number beyond 16 bits is not what goes on the wire.
    m_nAddressEdit = m_nDeviceAddress;
    UpdateData(false);
  }
}

void CQuenorDlg::EnableIecModeButtons(bool enable) {
  for (int id : {IDC_MODE_GROUP, IDC_MODE_READ, IDC_MODE_LINK, IDC_GROUP}) EnableWindow(id, enable);
}

void CQuenorDlg::UpdateProtocolControls() {
  const int protocol = PollProtocol();
  const bool tcp = IsTcpPoll(protocol);
  EnableIecModeButtons(IsIecPoll(protocol));
  EnableWindow(IDC_IP_ADDRESS, tcp);
  EnableWindow(IDC_IP_LABEL, tcp);
  EnableWindow(IDC_DELAY, protocol == kPollIec101);
  if (protocol == kPollNone) return;
  EnableWindow(IDC_IEC101, protocol == kPollIec101);
  EnableWindow(IDC_RS485, !tcp);
  if (protocol == kPollIec101) SetDlgItemText(IDC_MODE_LINK, kLinkModeCaption);
  if (protocol == kPollIec104) SetDlgItemText(IDC_MODE_LINK, kCyclicCaption);
}

// ---- colours -------------------------------------------------------------------

bool CQuenorDlg::IsReadingAbsent(int q) const {
  if (q < 0 || q >= kReadingCount) return false;
  PresentFlags present = m_config.present;
  const int group = m_cbGroup ? m_cbGroup->GetCurSel() : 0;
  if (group >= 1 && group <= 16 && m_nIecPollMode == 0) {
    // Only the quantities of the chosen group answer a group interrogation;
    // a row without a code counts as one of no group.
    const RowTable& rows = m_config.rows;
    for (size_t k = 0; k < rows.size(); ++k) {
      const int rowQuantity = QuantityOfName(rows[k].name);
      const uint8_t code = k < m_config.groupCodes.size() ? m_config.groupCodes[k] : kGroupNone;
      if (rowQuantity >= 0 && static_cast<uint8_t>(code - kGroupNone) != group) present[static_cast<size_t>(rowQuantity)] = 0;
    }
  }
  return present[static_cast<size_t>(q)] == 0;
}

// The edits show a reading or a time anew at every poll. An edit that is
// not opaque has the dialog and the group box behind it painted first,
// every time; these fill their corners themselves with the colour behind
// them, so that a new text repaints its own edit and nothing else. Their
// texts, numbers and times, need no shaping to be laid out.
void CQuenorDlg::PaintEditsOpaque() {
  for (QWidget* w : Controls()) {
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      PaintEditOpaque(edit);
      QFont f = edit->font();
      f.setStyleStrategy(QFont::PreferNoShaping);
      edit->setFont(f);
    }
  }
}

void CQuenorDlg::RefreshColors() {
  if (!IsCreated()) return;
  for (int q = 0; q < kReadingCount; ++q) {
    QLineEdit* edit = Edit(kReadingEditIds[static_cast<size_t>(q)]);
    QPalette p = palette();
    // The panel and the text; the corners outside the panel's rounded
    // frame keep the colour of what lies behind.
    if (IsReadingAbsent(q)) {
      for (auto role : {QPalette::Base, QPalette::Text}) p.setColor(role, Qt::black);
    }
    edit->setPalette(p);
  }
}

void CQuenorDlg::Invalidate() {
  RefreshColors();
  Dialog::Invalidate();
}

void CQuenorDlg::OnCommand(Notification& n) {
  Dialog::OnCommand(n);
  // The group chosen changes which quantities are painted black.
  if (n.id == IDC_GROUP && n.code == CBN_SELCHANGE) Invalidate();
}

// ---- small handlers ------------------------------------------------------------------

void CQuenorDlg::OnBnClickedCode() {
  UpdateData(true);
  const bool units = m_bCode != 0;
  SetDlgItemText(IDC_CODE, units ? "Физ. ед" : "Код");
  for (const GroupCaption& g : kGroupCaptions) SetDlgItemText(g.id, units ? g.units : g.codes);
  UpdateReadings();
  UpdateData(false);
}

void CQuenorDlg::OnBnClickedDefault() {
  UpdateData(true);
  m_strInternal = vqd::FormatFixed(vqd::ParseLeadingDouble(m_strInternal), 6);
  UpdateData(false);
}

void CQuenorDlg::OnSysCommand(unsigned id, intptr_t param) {
  if (ShowAboutBoxOnCommand(id, QuenorAboutTexts(), this)) return;
  Dialog::OnSysCommand(id, param);
}

// Closing the window, its window menu and Esc all stop polling first: the
// port, the connection and the record file are closed before the dialog
// ends.
void CQuenorDlg::OnCancel() {
  OnBnClickedStop();
  Dialog::OnCancel();
}

// The line under the top strip of pop-up statics.
void CQuenorDlg::paintEvent(QPaintEvent* e) {
  {
    // The platform's pixels, grown with the dialog's font as the statics
    // above the line are; the upright part stays beyond the right edge.
    const int x = Units().FromPlatformX(850);
    const int y = Units().FromPlatformY(30);
    QPainter p(this);
    p.drawLine(0, y, x, y);
    p.drawLine(x, y, x, 0);
  }
  Dialog::paintEvent(e);
}
