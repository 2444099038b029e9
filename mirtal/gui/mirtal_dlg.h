// CMirtalDlg: Mirtal's main dialog (template 102, "Mirtal 4"). It owns all
// of the program's state for the whole run: the register list and its
// templates, the settings of the transducer's two ports and of its Ethernet
// port, the scaling data, the PC serial port, the configuration image and
// the transaction flags.
//
// The class is defined over several files so that the work on its parts
// stays apart:
//   mirtal_dlg_init.cpp      construction, template 102, OnInitDialog
//   mirtal_dlg_ddx.cpp       DoDataExchange
//   mirtal_dlg_handlers.cpp  small handlers: OK, default button, PC port,
//                            spin steps, window menu, list notifications
//   mirtal_dlg_ports.cpp     device port and protocol settings
//   mirtal_dlg_registers.cpp register list, table operations, columns 5..9
//   mirtal_dlg_service.cpp   requests of the service protocol
//   mirtal_dlg_transactions.cpp  read, verify, write, clock and OnTimer
//   mirtal_dlg_image.cpp     the configuration image to and from the dialog
//   mirtal_dlg_config.cpp    the configuration as plain values and back
//   mirtal_dlg_files.cpp     the configuration file: save and open
//   new_adr_dlg.cpp          the register properties dialog (CNewAdrDlg)
//   passwor_dlg.cpp          the password dialog (PassworDlg)
#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/core/registry.h"
#include "common/core/serial_link.h"
#include "common/gui/dialog.h"
#include "mirtal/core/configuration.h"
#include "mirtal/core/device_image.h"
#include "mirtal/core/register_tables.h"
#include "mirtal/core/scale_table.h"
#include "mirtal/core/service_protocol.h"
#include "mirtal/gui/resource.h"

class QLineEdit;

vqd::gui::DialogTemplate MirtalTemplate();

// Where the last PC port is remembered (HKEY_CURRENT_USER).
inline constexpr char kPortRegistryKey[] = "Software\\MirtalParam";
inline constexpr char kPortRegistryValue[] = "COM port";
// The value is read into a buffer of this many characters, the terminator
// included: a longer value counts as unreadable.
inline constexpr size_t kPortValueChars = 10;

// The register list's columns: heading and width rule (width = per-char
// width x heading length in characters + extra).
struct RegisterListColumn {
  const char* heading;
  int perChar;
  int extra;
};
inline constexpr RegisterListColumn kRegisterListColumns[] = {
    {"Имя регистра", 23, 0}, {"Адрес", 9, 20},      {"Байт", 10, 0},      {"K1,K2,K3", 6, 10},
    {"ID гр.", 5, 10},       {"Уставка < ", 6, 10}, {"Уставка > ", 6, 10}, {"Ном. знач", 6, 10},
    {"Ед. изм", 6, 10},      {"Реверс", 6, 15},
};

// The last step of an address spin: which spin, its position before the
// step and the step (+1 or -1).
struct SpinStepRecord {
  int spinId = 0;
  int position = 0;
  int delta = 0;
};

class CMirtalDlg : public vqd::gui::Dialog, public mirtal::ServiceModeHost {
 public:
  explicit CMirtalDlg(QWidget* parent = nullptr);
  ~CMirtalDlg() override;

