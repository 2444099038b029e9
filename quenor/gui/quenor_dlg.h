// CQuenorDlg: Quenor's main dialog (template 102, "Quenor"). It owns all of
// the program's state for the whole run: the loaded configuration, the
// serial link and the TCP connection, the poll state, the readings and the
// record file, and the four settings pop-ups.
//
// The class is defined over several files:
//   quenor_dlg.cpp        template 102, construction, OnInitDialog, data
//                         exchange, protocol controls, address, colours,
//                         code toggle, Enter, painting, window menu, close
//   quenor_dlg_config.cpp the configuration taken over into the dialog,
//                         the line settings, the pop-ups' placement
//   quenor_dlg_poll.cpp   Start, the poll timer, Stop, the recorder
//   quenor_dlg_iec.cpp    the cycle's IEC 60870-5-101/104 steps, the
//                         IEC-104 worker's hand-over, the clock and delay
//                         buttons
//
// What goes over the wire is the pollers' (quenor/core/poller.h), one per
// protocol; the dialog runs the cycle with them and shows what they report.
#pragma once

#include <QIcon>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/core/stream.h"
#include "common/gui/dialog.h"
#include "quenor/core/iec101_link.h"
#include "quenor/core/iec104_client.h"
#include "quenor/core/modbus_link.h"
#include "quenor/core/monitor_config.h"
#include "quenor/core/poll_plan.h"
#include "quenor/core/poll_protocol.h"
#include "quenor/core/poller.h"
#include "quenor/core/readings.h"
#include "quenor/core/recorder.h"
#include "quenor/gui/resource.h"

class CRS485Dlg;
class CNomDlg;
class IEC_Property;
class COpenFile;
class CQuenorPopup;

vqd::gui::DialogTemplate QuenorTemplate();

// The reading edits of the quantities 0..37, in the order of the quantity
// keys (the record columns and the colours follow it).
extern const std::array<int, quenor::kReadingCount> kReadingEditIds;

// Texts of the dialog.
inline constexpr char kCaption[] = "Quenor";
inline constexpr char kDefaultDuration[] = "00 : 00 : 15";
inline constexpr char kZeroDuration[] = "00 : 00 : 00";

// Waits of the cycle, ms.
inline constexpr int64_t kPortSettleMs = 100;      // after opening the port
inline constexpr int64_t kConnectTimeoutMs = 10000;
inline constexpr int64_t kStopReadWaitMs = 500;    // Stop's last read of the connection
inline constexpr int64_t kRecordTickMs = 500;

class CQuenorDlg : public vqd::gui::Dialog {
 public:
  explicit CQuenorDlg(QWidget* parent = nullptr);
  ~CQuenorDlg() override;

  // ---- the configuration: rows, divisors, groups, line texts, IEC sizes,
  // nominal values and scale factors, present quantities. Loading a file
  // fills it and then calls ShowLoadedConfig().
  quenor::MonitorConfig m_config;
  bool m_bFileDialogOpen = false;

  // ---- readings and their texts
  quenor::Readings m_readings;
  std::array<std::string, quenor::kReadingCount> m_strReadings;  // the reading edits
  std::string m_strI1, m_strI2;                                 // hidden 1087, 1089
  std::array<std::string, 5> m_strHiddenPower;                  // hidden 1077..1086
  std::array<std::string, 3> m_strCos;                          // hidden 1102..1106, never written

  // ---- fields
  uint16_t m_nDeviceAddress = 1;   // the address used on the wire
  uint32_t m_nAddressEdit = 1;     // edit 1142
  uint32_t m_nPollPeriod = 500;    // edit 1090, ms
  uint32_t m_nMinPollPeriod = 150; // hidden edit 1091, ms
  std::string m_strDuration = kDefaultDuration;   // edit 1092
  std::string m_strRemaining = kZeroDuration;     // edit 1093
  int m_bRecordTime = 0;           // check 1118
  int m_bSave = 0;                 // check 1097
  int m_bCode = 0;                 // check 1114: ticked shows physical units
  int m_nIecPollMode = -1;         // radios 1132..1134 (IecPollMode)
  int m_nFcb = -1;                 // hidden radios 1136, 1137
  std::string m_strDeviceTime;     // edit 1096
  std::string m_strPcTime;         // edit 1099
  std::string m_strAsdu;           // edit 1098
  std::string m_strDelay;          // edit 1139
  uint32_t m_nRequests = 0;        // hidden 1051
  uint32_t m_nAnswers = 0;         // hidden 1052
  std::string m_strInternal;       // the text that Enter rewrites
  QIcon m_hIcon;                   // icon 128

