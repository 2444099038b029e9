#include "panels/dorvane/gui/hexlu_dlg.h"

#include <QAbstractButton>
#include <QIcon>

#include "common/gui/application.h"
#include "common/gui/data_exchange.h"
#include "common/gui/ui_seam.h"
#include "common/gui/win_app.h"

using namespace vqd::gui;

// Resources of a static library are registered by hand: the icons of both
// programs that run this dialog.
static void InitResourcesOfLibrary() {
  Q_INIT_RESOURCE(dorvane);
  Q_INIT_RESOURCE(dorvane40);
}

void InitHexluResources(const dorvane::DisplayProfile& profile) {
  static const bool done = [] {
    InitResourcesOfLibrary();
    return true;
  }();
  (void)done;
  RegisterProgramIcon(QString::fromUtf8(profile.iconResource));
  SetProgramName(QString::fromUtf8(profile.programName));
}

DialogTemplate HexluTemplate(const dorvane::DisplayProfile& profile) {
  DialogTemplate t;
  t.id = IDD_HEXLU_DIALOG;
  t.caption = QString::fromUtf8(profile.caption);
  t.fontName = QStringLiteral("Times New Roman");
  t.fontPt = 10;
  t.cx = 330;
  t.minimizeBox = true;
  // A dialog with one-line screen radios is lower by what they take less.
  const int lower = 18 - profile.screenRadioHeight;
  t.cy = 172 - lower;

  // Left column: the series, the port and the three buttons.
  t.controls.push_back({IDC_SERIES_GROUP, ControlKind::GroupBox, QString::fromUtf8(profile.seriesGroup), 7, 5, 80, 64});
  for (size_t i = 0; i < profile.series.size(); ++i) {
    const dorvane::DisplaySeries& s = profile.series[i];
    t.controls.push_back({s.radioId, ControlKind::Radio, QString::fromUtf8(s.label), 16, 17 + 12 * static_cast<int>(i),
                          64, 10, i == 0 ? unsigned{kGroup} : 0u});
  }
  t.controls.push_back({IDC_PORT_LABEL, ControlKind::Label, QStringLiteral("Порт"), 7, 74, 40, 9});
  t.controls.push_back({IDC_PORT, ControlKind::DropList, {}, 7, 84, 80, 120});
  const int buttonStep = 21 - lower / 2;
  t.controls.push_back({IDC_WRITE, ControlKind::PushButton, QStringLiteral("Запись"), 7, 104, 80, 16});
  t.controls.push_back({IDC_READ, ControlKind::PushButton, QStringLiteral("Чтение"), 7, 104 + buttonStep, 80, 16,
                        profile.readButtonHidden ? unsigned{kHidden} : 0u});
  t.controls.push_back({IDC_TEST, ControlKind::PushButton, QStringLiteral("Тест"), 7, 104 + 2 * buttonStep, 80, 16});

  // Right part: time and count, the screen radios, the eight lines.
  t.controls.push_back({IDC_STATIC, ControlKind::Label, QStringLiteral("Время индикации, с "), 100, 5, 90, 9});
  t.controls.push_back({IDC_TIME, ControlKind::Edit, {}, 100, 16, 40, 13, kNumber});
  t.controls.push_back({IDC_TIME_SPIN, ControlKind::Spin, {}, 140, 16, 10, 13, kAutoBuddy});
  t.controls.push_back({IDC_STATIC, ControlKind::Label, QStringLiteral("Кол-во экранов"), 200, 5, 80, 9});
  t.controls.push_back({IDC_SCREEN_COUNT, ControlKind::Edit, {}, 200, 16, 40, 13, kNumber});
  t.controls.push_back({IDC_SCREEN_COUNT_SPIN, ControlKind::Spin, {}, 240, 16, 10, 13, kAutoBuddy});
  // Screen radios beyond the screens in use are there, hidden.
  for (int s = 0; s < profile.screenRadios; ++s) {
    unsigned flags = kPushLike | (s == 0 ? unsigned{kGroup} : 0u) | (s >= profile.frame.screens ? unsigned{kHidden} : 0u);
    t.controls.push_back({kScreenRadioIds[s], ControlKind::Radio, QStringLiteral("Экран %1").arg(s + 1),
                          100 + 45 * s, 36, 41, profile.screenRadioHeight, flags});
  }
  t.controls.push_back({IDC_DISPLAY_GROUP, ControlKind::GroupBox, QStringLiteral("Дисплей"), 100, 60 - lower, 222, 104});
  for (int line = 0; line < 8; ++line) {
    const int x = line < 4 ? 110 : 216;
    const int y = 72 - lower + 22 * (line % 4);
    t.controls.push_back({IDC_STATIC, ControlKind::Label, QStringLiteral("Строка %1").arg(line + 1), x, y, 60, 9});
    t.controls.push_back({IDC_LINE1 + line, ControlKind::DropList, {}, x, y + 9, 96, 150});
  }
  return t;
}

