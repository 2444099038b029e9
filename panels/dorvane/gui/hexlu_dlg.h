// CHexluDlg: the main dialog (template 102) of Dorvane and of Dorvane40.
// The engineer picks the device series (which limits the quantities
// offered), a screen, the quantity of each of its eight lines, the
// indication time and the number of screens in use; the dialog writes that
// layout to a display unit, reads it back and drives the unit with a test
// stream.
//
// Everything bound to a display series comes from its
// dorvane::DisplayProfile: the series radios and their lists, the screens
// and their radios, the start layout, the frames, the line settings, how
// the port is used and the test frame. Dorvane runs it with the VQD
// series' profile, Dorvane40 with the QMX40 series' one.
//
// The class is defined over three files:
//   hexlu_dlg.cpp           template 102, construction, OnInitDialog, data
//                           exchange, Enter
//   hexlu_dlg_layout.cpp    series, screens, lines and screen count
//   hexlu_dlg_protocol.cpp  port choice, write, read, test stream
#pragma once

#include <QIcon>

#include <cstdint>
#include <string>
#include <vector>

#include "common/core/serial_link.h"
#include "common/gui/dialog.h"
#include "panels/dorvane/core/display_profile.h"
#include "panels/dorvane/gui/resource.h"

class QAbstractButton;

vqd::gui::DialogTemplate HexluTemplate(const dorvane::DisplayProfile& profile);

// The program's resources (icon, the framework's texts and name) for a
// profile; done before a dialog is built.
void InitHexluResources(const dorvane::DisplayProfile& profile);

// Message texts of the dialog's own failures (caption "Error!").
inline constexpr char kErrorCaption[] = "Error!";
inline constexpr char kMsgNoPort[] = "Не выбран порт";
inline constexpr char kMsgOpenFailed[] = "Ошибка открытия порта";
inline constexpr char kMsgNoData[] = "Нет данных";
inline constexpr char kTestStart[] = "Старт тест";
inline constexpr char kTestStop[] = "Стоп тест";

// Waits of the transactions, ms.
inline constexpr int64_t kWriteWaitMs = 500;
inline constexpr int64_t kReadReplyWaitMs = 1000;
inline constexpr int64_t kReadCloseWaitMs = 100;
inline constexpr int64_t kTestFirstTickMs = 500;
inline constexpr int64_t kTestOpenWaitMs = 100;
inline constexpr int64_t kTestSendWaitMs = 100;
inline constexpr int64_t kTestNextTickMs = 100;
// The test stream on a port kept open: one frame per tick of this period.
inline constexpr int64_t kKeptPortTestPeriodMs = 300;
// The longest the port's closing waits for a frame to leave whole.
inline constexpr int64_t kDrainLimitMs = 1000;
inline constexpr int kTestTimer = 1;

class CHexluDlg : public vqd::gui::Dialog {
 public:
  explicit CHexluDlg(QWidget* parent = nullptr, const dorvane::DisplayProfile& profile = dorvane::VqdDisplayProfile());
  explicit CHexluDlg(const dorvane::DisplayProfile& profile, QWidget* parent = nullptr) : CHexluDlg(parent, profile) {}
  ~CHexluDlg() override;

  const dorvane::DisplayProfile& Profile() const { return profile_; }

  // ---- the layout: one code and one list index per line, screen by screen
  std::vector<panels::DisplayQuantityCode> ScreenLineCodes;
  std::vector<int8_t> ScreenLineIndices;

  // ---- fields
  int m_nSeries = 0;           // radio group 1006: index into the profile's series
  int m_nScreen = 0;           // radio group 1011: current screen, 0-based
  int m_nTime = 0;             // edit 1030
  int m_nScreenCount = 0;      // edit 1032
  int m_nPrevScreenCount = 0;  // the count the screen radios were last adjusted to
  QIcon m_hIcon;               // icon 128

  // ---- port and transfer
  int m_nPortIndex = 0;          // 0 no port, 1..8 COM1..COM8; with a port kept open also "it is open"
  std::string m_strPortName;     // the name opened
  vqd::SerialLink m_port;        // the port handle: open only inside a transaction, or kept open from the choice
  int m_nLastError = 0;          // reason of a failed open (kept, never shown)
  size_t m_nQueued = 0;          // received bytes waiting in the driver
  std::vector<uint8_t> Frame;    // the frame being sent; the test frame while a test runs
  std::vector<uint8_t> Reply;    // the bytes of the last read reply
  uint8_t m_bTestIdle = 1;       // 1 idle ("Старт тест"), 0 running ("Стоп тест")