  // ---- the links
  quenor::SerialLink m_port;                      // port name "НЕТ" for none
  // The MODBUS TCP connection, or the IEC-104 one until the worker takes it
  // over; none when empty.
  std::unique_ptr<vqd::StreamBackend> m_socket;
  // IEC-101: the link's reception holds the values, row flags, new-data
  // flag, device time words, type, cause, last IOA and the ASDU counter of
  // the cycle.
  quenor::Iec101Link m_iec101;

  // ---- poll state
  bool m_bPolling = false;
  quenor::RequestPlan m_plan;
  uint32_t m_nLastRegister = 0;
  std::vector<uint32_t> BlockStarts;
  std::vector<uint8_t> AnswerAccumulator;
  bool m_bFirstAnswer = false;
  bool m_bFlagsPrepared = false;
  uint8_t m_nCause = 5;            // cause of transmission of the last IEC answer
  std::string m_strRequestTime;    // UTC time of the latest request
  // Complete passes decoded since the dialog was made; passObserver runs
  // after each one (the benchmark times them).
  uint64_t m_nPasses = 0;
  std::function<void()> passObserver;

  // ---- recorder
  quenor::MeasurementRecordFile m_recordFile;
  quenor::RecordCountdown m_countdown;

  // ---- control objects attached by DoDataExchange
  vqd::gui::ComboBox* m_cbGroup = nullptr;          // 1127
  vqd::gui::ComboBox* m_cbProtocol = nullptr;       // 1141
  vqd::gui::UpDownCtrl* m_spinAddress = nullptr;    // 1143
  vqd::gui::IpAddressCtrl* m_ipAddress = nullptr;   // 1144

  // ---- the pop-ups, made at their first opening and kept
  std::unique_ptr<COpenFile> m_pOpenFile;
  std::unique_ptr<CRS485Dlg> m_pRs485;
  std::unique_ptr<IEC_Property> m_pIecProperty;
  std::unique_ptr<CNomDlg> m_pNominal;

  // ---- IEC-104: the worker with the connection. Its read-mode planner
  // works on m_plan, BlockStarts and m_nLastRegister under the client's
  // lock; while it runs the poll tick plans nothing and its poller takes
  // that lock to set m_nLastRegister. Declared after everything it uses,
  // so that nothing of it is gone before it (the destructor stops it first
  // all the same).
  quenor::Iec104Client m_iec104;
  // Counts the worker's runs; what a worker posted to the GUI thread is
  // dropped once its run has been stopped.
  uint64_t m_nWorkerRun = 0;
  // One poller per protocol, on the links above; the worker uses none.
  quenor::Pollers m_pollers{{m_port, m_socket, m_iec101, m_iec104}};

  // ---- overrides of the dialog
  bool OnInitDialog() override;
  void DoDataExchange(vqd::gui::DataExchange& dx) override;
  void OnOK() override {}
  void OnCancel() override;
  void OnTimer(int id) override;
  void OnSysCommand(unsigned id, intptr_t param) override;
  void OnCommand(vqd::gui::Notification& n) override;
  void Invalidate() override;
  QIcon OnQueryDragIcon() const { return m_hIcon; }

  // ---- handlers of the message map
  void OnBnClickedStart();
  void OnBnClickedStop();
  void OnBnClickedSyncClock();
  void OnBnClickedDelay();
  void OnBnClickedCode();
  void OnBnClickedRecordTime();
  void OnBnClickedDefault();
  void OnStnClickedFile();
  void OnStnClickedRs485();
  void OnStnClickedIec101();
  void OnStnClickedNominal();
  void OnCbnSelchangeProtocol();
  void OnEnKillfocusAddress();
  // The device address from the address edit's value, cut to what the
  // protocol carries; the edit then shows the address used.
  void TakeDeviceAddress();

  // ---- the protocol's controls
  // The protocol combo's index; kPollNone without a selection.
  int PollProtocol() const;
  void UpdateProtocolControls();
  void EnableIecModeButtons(bool enable);