CHexluDlg::CHexluDlg(QWidget* parent, const dorvane::DisplayProfile& profile)
    : Dialog(HexluTemplate(profile), parent), profile_(profile), listSeries_(profile.startSeries) {
  InitHexluResources(profile_);
  m_hIcon = LoadIcon(IDR_MAINFRAME);
  const int lines = profile_.frame.Lines();
  for (int s = 0; s < profile_.frame.screens; ++s)
    ScreenLineCodes.insert(ScreenLineCodes.end(), profile_.startScreen.begin(), profile_.startScreen.end());
  ScreenLineIndices.resize(static_cast<size_t>(lines));
  for (int k = 0; k < lines; ++k)
    ScreenLineIndices[static_cast<size_t>(k)] = static_cast<int8_t>(ListOfLine(k % 8).IndexOfCode(ScreenLineCodes[static_cast<size_t>(k)]));

  AddMessageMap<CHexluDlg>({
      {IDC_PORT, CBN_SELCHANGE, &CHexluDlg::OnCbnSelchangePort},
      {IDC_WRITE, BN_CLICKED, &CHexluDlg::OnBnClickedWrite},
      {IDC_READ, BN_CLICKED, &CHexluDlg::OnBnClickedRead},
      {IDC_TEST, BN_CLICKED, &CHexluDlg::OnBnClickedTest},
      {IDC_SCREEN1, BN_CLICKED, &CHexluDlg::OnBnClickedScreen1},
      {IDC_SCREEN2, BN_CLICKED, &CHexluDlg::OnBnClickedScreen2},
      {IDC_SCREEN3, BN_CLICKED, &CHexluDlg::OnBnClickedScreen3},
      {IDC_SCREEN4, BN_CLICKED, &CHexluDlg::OnBnClickedScreen4},
      {IDC_LINE1 + 0, CBN_SELCHANGE, &CHexluDlg::OnCbnSelchangeLine1},
      {IDC_LINE1 + 1, CBN_SELCHANGE, &CHexluDlg::OnCbnSelchangeLine2},
      {IDC_LINE1 + 2, CBN_SELCHANGE, &CHexluDlg::OnCbnSelchangeLine3},
      {IDC_LINE1 + 3, CBN_SELCHANGE, &CHexluDlg::OnCbnSelchangeLine4},
      {IDC_LINE1 + 4, CBN_SELCHANGE, &CHexluDlg::OnCbnSelchangeLine5},
      {IDC_LINE1 + 5, CBN_SELCHANGE, &CHexluDlg::OnCbnSelchangeLine6},
      {IDC_LINE1 + 6, CBN_SELCHANGE, &CHexluDlg::OnCbnSelchangeLine7},
      {IDC_LINE1 + 7, CBN_SELCHANGE, &CHexluDlg::OnCbnSelchangeLine8},
      {IDC_SERIES1, BN_CLICKED, &CHexluDlg::OnBnClickedSeries1},
      {IDC_SERIES2, BN_CLICKED, &CHexluDlg::OnBnClickedSeries2},
      {IDC_SCREEN_COUNT, EN_CHANGE, &CHexluDlg::OnEnChangeScreenCount},
  });
  if (profile_.screenRadios >= 5) AddMessageMap<CHexluDlg>({{IDC_SCREEN5, BN_CLICKED, &CHexluDlg::OnBnClickedScreen5}});
  if (profile_.handlerPerSeries) {
    AddMessageMap<CHexluDlg>({
        {IDC_SERIES3, BN_CLICKED, &CHexluDlg::OnBnClickedSeries3},
        {IDC_SERIES4, BN_CLICKED, &CHexluDlg::OnBnClickedSeries4},
    });
  } else {
    AddMessageMap<CHexluDlg>({
        {IDC_SERIES3, BN_CLICKED, &CHexluDlg::OnBnClickedSeries34},
        {IDC_SERIES4, BN_CLICKED, &CHexluDlg::OnBnClickedSeries34},
    });
  }
}