  // ---- members, in the order of the class's declaration. Each starts with
  // the value the dialog opens with (OnInitDialog sets up the controls);
  // those a configuration also holds start with its defaults
  // (mirtal/core/configuration.h).
  QColor m_crText;          // normal text colour of the register list
  QColor m_crFourWireOnly;  // four-wire-only rows in a three-wire network
  int m_nProgressPos = 0;
  int m_nProgressStep = 0;
  bool m_bExcludePfDpf = false;        // check 1081
  vqd::RegistryKey m_regKey;           // open only inside the PC-port code
  QFont m_hDialogFont;
  bool m_bWriting = false;
  bool m_bRetried = false;
  bool m_bClockSync = false;
  std::fstream m_configFile;           // the configuration file
  std::string m_strFileText;
  std::vector<uint8_t> ImageBuffer;
  int m_fileError = 0;                 // the configuration file's error
  std::string m_strFileError;
  int m_nModel = 0;
  bool m_bMappedModel = false;
  uint8_t m_nWiring = mirtal::kWiringFourWire;
  uint8_t m_nProtocol1 = vqd::kProtocolModbusAscii;
  uint8_t m_nProtocol2 = vqd::kProtocolExtDev;
  uint8_t m_nAsduAddressSize = mirtal::kDefaultAsduAddressSize;
  uint8_t m_nIoaSize = mirtal::kDefaultIoaSize;
  uint8_t m_nCotSize = mirtal::kDefaultCotSize;
  uint8_t m_nIecOptions = 0;
  std::vector<uint8_t> FrameBuffer;
  std::string m_strPort;
  // The register map: Registers.templates are the register templates
  // (RegisterTemplates, four texts per row), Registers.hiddenFlags the row
  // hidden flags (RowHiddenFlags), Registers.list the rows of the register
  // list 1027, which ShowRegisterList() mirrors into the control.
  mirtal::RegisterModel Registers;
  vqd::SerialLink m_port;              // the PC port, closed between transactions
  bool m_bInitDone = false;
  // Controls that the other parts enable, hide or relabel, taken by
  // OnInitDialog (id -> control).
  std::vector<std::pair<int, QWidget*>> m_controlPointers;
  uint8_t m_nAsduType = mirtal::kDefaultAsduType;
  std::optional<SpinStepRecord> m_lastSpinStep;
  // Port and protocol handlers running now; while one runs (its message box
  // takes the focus), a ratio edit's loss of focus is not a finished edit.
  int m_nPortHandlersRunning = 0;
  bool m_bVerify = false;
  bool m_bLegacyDevice = false;
  bool m_bExtendedProtocol = false;
  uint8_t NominalPresetIndex = 0;
  // All zero, as many as a mapped model has, until a device or a file
  // gives others.
  std::vector<uint8_t> ScaleRecords = std::vector<uint8_t>(mirtal::kInitialScaleRecordsSize, 0);
  std::vector<uint8_t> RatioBlock;
  std::vector<uint16_t> SetpointWords;
  std::vector<uint8_t> ReverseFlags;
  bool m_bServiceSession = false;

  // Control objects attached by DoDataExchange.
  vqd::gui::ComboBox* m_cbAsduType = nullptr;         // 1034
  vqd::gui::ComboBox* m_cbCotSize = nullptr;          // 1033
  vqd::gui::ComboBox* m_cbIoaSize = nullptr;          // 1032
  vqd::gui::ComboBox* m_cbProtocol1 = nullptr;        // 1029
  vqd::gui::ComboBox* m_cbAsduAddressSize = nullptr;  // 1031
  vqd::gui::UpDownCtrl* m_spinCellSize = nullptr;     // 1036
  vqd::gui::ListView* m_list = nullptr;               // 1027
  vqd::gui::ProgressCtrl* m_progress = nullptr;       // 1024
  vqd::gui::ComboBox* m_cbStopBits1 = nullptr;        // 1021
  vqd::gui::ComboBox* m_cbComPort = nullptr;          // 1023
  vqd::gui::ComboBox* m_cbParity1 = nullptr;          // 1019
  vqd::gui::ComboBox* m_cbBaud1 = nullptr;            // 1017
  vqd::gui::UpDownCtrl* m_spinAddress1 = nullptr;     // 1011
  QLineEdit* m_editRatio[6] = {};                     // 1046..1051
  vqd::gui::ComboBox* m_cbBaud2 = nullptr;            // 1039
  vqd::gui::ComboBox* m_cbStopBits2 = nullptr;        // 1054
  vqd::gui::ComboBox* m_cbParity2 = nullptr;          // 1052
  vqd::gui::ComboBox* m_cbProtocol2 = nullptr;        // 1055
  QLineEdit* m_editAddress2 = nullptr;                // 1057
  vqd::gui::UpDownCtrl* m_spinAddress2 = nullptr;     // 1058