  // ---- the configuration
  // Takes a configuration file's name and state over into the controls, the
  // line and the window caption; what loading a file ends with.
  void ShowLoadedConfig();
  // The final steps after a file dialog (also after a cancelled one): the
  // present quantities and the window caption.
  void FinishConfigLoading();
  // Reads the configuration file at path into m_config; false when it
  // could not be read (the reason has been shown).
  bool LoadConfigFile(const std::string& path);
  // The line texts from a line-mode byte, applied to the port.
  void ApplyLineModeByte(uint8_t mode);
  // baud + "," + parity + "," + data bits + "," + stop bits.
  std::string ModeText() const;
  // The rows' minimum poll period for the stored baud text, and the poll
  // period raised to it; nothing changes without a baud rate.
  void UpdateMinimumPollPeriod();

  // ---- readings
  void ResetReadings();
  void UpdateReadings();
  // Whether the reading of quantity q is painted black now.
  bool IsReadingAbsent(int q) const;

  // ---- pop-ups
  // Places the pop-up x and y pixels (the platform's, grown with the
  // dialog's font) from the top-left corner of the main window and shows
  // it (made at its first use, reloaded afterwards).
  void ShowPopup(int x, int y, CQuenorPopup& popup);
  // Closes every open pop-up (Start does, as polling begins).
  void ClosePopups();

  // ---- the poll cycle
  void OnPollTimer();
  void OnRecordTimer();
  // Sends the request of m_plan in the protocol's framing.
  void SendRequest(int protocol);
  // The exchange in hand, for the pollers.
  quenor::PollRequest Request() const;
  // Closes the port, the connection and the record file; ends a worker.
  void ReleasePollResources();

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  void RefreshColors();
  void PaintEditsOpaque();
  bool OpenSerialPort(int protocol);
  // "Не выбран COM порт", or "Не могу открыть " and the port's name.
  std::string PortFailureText() const;
  bool ConnectSocket(int protocol);
  void CloseSocket();
  quenor::ReplyStatus ReceiveAnswer(int protocol, std::vector<uint8_t>& answer);
  // Start's first exchange on the open port or connection; false when it
  // failed (polling has been stopped).
  bool BeginExchange(int protocol);
  void TakeAnswer(int protocol, std::vector<uint8_t>& answer);
  void CreateRecordFile();
  void WriteRecordLine();
  std::string NowText() const;

  // ---- IEC 60870-5-101/104, the clock and the delay (quenor_dlg_iec.cpp)
  // Start's IEC steps before the port or the connection is opened.
  void PrepareIecPolling(int protocol);
  // What an IEC answer told: its cause, its last data type, the device
  // time and the PC time shown.
  void TakeIecFacts(const quenor::IecAnswerFacts& facts);
  // The IEC-104 worker's setup for a new run: the dialog's planner for the
  // read mode and its hooks for the run.
  quenor::Iec104Setup Iec104WorkerSetup();
  // Ends the IEC-104 worker and closes its connection.
  void StopIec104Worker();
  // Whether Start runs the poll timer (not for IEC-104 in link-level mode).
  bool PollTimerRuns(int protocol) const;
  // The IEC poll mode of the radios (link-level when none is set) and the
  // interrogation group of the combo.
  quenor::IecPollMode IecMode() const;
  uint8_t IecGroup() const;
  quenor::Iec101Settings MakeIecSettings() const;
  // The tick's IEC device time: the edit's text and the readings' time
  // words from the time words of the link or the worker's batch.
  void ShowIecDeviceTime(uint16_t timeWordA, uint16_t timeWordB);
  // The worker's hooks for one run: what they report reaches the GUI
  // thread as a posted call that is dropped when the run has ended.
  void SetIec104Hooks(uint64_t run);
  void PostForRun(uint64_t run, std::function<void()> fn);
  // The serial port is needed and not open: its message, and the dialog
  // shows polling stopped.
  bool PortClosedForExchange();
  // The poll timer stopped and one poll period waited: the device has answered the
  // last request before a clock or delay exchange.
  void SuspendPolling();
  // Stop, then the text (none when empty) with the caption "Ошибка".
  void StopAndTell(const std::string& text);
  // After it: the failure's text after Stop, then Start again, except where
  // nothing resumes polling.
  struct Iec101ExchangeTexts {
    const char* linkStatus;
    bool resumeAfterLinkStatus;
    const char* linkReset;
  };
  void EndIec101Exchange(const quenor::IecExchangeOutcome& o, const Iec101ExchangeTexts& texts);
};