CHexluDlg::~CHexluDlg() = default;

bool CHexluDlg::OnInitDialog() {
  // The base writes the fields from the members first.
  Dialog::OnInitDialog();
  setWindowIcon(m_hIcon);

  // "НЕТ" first and chosen: no port until the engineer picks one.
  m_cbPort->AddString(QStringLiteral("НЕТ"));
  for (int i = 1; i <= 8; ++i) m_cbPort->AddString(QStringLiteral("COM%1").arg(i));
  m_cbPort->SetCurSel(0);
  m_nPortIndex = 0;

  // The first radio of each group checked; the fields written at the end
  // move the series' check to the start series.
  CheckDlgButton(IDC_SERIES1, 1);
  CheckDlgButton(IDC_SCREEN1, 1);

  // No test runs: the button offers to start one.
  SetDlgItemText(IDC_TEST, kTestStart);
  m_bTestIdle = 1;

  // The start series' lists, showing the first screen.
  m_nScreen = 0;
  m_nSeries = profile_.startSeries;
  FillLineLists(profile_.startSeries);

  // The up-downs stay within what the units take.
  m_spinTime->SetRange(1, profile_.maxTimeS);
  m_spinScreenCount->SetRange(1, profile_.frame.screens);

  // Every screen in use, each shown for the shortest time; the screen
  // radios start out adjusted to that count.
  m_nTime = 1;
  m_nScreenCount = profile_.frame.screens;
  m_nPrevScreenCount = profile_.frame.screens;
  UpdateData(false);
  return true;
}

void CHexluDlg::DoDataExchange(DataExchange& dx) {
  Dialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_PORT, m_cbPort);
  DDX_Control(dx, IDC_SERIES1, m_rbSeries);
  DDX_Radio(dx, IDC_SERIES1, m_nSeries);
  DDX_Control(dx, IDC_TEST, m_btnTest);
  DDX_Control(dx, IDC_SCREEN1, m_rbScreen);
  DDX_Radio(dx, IDC_SCREEN1, m_nScreen);
  for (int line = 0; line < 8; ++line) DDX_Control(dx, IDC_LINE1 + line, m_cbLine[line]);
  DDX_Text(dx, IDC_TIME, m_nTime);
  DDV_MinMaxInt(dx, m_nTime, 1, profile_.maxTimeS);
  DDX_Control(dx, IDC_TIME_SPIN, m_spinTime);
  DDX_Control(dx, IDC_WRITE, m_btnWrite);
  DDX_Control(dx, IDC_READ, m_btnRead);
  DDX_Control(dx, IDC_SCREEN_COUNT_SPIN, m_spinScreenCount);
  DDX_Text(dx, IDC_SCREEN_COUNT, m_nScreenCount);
  DDV_MinMaxInt(dx, m_nScreenCount, 1, profile_.frame.screens);
}

// Enter reads the fields and nothing else: the dialog stays open.
void CHexluDlg::OnOK() { UpdateData(true); }

int CHexluDlg::ShowError(const char* text) { return MessageBox(text, kErrorCaption, MB_OK | MB_ICONEXCLAMATION); }
