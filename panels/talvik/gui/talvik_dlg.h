// CTalvikDlg: Talvik's main dialog (template 102). The engineer chooses the
// quantity of each of the indicator's three lines and types its name; the
// dialog reads them from the unit ("Чтение"), writes them to it ("Запись")
// and checks the unit against the dialog ("Проверка"). The PC port is
// remembered in the machine's registry.
//
// The class is defined over two files:
//   talvik_dlg.cpp           template 102, construction, OnInitDialog, data
//                            exchange, the remembered port, the line lists,
//                            Enter, the window menu
//   talvik_dlg_protocol.cpp  read, write and check with the indicator unit
#pragma once

#include <QIcon>

#include <cstdint>
#include <string>
#include <vector>

#include "common/core/registry.h"
#include "common/gui/dialog.h"
#include "panels/talvik/core/indicator_link.h"
#include "panels/talvik/core/indicator_record.h"
#include "panels/talvik/gui/resource.h"

class QAbstractButton;
class QLineEdit;

vqd::gui::DialogTemplate TalvikTemplate();

// Where the PC port is remembered (HKEY_LOCAL_MACHINE).
inline constexpr char kPortRegistryKey[] = "Software\\ConfVQD_LED";
inline constexpr char kPortRegistryValue[] = "COM port";
// The value is read into this many characters, its terminating zero
// included: enough for the names the port combo offers.
inline constexpr size_t kPortValueChars = 5;

// Message texts (no caption: the program's name shows).
inline constexpr char kMsgCannotOpen[] = "Не могу открыть COM";
inline constexpr char kMsgReceiveError[] = "Ошибка при приеме данных";
inline constexpr char kMsgReadDone[] = "Данные успешно прочитаны";
inline constexpr char kMsgWriteDone[] = "Данные успешно записаны";
inline constexpr char kMsgEchoMismatch[] = "Принятые и переданные данные не совпадают";
inline constexpr char kMsgCheckPassed[] = "Проверка прошла успешно";
inline constexpr char kMsgCheckFailed[] = "Ошибка проверки";
inline constexpr char kMsgNameTooLong[] = "Имя индикатора не может быть длиннее 222 символов";

// The line mode of every transaction, and its waits (ms).
inline constexpr char kIndicatorMode[] = "19200,E,8,1";
inline constexpr int64_t kReplyWaitMs = 1000;
inline constexpr int64_t kRetryWaitMs = 500;

class CTalvikDlg : public vqd::gui::Dialog {
 public:
  explicit CTalvikDlg(QWidget* parent = nullptr);
  ~CTalvikDlg() override;

  // ---- members
  talvik::SerialLink m_port;       // its portName: the name last opened
  std::string m_strPort;           // the port name: "COM1", the registry's or the chosen item's text
  vqd::RegistryKey m_regKey;       // open only while the value is read or written
  int m_nOutput = 0;               // OutputSelect: radio group 1015
  bool m_bReduced = false;         // check box 1020: the reduced list is in the combos
  bool m_bCheckMode = false;       // set while "Проверка" runs
  bool m_bCheckResult = false;     // outcome of the last write or check
  std::vector<uint8_t> m_storedReply;  // the last reply read: address, function, record
  uint8_t m_nAddress = 0;          // the indicator address put into the record (field 1001)
  QIcon m_hIcon;                   // icon 128

  // ---- control objects attached by DoDataExchange
  vqd::gui::ComboBox* m_cbPort = nullptr;         // 1000
  vqd::gui::UpDownCtrl* m_spinAddress = nullptr;  // 1002
  vqd::gui::UpDownCtrl* m_spinHex = nullptr;      // 1004
  QLineEdit* m_editName = nullptr;                // 1006
  QLineEdit* m_editAddress = nullptr;             // 1001
  QLineEdit* m_editHex = nullptr;                 // 1003
  vqd::gui::ComboBox* m_cbLine[3] = {};           // 1012..1014
  QAbstractButton* m_rbOutput = nullptr;          // 1015

  // ---- overrides of the dialog
  bool OnInitDialog() override;
  void DoDataExchange(vqd::gui::DataExchange& dx) override;
  void OnSysCommand(unsigned id, intptr_t param) override;
  QIcon OnQueryDragIcon() const { return m_hIcon; }

  // ---- handlers of the message map
  void OnCbnSelchangePort();
  void OnBnClickedFormatHex();
  void OnBnClickedRead();
  void OnBnClickedCheck();
  void OnBnClickedWrite();
  void OnDeltaposHexSpin(vqd::gui::Notification& n);
  void OnBnClickedReducedList();

 private:
  // The remembered port into m_strPort ("COM1" when there is none).
  void LoadRememberedPort();
  // Fills the three line combos with a list and selects items 0, 1, 2.
  void FillLineLists(const std::vector<std::string>& list);

  // Read: the unit's reply becomes the stored reply and, outside check
  // mode, is shown. false when it failed (its message has been shown).
  bool ReadIndicator();
  // Write, or in check mode the comparison with the stored reply; the
  // result goes to m_bCheckResult. false only when the record was refused
  // before anything was sent or compared (its message has been shown).
  bool WriteIndicator();
  // One request and its reply with one repetition: true with the reply in
  // reply; false after the message of the failure.
  bool Exchange(uint8_t function, const std::vector<uint8_t>& payload, std::vector<uint8_t>& reply);
  // Opens the port by name with the indicator's line mode; false after
  // "Не могу открыть COM".
  bool OpenIndicatorPort();
  // The dialog's record settings: address, lines, output, blank code, name.
  talvik::IndicatorSettings CurrentSettings() const;
  void ShowReading(const talvik::IndicatorReading& reading);
  int Message(const char* text);
};