  // Values exchanged with the controls.
  int m_nTransferMode = -1;       // radios 1014/1015: 0 ASCII, 1 RTU (port 1's line decoder sets it)
  std::string m_strConfigFileName;  // 1028
  uint8_t m_nCellSize = mirtal::kDefaultCellSize;               // 1004
  uint32_t m_nCyclicPeriod = mirtal::kDefaultCyclicPeriodMs;    // 1075
  uint32_t m_nTcpPort = mirtal::kDefaultTcpPort;                // 1078
  int m_nWiringRadio = -1;        // radios 1037/1038
  uint32_t m_nAddress1 = mirtal::kDefaultAddress1;              // 1012
  bool m_bE5Fc0 = false;          // 1041
  bool m_bE5Fc11 = false;         // 1042
  bool m_bE5Fc9 = false;          // 1043
  bool m_bCyclic = false;         // 1074
  bool m_bReturnAsdu = mirtal::kDefaultReturnAsdu;             // 1045
  uint32_t m_nAddress2 = mirtal::kDefaultAddress2;              // 1057

  QIcon m_hIcon;                  // icon 128
  bool m_bPasswordSent = false;
  std::string m_strPassword;
  vqd::gui::IpAddressCtrl* m_ipAddress = nullptr;  // 1071
  vqd::gui::IpAddressCtrl* m_ipMask = nullptr;     // 1072
  vqd::gui::IpAddressCtrl* m_ipGateway = nullptr;  // 1073
  bool m_bEthernet = false;

  // ---- overrides of the dialog
  bool OnInitDialog() override;
  void DoDataExchange(vqd::gui::DataExchange& dx) override;
  void OnOK() override;
  void OnSysCommand(unsigned id, intptr_t param) override;
  void OnTimer(int id) override;
  void OnNotify(vqd::gui::Notification& n) override;
  QIcon OnQueryDragIcon() const { return m_hIcon; }

  // ---- mirtal::ServiceModeHost
  void SetEthernet(bool ethernet) override { m_bEthernet = ethernet; }
  void EnableIpControls(bool enable) override;
  void ResetPortControls() override;
  void FillProtocolCombos() override;

  // ---- handlers of the message map
  void OnBnClickedWrite();
  void OnCbnSelchangeComPort();
  void OnBnClickedRead();
  void OnBnClickedOpen();
  void OnBnClickedSave();
  void OnNMDblclkList(vqd::gui::Notification& n);
  void OnBnClickedThreeWire();
  void OnBnClickedFourWire();
  void OnEnChangeCellSize();
  void OnEnChangePort1Address();
  void OnCbnSelchangeAsduAddressSize();
  void OnCbnSelchangeProtocol1();
  void OnCbnSelchangeIoaSize();
  void OnCbnSelchangeCotSize();
  void OnDeltaposAddressSpin(vqd::gui::Notification& n);
  void OnBnClickedVerify();
  void OnBnClickedSyncClock();
  void OnCbnSelchangePort1Baud();
  void OnEnKillfocusVoltageRatio();
  void OnEnKillfocusCurrentRatio();
  void OnLvnItemchangedList(vqd::gui::Notification& n);
  void OnEnChangePort2Address();
  void OnCbnSelchangeProtocol2();
  void OnCbnSelchangePort2Baud();
  void OnBnClickedDefault();
  void OnCbnSetfocusAsduType();
  void OnBnClickedExcludePfDpf();

  // ---- service protocol
  // Sends the identify request (function 0x64 with the device ID) in the
  // framing m_bServiceSession selects and starts the reply timer.
  void SendIdentifyRequest();

  // ---- port settings
  void DecodePort1Mode(uint8_t mode);
  void DecodePort2Mode(uint8_t mode);
  uint8_t EncodePort1Mode();
  uint8_t EncodePort2Mode();
  void UpdateProtocolControls();
  void ApplyIec101Defaults(bool recompute);
  void IecOptionsToChecks();
  uint8_t ChecksToIecOptions();