  // ---- control objects attached by DoDataExchange
  vqd::gui::ComboBox* m_cbPort = nullptr;            // 1001
  QAbstractButton* m_rbSeries = nullptr;             // 1006
  QAbstractButton* m_btnTest = nullptr;              // 1004
  QAbstractButton* m_rbScreen = nullptr;             // 1011
  vqd::gui::ComboBox* m_cbLine[8] = {};              // 1014..1021
  vqd::gui::UpDownCtrl* m_spinTime = nullptr;        // 1031
  QAbstractButton* m_btnWrite = nullptr;             // 1002
  QAbstractButton* m_btnRead = nullptr;              // 1003
  vqd::gui::UpDownCtrl* m_spinScreenCount = nullptr; // 1033

  // ---- overrides of the dialog
  bool OnInitDialog() override;
  void DoDataExchange(vqd::gui::DataExchange& dx) override;
  void OnOK() override;
  void OnTimer(int id) override;
  // Closes a port kept open.
  void OnDestroy() override;
  QIcon OnQueryDragIcon() const { return m_hIcon; }

  // ---- handlers of the message map
  void OnCbnSelchangePort();
  void OnBnClickedWrite();
  void OnBnClickedRead();
  void OnBnClickedTest();
  void OnBnClickedScreen1() { ShowScreen(0); }
  void OnBnClickedScreen2() { ShowScreen(1); }
  void OnBnClickedScreen3() { ShowScreen(2); }
  void OnBnClickedScreen4() { ShowScreen(3); }
  void OnBnClickedScreen5() { ShowScreen(4); }
  void OnCbnSelchangeLine1() { OnLineChosen(0); }
  void OnCbnSelchangeLine2() { OnLineChosen(1); }
  void OnCbnSelchangeLine3() { OnLineChosen(2); }
  void OnCbnSelchangeLine4() { OnLineChosen(3); }
  void OnCbnSelchangeLine5() { OnLineChosen(4); }
  void OnCbnSelchangeLine6() { OnLineChosen(5); }
  void OnCbnSelchangeLine7() { OnLineChosen(6); }
  void OnCbnSelchangeLine8() { OnLineChosen(7); }
  void OnBnClickedSeries1() { ChooseSeries(0, 0); }
  void OnBnClickedSeries2() { ChooseSeries(1, 1); }
  void OnBnClickedSeries3() { ChooseSeries(2, 2); }
  void OnBnClickedSeries4() { ChooseSeries(3, 3); }
  // The third and the fourth radio when they share one handler: the fourth
  // series' lists for both.
  void OnBnClickedSeries34() { ChooseSeries(IsDlgButtonChecked(IDC_SERIES3) ? 2 : 3, 3); }
  void OnEnChangeScreenCount();

  // ---- the protocol
  // Opens the chosen port and sets its line; afterwards the chosen port
  // index is above 0 exactly when the port is open.
  void OpenPort();
  // The port a transaction works on: opened now (per transaction), or the
  // one kept open. false when there is none (its message has been shown).
  bool PortForTransaction();
  // Starts one write of the frame on the open port; not waited for.
  void SendFrame(const std::vector<uint8_t>& frame);
  // Lets what was sent leave the line, then closes the port.
  void ClosePort();
  // Takes a read reply over into the layout and the fields.
  void ParseReadReply();

 private:
  // The user chose the series of radio `series` (0-based): it is the
  // series from now on, so that writing the fields back (after a read)
  // keeps its radio checked and a test sends its frame; the line combos
  // take the lists of `lists`.
  void ChooseSeries(int series, int lists);
  // Empties the eight line combos, fills them with the series' share of
  // its two lists (emptying the layout when it is held as list indices) and
  // shows the current screen again.
  void FillLineLists(int seriesIndex);
  bool KeepsPortOpen() const { return profile_.portUse == dorvane::PortUse::KeptOpen; }
  // Shows screen (0-based) in the eight combos and makes it current.
  void ShowScreen(int screen);
  void OnLineChosen(int line);
  // The screen radios after a read: the first `count` enabled, the others
  // disabled; a count above the screens changes nothing.
  void EnableScreensForCount(int count);
  void EndTest();
  int ShowError(const char* text);
  // The list that the combo of line (0..7) holds: that of the series whose
  // lists the combos were last filled with.
  const dorvane::QuantityList& ListOfLine(int line) const;

  const dorvane::DisplayProfile& profile_;
  int listSeries_;  // the series whose lists the line combos hold
};