  // ---- register list and table operations
  void RefreshSetpointColumns();
  std::string GetRowUnitText(int row);
  bool BuildRegisterTable(unsigned model);
  void RestoreTemplateRows(bool setMode);
  bool RemoveTmdRow();
  void InsertTmdRow();
  void UpdateExcludePfCheck();
  bool ExcludePfDpfRows();
  bool IncludePfDpfRows();
  // Mapped models: sets a column of the list row that shows the template
  // row (in the model and in the control); other template rows are ignored.
  void SetRowFieldText(int templateRow, int column, const std::string& text);
  bool RecomputeScaleTable();
  // Mirrors Registers.list into list control 1027: all ten columns, the
  // item data (1 for four-wire-only quantities) and the selection.
  void ShowRegisterList();
  // Takes the list control's selection into Registers.list.
  void TakeListSelection();
  // Runs the register properties dialog (CNewAdrDlg) for the selected row;
  // its result.
  virtual int RunRegisterPropertiesDialog();
  // Whether a port uses "ExtDev"; enables the ratio edits and their labels
  // for it; shows RatioBlock in the six ratio edits.
  bool ExtDevSelected() const;
  void ShowRatioControls(bool extDev);
  void ShowRatioEdits();

  // The remembered PC port: reads it from the registry into m_strPort, or
  // stores "COM1" when there is none.
  void LoadRememberedPort();

  // ---- transactions with the transducer (mirtal_dlg_transactions.cpp)
  // The dialog's timers: the reply time-out (one shot), the progress tick
  // and the hold of the service mode.
  static constexpr int kReplyTimer = 1;
  static constexpr int kProgressTimer = 2;
  static constexpr int kServiceModeTimer = 3;
  // The reply evaluation is repeating a request after a reply with a bad
  // start: the handler it calls goes on with the same transaction.
  bool m_bRepeatingRequest = false;
  // Opens m_strPort when the port is closed; false (with the message) when
  // it cannot.
  bool OpenTransactionPort();
  // Wakes the transducer, at most twice; true in service mode (the session
  // flags are set), false after falling back to MODBUS ASCII.
  bool EnterServiceSession();
  // The write's password probe and, when the transducer asks for it, the
  // password dialog; true when the write goes on.
  bool ProbePassword();
  // Verify, write and the clock go out on what the fields show: the fields
  // are taken and checked before the port is opened. A field that fails
  // its check gets the framework's prompt and the focus, and nothing
  // starts; false then. A repeated request goes on with the fields its
  // transaction took.
  bool FieldsTaken();
  // "Идет процесс записи" while a write awaits its reply.
  bool RefusedWhileWriting();
  // Read and verify: the identify request, the progress tick, the bar.
  void SendIdentifyWithProgress();
  void StartProgress(int step);
  void OnProgressTick();
  void OnReplyTimer();
  void OnRefusal(uint8_t function, const std::vector<uint8_t>& payload);
  void RepeatRequest(bool writing);
  // The evaluation's ending "Ошибка при приеме данных" with the port closed.
  void EndWithReceiveError();
  void ClosePort() { m_port.Close(); }
  // A write whose configuration lacks part of its image layout ends with
  // "Нет данных для записи", sending nothing.
  void RefuseIncompleteWrite();

  // ---- the configuration image (mirtal_dlg_image.cpp)
  // Builds the write form of the dialog's configuration into ImageBuffer
  // (with the password in front when m_bPasswordSent is set). A
  // configuration that lacks part of its layout (the ratio block or the
  // setpoints of a transducer that answered the service-mode probe) builds
  // none: ImageBuffer stays empty and the result is false.
  bool BuildDeviceImage();
  // Decodes the read form in ImageBuffer into the dialog. An image that
  // ends early changes nothing and gives false.
  bool ParseDeviceImage();
  // Compares an image the transducer returned with ImageBuffer and reports
  // the result; equal images are shown in the dialog.
  void CheckReturnedImage(const std::vector<uint8_t>& received);
  void ApplyParsedImage(const mirtal::ParsedImage& parsed);

  // ---- the configuration as plain values (mirtal_dlg_config.cpp)
  // The dialog's configuration: its members, the ASDU type of its combo
  // (when one is selected), the option bits of their checks, the line modes
  // of the port combos and the IP address controls.
  mirtal::Configuration TakeConfiguration();
  // The members a configuration holds (the controls follow with the
  // caller's data exchange).
  void ApplyConfigurationMembers(mirtal::Configuration& config);

  // ---- configuration file (mirtal_dlg_files.cpp)
  // Full path of the file last saved or opened (m_strConfigFileName holds
  // its name).
  std::string m_strConfigFilePath;
};
